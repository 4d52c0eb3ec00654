#include "app/AppRequestHandlers.h"

#include "platform/ApplicationBundlePath.h"
#include <fmt/format.h>

#include "app/PayloadReaders.h"
#include "foundation/webview/ParsedURL.h"

namespace qvt {

namespace {

// A string under the key; any other JSON type counts as missing, an empty string as present.
std::optional<std::string> optionalString(const Payload& payload, std::string_view key) {
    if (!payload) return std::nullopt;
    auto it = payload->find(std::string(key));
    if (it == payload->end()) return std::nullopt;
    if (const std::string* text = it->second.asString()) return *text;
    return std::nullopt;
}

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

constexpr const char* kActivityMonitorPaths[] = {"/System/Applications/Utilities/Activity Monitor.app",
                                                 "/Applications/Utilities/Activity Monitor.app"};

}  // namespace

AppRequestHandlers::AppRequestHandlers(Dependencies dependencies)
    : d_(std::move(dependencies)),
      logger_(d_.log, "AppActivate"),
      alive_(std::make_shared<AppRequestHandlers*>(this)) {}

void AppRequestHandlers::registerRows(BridgeMethodTable& table) {
    using A = AppRequestHandlers;
    table.bind("app.activate", *this, &A::handleAppActivate);
    table.bind("app.quit", *this, &A::handleAppQuit);
    table.bind("app.forceQuit", *this, &A::handleAppForceQuit);
    table.bind("app.reveal", *this, &A::handleAppReveal);
    table.bind("system.openLoginItems", *this, &A::handleSystemOpenLoginItems);
}

BridgeResponse AppRequestHandlers::handleAppActivate(const BridgeCall& call) {
    ActivationRequest request{
        .bundleIdentifier = optionalString(call.payload, "bundleId"),
        .appName = optionalString(call.payload, "appName"),
        .path = optionalString(call.payload, "path"),
    };
    if (!request.bundleIdentifier && !request.appName && !request.path) {
        return call.fail("invalid_payload", "Missing bundleId, appName, or path");
    }
    if (call.payload) {
        auto force = call.payload->find("forceOpen");
        if (force != call.payload->end()) request.forceOpen = force->second.asBool().value_or(false);
    }
    logger_.debug(fmt::format("app.activate requested bundleId={} appName={} path={} forceOpen={}",
                              request.bundleIdentifier.value_or("nil"), request.appName.value_or("nil"),
                              request.path.value_or("nil"), request.forceOpen));
    JSONValue::Object result{{"bundleId", stringOrNull(request.bundleIdentifier)},
                             {"appName", stringOrNull(request.appName)},
                             {"path", stringOrNull(request.path)},
                             {"state", "queued"}};
    d_.activator->activateApp(std::move(request));
    return call.succeed(std::move(result));
}

BridgeResponse AppRequestHandlers::handleAppQuit(const BridgeCall& call) {
    return quit(call, false);
}

BridgeResponse AppRequestHandlers::handleAppForceQuit(const BridgeCall& call) {
    return quit(call, true);
}

BridgeResponse AppRequestHandlers::quit(const BridgeCall& call, bool forced) {
    Result<std::string> bundleIdentifier = requireString(call.payload, "bundleId");
    if (!bundleIdentifier) return call.fail(bundleIdentifier.error());
    std::optional<int> pid;
    for (const RunningApplication& app : d_.workspace.runningApplications()) {
        if (app.bundleIdentifier == *bundleIdentifier) {
            pid = app.processIdentifier;
            break;
        }
    }
    if (!pid) return call.fail("app_not_running", "App not running");
    bool done = forced ? d_.workspace.forceTerminate(*pid) : d_.workspace.terminate(*pid);
    const char* state = forced ? (done ? "force_terminated" : "force_terminate_failed")
                               : (done ? "terminated" : "terminate_failed");
    JSONValue::Object result{{"bundleId", *bundleIdentifier}, {"state", state}};
    if (done) return call.succeed(std::move(result));
    if (forced) return call.fail("force_terminate_failed", "Could not force quit app", std::move(result));
    return call.fail("terminate_failed", "Could not terminate app", std::move(result));
}

std::string AppRequestHandlers::outermostAppBundlePath(const std::string& path) {
    if (path.empty() || path.front() != '/') return path;
    std::size_t start = 1;
    while (start < path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        std::string_view component(path.data() + start, end - start);
        if (isApplicationBundleName(component)) return path.substr(0, end);
        start = end + 1;
    }
    return path;
}

BridgeResponse AppRequestHandlers::handleAppReveal(const BridgeCall& call) {
    std::optional<std::string> bundleIdentifier = optionalString(call.payload, "bundleId");
    std::optional<std::string> given = optionalString(call.payload, "path");
    std::optional<std::string> location;
    if (given) {
        // Only an absolute path is a place on disk; the identifier is not tried for a given path.
        if (!given->empty() && given->front() == '/' && d_.fileSystem.fileExists(*given)) location = *given;
    } else if (bundleIdentifier) {
        location = d_.workspace.pathForApplication(*bundleIdentifier);
    }
    if (!location) return call.fail("app_not_found", "App not found");
    std::string widened = outermostAppBundlePath(*location);
    d_.workspace.revealInFinder(widened);
    return call.succeed(
        {{"bundleId", stringOrNull(bundleIdentifier)}, {"path", widened}, {"state", "revealed"}});
}

BridgeResponse AppRequestHandlers::handleSystemOpenLoginItems(const BridgeCall& call) {
    bool opened = d_.workspace.openURL(kLoginItemsURL);
    if (!opened)
        return call.fail("open_failed", "Could not open Login Items", JSONValue::Object{{"opened", false}});
    return call.succeed({{"opened", true}});
}

bool AppRequestHandlers::openActivityMonitor() {
    std::optional<std::string> path = d_.workspace.pathForApplication(kActivityMonitorBundleIdentifier);
    if (!path) {
        for (const char* candidate : kActivityMonitorPaths) {
            if (d_.fileSystem.fileExists(candidate)) {
                path = candidate;
                break;
            }
        }
    }
    if (!path) return false;
    return d_.workspace.openURL(fileURL(*path));
}

void AppRequestHandlers::relaunch() {
    std::string bundlePath = d_.bundles.mainBundle().path;
    std::weak_ptr<AppRequestHandlers*> alive = alive_;
    d_.workspace.openApplication(
        bundlePath, {.activates = true, .createsNewApplicationInstance = true}, [alive](Result<void> opened) {
            auto self = alive.lock();
            if (!self) return;
            if (!opened) {
                (*self)->logger_.error("relaunch failed: " + opened.error().message);
                return;
            }
            // The platform calls back on the main queue; ending the process waits for the next turn,
            // so the open completes first.
            (*self)->d_.runtime.mainQueue().async([alive] {
                if (auto handlers = alive.lock(); handlers && (*handlers)->d_.onRelaunched)
                    (*handlers)->d_.onRelaunched();
            });
        });
}

}  // namespace qvt
