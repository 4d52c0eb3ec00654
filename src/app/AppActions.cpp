/*
 * Carries out what the page or a menu asks about applications: activating, quitting, revealing,
 * opening Login Items or Activity Monitor, and relaunching this one. The payload methods read
 * loosely typed JSON, refuse what they cannot use, act through the workspace or the activator, and
 * return an ActionOutcome whose result echoes what was acted on. Activation is merely queued when
 * it answers, while quitting and revealing have made their platform call by then. Relaunching
 * reports nothing and finishes in later callbacks.
 */
#include "app/AppActions.h"

#include <fmt/format.h>

#include <string_view>
#include <utility>

#include "app/PayloadReaders.h"
#include "foundation/webview/ParsedURL.h"
#include "platform/ApplicationBundlePath.h"

namespace qvt {

namespace {

// A string under the key; any other JSON type counts as missing, an empty string as present.
std::optional<std::string> optionalString(const AppActions::Payload& payload, std::string_view key) {
    if (!payload) return std::nullopt;
    auto it = payload->find(std::string(key));
    if (it == payload->end()) return std::nullopt;
    if (const std::string* text = it->second.asString()) return *text;
    return std::nullopt;
}

// Keeps the key in the result with a null, so a reader sees the same keys whether or not a value
// was given.
JSONValue stringOrNull(const std::optional<std::string>& value) {
    return value ? JSONValue(*value) : JSONValue(nullptr);
}

// A file URL of an absolute path, each component percent-encoded.
std::string fileURL(const std::string& path) {
    std::string url = "file://";
    std::size_t start = 0;
    while (start < path.size()) {
        std::size_t slash = path.find('/', start);
        if (slash == std::string::npos) slash = path.size();
        url += percentEncodeQueryValue(std::string_view(path).substr(start, slash - start));
        if (slash < path.size()) url += '/';
        start = slash + 1;
    }
    return url;
}

// Tried in this order when the workspace does not know the bundle identifier.
constexpr const char* kActivityMonitorPaths[] = {"/System/Applications/Utilities/Activity Monitor.app",
                                                 "/Applications/Utilities/Activity Monitor.app"};

}  // namespace

// relaunch relies on weak_from_this, which is empty unless a shared_ptr owns the object. Made any
// other way, its callbacks would do nothing.
std::shared_ptr<AppActions> AppActions::create(Dependencies dependencies) {
    return std::make_shared<AppActions>(std::move(dependencies));
}

AppActions::AppActions(Dependencies dependencies)
    : d_(std::move(dependencies)), logger_(d_.log, "AppActivate") {}

ActionOutcome AppActions::activate(const Payload& payload) {
    ActivationRequest request{
        .bundleIdentifier = optionalString(payload, "bundleId"),
        .appName = optionalString(payload, "appName"),
        .path = optionalString(payload, "path"),
    };
    // One of the three is enough, and the activator gets all that were given.
    if (!request.bundleIdentifier && !request.appName && !request.path) {
        return ActionOutcome::failure("invalid_payload", "Missing bundleId, appName, or path");
    }
    if (payload) {
        auto force = payload->find("forceOpen");
        // A value that is not a boolean reads as false. Without the key, the request keeps its own
        // default.
        if (force != payload->end()) request.forceOpen = force->second.asBool().value_or(false);
    }
    logger_.debug(fmt::format("app.activate requested bundleId={} appName={} path={} forceOpen={}",
                              request.bundleIdentifier.value_or("nil"), request.appName.value_or("nil"),
                              request.path.value_or("nil"), request.forceOpen));
    // Built before the request is moved into the activator, as its strings may be gone afterwards.
    JSONValue::Object result{{"bundleId", stringOrNull(request.bundleIdentifier)},
                             {"appName", stringOrNull(request.appName)},
                             {"path", stringOrNull(request.path)},
                             {"state", "queued"}};
    d_.activator->activateApp(std::move(request));
    return ActionOutcome::success(std::move(result));
}

ActionOutcome AppActions::quit(const Payload& payload, Quit how) {
    const bool forced = how == Quit::forced;
    Result<std::string> bundleIdentifier = requireString(payload, "bundleId");
    if (!bundleIdentifier) return ActionOutcome::failure(bundleIdentifier.error());
    std::optional<int> pid;
    // The first running application with the identifier is the one that is ended. Further
    // instances of it are left running.
    for (const RunningApplication& app : d_.workspace.runningApplications()) {
        if (app.bundleIdentifier == *bundleIdentifier) {
            pid = app.processIdentifier;
            break;
        }
    }
    if (!pid) return ActionOutcome::failure("app_not_running", "App not running");
    bool done = forced ? d_.workspace.forceTerminate(*pid) : d_.workspace.terminate(*pid);
    // The state repeats in words what the call returned. A refused forced quit, for example, gives
    // "force_terminate_failed" both as the state here and as the error code below.
    const char* state = forced ? (done ? "force_terminated" : "force_terminate_failed")
                               : (done ? "terminated" : "terminate_failed");
    JSONValue::Object result{{"bundleId", *bundleIdentifier}, {"state", state}};
    if (done) return ActionOutcome::success(std::move(result));
    if (forced) return ActionOutcome::failure("force_terminate_failed", "Could not force quit app", std::move(result));
    return ActionOutcome::failure("terminate_failed", "Could not terminate app", std::move(result));
}

// Walks the components from the root and cuts after the first bundle name, so a helper inside an
// application leads to the application itself: "/Applications/A.app/Contents/B.app" gives
// "/Applications/A.app". A relative path, or one without a bundle in it, comes back unchanged.
std::string AppActions::outermostAppBundlePath(const std::string& path) {
    if (path.empty() || path.front() != '/') return path;
    std::size_t start = 1;
    while (start < path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        // A view into path, so no component is copied. Doubled slashes give an empty one.
        std::string_view component(path.data() + start, end - start);
        if (isApplicationBundleName(component)) return path.substr(0, end);
        start = end + 1;
    }
    return path;
}

ActionOutcome AppActions::reveal(const Payload& payload) {
    std::optional<std::string> bundleIdentifier = optionalString(payload, "bundleId");
    std::optional<std::string> given = optionalString(payload, "path");
    std::optional<std::string> location;
    if (given) {
        // Only an absolute path is a place on disk; the identifier is not tried for a given path.
        if (!given->empty() && given->front() == '/' && d_.fileSystem.fileExists(*given)) location = *given;
    } else if (bundleIdentifier) {
        // Reached when no path was given, which includes a path of another JSON type.
        location = d_.workspace.pathForApplication(*bundleIdentifier);
    }
    // The same error covers a missing file, an unknown identifier and a payload with neither.
    if (!location) return ActionOutcome::failure("app_not_found", "App not found");
    // The answer reports this widened path, the one shown in Finder, which may be shorter than the
    // path asked for.
    std::string widened = outermostAppBundlePath(*location);
    d_.workspace.revealInFinder(widened);
    return ActionOutcome::success(
        {{"bundleId", stringOrNull(bundleIdentifier)}, {"path", widened}, {"state", "revealed"}});
}

ActionOutcome AppActions::openLoginItems() {
    // True means the platform accepted the URL. The answer carries that flag in both cases.
    bool opened = d_.workspace.openURL(kLoginItemsURL);
    if (!opened)
        return ActionOutcome::failure("open_failed", "Could not open Login Items", JSONValue::Object{{"opened", false}});
    return ActionOutcome::success({{"opened", true}});
}

bool AppActions::openActivityMonitor() {
    std::optional<std::string> path = d_.workspace.pathForApplication(kActivityMonitorBundleIdentifier);
    if (!path) {
        for (const char* candidate : kActivityMonitorPaths) {
            if (d_.fileSystem.fileExists(candidate)) {
                path = candidate;
                break;
            }
        }
    }
    // False stands both for an application that was not found and, below, for a URL that did not
    // open.
    if (!path) return false;
    return d_.workspace.openURL(fileURL(*path));
}

void AppActions::relaunch() {
    std::string bundlePath = d_.bundles.mainBundle().path;
    // The bundle being opened is already running as this process, so the options ask for a new
    // instance.
    d_.workspace.openApplication(
        bundlePath, {.activates = true, .createsNewApplicationInstance = true},
        [weak = weak_from_this()](Result<void> opened) {
            // The open may finish after this object is gone, so the callback holds it weakly and
            // then does nothing.
            auto self = weak.lock();
            if (!self) return;
            // When the open fails, this process stays: the error is logged and onRelaunched is not
            // called.
            if (!opened) {
                self->logger_.error("relaunch failed: " + opened.error().message);
                return;
            }
            // The platform calls back on the main queue; ending the process waits for the next turn,
            // so the open completes first.
            self->d_.runtime.mainQueue().async([weak] {
                // Locked once more, since the object may go away between the two turns. An unset
                // onRelaunched is skipped.
                if (auto actions = weak.lock(); actions && actions->d_.onRelaunched) actions->d_.onRelaunched();
            });
        });
}

}  // namespace qvt
