/*
 * Works through a request's possible targets in a fixed order on a serial queue and stops at the
 * first that succeeds. activateApp queues the request and activateNow does the work there: it
 * drops an unusable path, looks for a running instance, then falls back to runOpen, which blocks
 * that queue until the tool ends. Only the unhide and activate calls hop on to the main queue. The
 * success of each way is a bool, and the log is the one place where the result shows.
 */
#include "app/AppActivator.h"

#include "platform/ApplicationBundlePath.h"
#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>

namespace qvt {

namespace {

std::string orNil(const std::optional<std::string>& value) {
    return value.value_or("nil");
}

std::string joined(const std::vector<std::string>& arguments) {
    return fmt::format("{}", fmt::join(arguments, " "));
}

// The path's components between slashes, with one trailing slash allowed.
std::vector<std::string> components(std::string_view path) {
    if (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    std::vector<std::string> parts;
    // Starting at 1 skips the leading slash, so callers must pass an absolute path. Empty
    // components are kept for the caller to reject: "/a//" loses one slash, then yields "a" and
    // "". "/" alone yields one empty component, so the result has at least one entry.
    std::size_t start = 1;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        parts.emplace_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

bool hasControlCharacter(const std::string& text) {
    // The byte is taken as unsigned because a signed char would make UTF-8 bytes from 0x80 up
    // negative, and names with accents would count as control characters.
    return std::any_of(text.begin(), text.end(), [](unsigned char c) { return c < 0x20 || c == 0x7f; });
}

}  // namespace

// The activator must be owned by a shared_ptr: its queued closures use weak_from_this, which would
// be empty otherwise and turn each request into nothing.
std::shared_ptr<AppActivator> AppActivator::create(Ports ports) {
    return std::make_shared<AppActivator>(ports);
}

AppActivator::AppActivator(Ports ports)
    : ports_(ports),
      logger_(ports.log, "AppActivate"),
      queue_(ports.runtime.makeSerialQueue(kQueueLabel, QualityOfService::userInitiated)) {}

void AppActivator::activateApp(ActivationRequest request) {
    queue_->async([weak = weak_from_this(), request = std::move(request)] {
        if (auto self = weak.lock()) self->activateNow(request);
    });
}

bool AppActivator::isOpenableBundlePath(const std::string& path) const {
    if (path.empty() || path.front() != '/' || hasControlCharacter(path)) return false;
    std::vector<std::string> parts = components(path);
    for (const std::string& part : parts) {
        if (part.empty() || part == "." || part == "..") return false;
    }
    // There is a last component even for "/", and the loop above has already rejected an empty
    // one.
    const std::string& last = parts.back();
    if (!isApplicationBundleName(last)) return false;
    if (!ports_.fileSystem.fileExists(path)) return false;
    std::optional<BundleInfo> bundle = ports_.bundles.bundleAt(path);
    return bundle && bundle->infoDictionary;
}

double AppActivator::elapsedSince(double start) const {
    return ports_.runtime.monotonicNow() - start;
}

void AppActivator::activateNow(ActivationRequest request) {
    const double start = ports_.runtime.monotonicNow();
    std::optional<std::string> path = request.path;
    // Dropping the path does not end the request; the identifier and the name still get their
    // turn. The failure log at the end prints request.path, so the rejected value stays visible
    // there.
    if (path && !isOpenableBundlePath(*path)) {
        logger_.error(fmt::format("app.activate ignored path={}: not an application bundle", *path));
        path.reset();
    }
    std::optional<std::string> bundleIdentifier = request.bundleIdentifier;
    // A request with only a path borrows the bundle's identifier, so that an instance already
    // running is brought forward before anything is opened.
    if (!bundleIdentifier && path) {
        if (auto bundle = ports_.bundles.bundleAt(*path)) bundleIdentifier = bundle->identifier;
    }
    // Opening the home folder gives Finder something to show, which activating it need not do.
    // This branch returns even when the open fails; without forceOpen, Finder is handled like
    // other applications.
    if (bundleIdentifier == kFinderBundleIdentifier && request.forceOpen) {
        bool didLaunch = runOpen({ports_.fileSystem.homeDirectory()});
        logger_.info(fmt::format("app.activate finder forceOpen didLaunch={} in {:f}s", didLaunch,
                                 elapsedSince(start)));
        return;
    }
    if (bundleIdentifier && activateRunning(*bundleIdentifier, start)) return;
    // The copy at the given path is opened before the registered one, which may be another copy.
    if (path && runOpen({*path})) {
        logger_.info(fmt::format("app.activate open path={} in {:f}s", *path, elapsedSince(start)));
        return;
    }
    if (bundleIdentifier) {
        bool didLaunch = runOpen({"-b", *bundleIdentifier});
        logger_.info(fmt::format("app.activate open -b {} didLaunch={} in {:f}s", *bundleIdentifier,
                                 didLaunch, elapsedSince(start)));
        if (didLaunch) return;
    }
    if (request.appName && runOpen({"-a", *request.appName})) {
        logger_.info(fmt::format("app.activate open -a {} in {:f}s", *request.appName, elapsedSince(start)));
        return;
    }
    logger_.error(fmt::format("app.activate failed bundleId={} appName={} path={}",
                              orNil(request.bundleIdentifier), orNil(request.appName), orNil(request.path)));
}

// Takes the first running application with the identifier. True means the activation was queued
// for the main queue, not that it has happened, so the logged time excludes it.
bool AppActivator::activateRunning(const std::string& bundleIdentifier, double start) {
    for (const RunningApplication& app : ports_.workspace.runningApplications()) {
        if (app.bundleIdentifier != bundleIdentifier) continue;
        unhideAndActivate(app.processIdentifier);
        logger_.info(
            fmt::format("app.activate activate running {} in {:f}s", bundleIdentifier, elapsedSince(start)));
        return true;
    }
    return false;
}

// Blocks the activation queue for up to the deadline. A request that tries path, identifier and
// name can therefore hold back later ones for about 3 x 15 = 45 seconds.
bool AppActivator::runOpen(const std::vector<std::string>& arguments) {
    Result<ProcessOutput> ran = ports_.processes.run(kOpenToolPath, arguments, kOpenToolDeadlineSeconds);
    if (!ran) {
        logger_.error(fmt::format("open {} failed: {}", joined(arguments), ran.error().message));
        return false;
    }
    if (ran->exitStatus != 0) {
        std::string reason = ran->standardError;
        while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r')) reason.pop_back();
        logger_.error(
            fmt::format("open {} failed with status {}: {}", joined(arguments), ran->exitStatus, reason));
        return false;
    }
    return true;
}

void AppActivator::unhideAndActivate(int processIdentifier) {
    ports_.runtime.mainQueue().async([weak = weak_from_this(), processIdentifier] {
        auto self = weak.lock();
        if (!self) return;
        self->ports_.workspace.unhide(processIdentifier);
        self->ports_.workspace.activate(processIdentifier, ActivationOptions::allWindows);
    });
}

}  // namespace qvt
