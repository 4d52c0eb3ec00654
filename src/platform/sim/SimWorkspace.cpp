/*
 * Keeps the applications of the simulated Mac: bundles installed on disk, running processes, which
 * of them is frontmost or hidden, and the URLs and bundles opened. mutex_ guards this state.
 * Methods that start, stop, activate or hide a process change the state under the lock, release
 * it, call the listener where there is one for the change, and then post a workspace event. Events
 * reach observers later, on the notification queue, and are dropped while no queue is set.
 */
#include "platform/sim/SimWorkspace.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "platform/plist/PlistCodec.h"

namespace qvt::sim {

namespace {

// The scheme of a URL ("x-apple.systemsettings" of "x-apple.systemsettings:..."), or nothing when
// the text does not begin with one.
std::optional<std::string> schemeOf(const std::string& url) {
    auto colon = url.find(':');
    if (colon == std::string::npos || colon == 0) return std::nullopt;
    if (!std::isalpha(static_cast<unsigned char>(url[0]))) return std::nullopt;
    for (std::size_t i = 0; i < colon; ++i) {
        // The character functions are undefined for negative values, which a plain char may hold,
        // hence the unsigned char.
        unsigned char c = url[i];
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return std::nullopt;
    }
    // The whole text is checked, not just the scheme, so "mailto:a b" is rejected for its space.
    // Bytes above 0x7f pass.
    for (unsigned char c : url) {
        if (c <= ' ' || c == 0x7f) return std::nullopt;  // not a URL without escaping
    }
    std::string scheme = url.substr(0, colon);
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    return scheme;
}

PlistValue::Dictionary infoFor(const SimAppSpec& spec) {
    // The extra keys go in first, so the identifier, name, executable and package type below win
    // over entries of the same key.
    PlistValue::Dictionary info = spec.extraInfo;
    info["CFBundleIdentifier"] = spec.bundleIdentifier;
    info["CFBundleName"] = spec.name;
    info["CFBundleExecutable"] = spec.name;
    info["CFBundlePackageType"] = "APPL";
    if (spec.iconFile) info["CFBundleIconFile"] = *spec.iconFile;
    if (spec.iconName) info["CFBundleIconName"] = *spec.iconName;
    // A regular application gets neither policy key; the other two policies get one each.
    if (spec.activationPolicy == ActivationPolicy::accessory) info["LSUIElement"] = true;
    if (spec.activationPolicy == ActivationPolicy::prohibited) info["LSBackgroundOnly"] = true;
    return info;
}

}  // namespace

// The schemes are stored in lower case because openURL looks up the lowered form that schemeOf
// returns.
SimWorkspace::SimWorkspace(SimFileSystem& files)
    : files_(files),
      handledSchemes_{
          "http", "https", "file", "mailto", "x-apple.systemsettings", "x-apple.systempreferences"} {}

Result<std::string> SimWorkspace::installApp(const SimAppSpec& spec) {
    // A slash in the name would put the bundle into another folder than the one asked for.
    if (spec.name.empty() || spec.name.find('/') != std::string::npos)
        return makeError("invalid_app", "An application needs a plain name");
    auto folder = spec.folder.empty() ? files_.applicationsDirectory() : spec.folder;
    auto path = folder + "/" + spec.name + ".app";
    auto plist = PlistCodec::encode(PlistValue::dictionary(infoFor(spec)), PlistFormat::xml);
    if (!plist) return plist.error();
    // The files are written before the application is registered. If a write fails, the method
    // returns early and the application is not listed as installed, though files already written
    // stay on disk.
    QVT_TRY(files_.writeFile(path + "/Contents/Info.plist", std::string_view(*plist)));
    QVT_TRY(files_.makeDirectory(path + "/Contents/MacOS"));
    QVT_TRY(files_.makeDirectory(path + "/Contents/Resources"));
    for (const auto& [name, bytes] : spec.resources)
        QVT_TRY(files_.writeFile(path + "/Contents/Resources/" + name, bytes));
    std::lock_guard lock(mutex_);
    // Installing the same identifier again replaces the entry, so lookups give the newest path.
    installed_[spec.bundleIdentifier] = InstalledApp{spec.name, path, spec.activationPolicy};
    if (spotlight_) {
        auto displayName = spec.extraInfo.find("CFBundleDisplayName");
        // Null when the display name is missing or is no string; the index then shows the plain
        // name.
        const std::string* shown =
            displayName == spec.extraInfo.end() ? nullptr : displayName->second.asString();
        // Clearing the path first keeps a repeated install from leaving two items for one bundle.
        spotlight_->removeItemsAt(path);
        spotlight_->addItem(
            SimMetadata::applicationItem(path, spec.bundleIdentifier, shown ? *shown : spec.name));
    }
    return path;
}

void SimWorkspace::setSpotlightIndex(SimMetadata* metadata) {
    std::lock_guard lock(mutex_);
    spotlight_ = metadata;
}

// Forgets the application and deletes its bundle; an unknown identifier does nothing. Processes
// already running from it keep running, as running_ is not touched.
void SimWorkspace::uninstallApp(const std::string& bundleIdentifier) {
    std::string path;
    {
        std::lock_guard lock(mutex_);
        auto it = installed_.find(bundleIdentifier);
        if (it == installed_.end()) return;
        // Copied out because erasing the entry destroys the string, and the path is still needed
        // after the lock is released.
        path = it->second.path;
        installed_.erase(it);
        if (spotlight_) spotlight_->removeItemsAt(path);
    }
    (void)files_.remove(path);
}

Result<std::string> SimWorkspace::moveApp(const std::string& bundleIdentifier, const std::string& folder) {
    std::lock_guard lock(mutex_);
    auto it = installed_.find(bundleIdentifier);
    if (it == installed_.end())
        return makeError("not_found", "No application " + bundleIdentifier + " installed");
    auto path = folder + "/" + it->second.name + ".app";
    QVT_TRY(files_.makeDirectory(folder));
    std::error_code error;
    // The overload with an error code reports failure without throwing. The stored path changes
    // only after the rename worked, so a failed move leaves the entry pointing at the old bundle.
    std::filesystem::rename(it->second.path, path, error);
    if (error) return makeError("io_error", "Could not move " + it->second.path);
    it->second.path = path;
    return path;
}

std::optional<std::string> SimWorkspace::pathForApplication(const std::string& bundleIdentifier) const {
    std::lock_guard lock(mutex_);
    auto it = installed_.find(bundleIdentifier);
    if (it == installed_.end()) return std::nullopt;
    return it->second.path;
}

std::optional<std::string> SimWorkspace::pathForApplicationNamed(const std::string& name) const {
    std::lock_guard lock(mutex_);
    // The name must match exactly, case included. If two applications share it, the first one in
    // the order of installed_ is returned.
    for (const auto& [identifier, app] : installed_) {
        if (app.name == name) return app.path;
    }
    return std::nullopt;
}

std::optional<std::string> SimWorkspace::bundleIdentifierForName(const std::string& name) const {
    std::lock_guard lock(mutex_);
    for (const auto& [identifier, app] : installed_) {
        if (app.name == name) return identifier;
    }
    return std::nullopt;
}

std::optional<std::string> SimWorkspace::nameForBundleIdentifier(const std::string& bundleIdentifier) const {
    std::lock_guard lock(mutex_);
    auto it = installed_.find(bundleIdentifier);
    if (it == installed_.end()) return std::nullopt;
    return it->second.name;
}

std::optional<std::string> SimWorkspace::bundleIdentifierAtPath(const std::string& path) const {
    std::lock_guard lock(mutex_);
    for (const auto& [identifier, app] : installed_) {
        if (app.path == path) return identifier;
    }
    return std::nullopt;
}

// Starts at most one process per identifier: if one already runs, it is returned with no new
// process ID and no event. A launch does not make the application frontmost; that takes activate.
Result<RunningApplication> SimWorkspace::launchApp(const std::string& bundleIdentifier) {
    std::unique_lock lock(mutex_);
    for (const auto& app : running_) {
        if (app.bundleIdentifier == bundleIdentifier) return app;
    }
    auto it = installed_.find(bundleIdentifier);
    if (it == installed_.end())
        return makeError("not_found", "No application " + bundleIdentifier + " installed");
    RunningApplication app{nextProcessIdentifier_++, bundleIdentifier, it->second.name, it->second.path,
                           it->second.activationPolicy};
    running_.push_back(app);
    // post takes the lock itself, so it must be free by then; this is why a unique_lock is used
    // here.
    lock.unlock();
    post(WorkspaceEvent::didLaunch, app);
    return app;
}

// Quits every process with this identifier, since launchProcess can add several. It neither
// consults the refusals nor adds to terminations(), unlike terminate and forceTerminate.
void SimWorkspace::quitApp(const std::string& bundleIdentifier) {
    std::vector<int> quit;
    std::vector<RunningApplication> quitApps;
    std::function<void(int)> onTerminate;
    {
        std::lock_guard lock(mutex_);
        for (const auto& app : running_) {
            if (app.bundleIdentifier == bundleIdentifier) {
                // The processes are noted before they are erased, because the listener and the
                // events still need them afterwards.
                quit.push_back(app.processIdentifier);
                quitApps.push_back(app);
            }
        }
        std::erase_if(running_, [&](const auto& app) { return app.bundleIdentifier == bundleIdentifier; });
        for (int pid : quit) {
            hidden_.erase(pid);
            if (frontmost_ == pid) frontmost_.reset();
        }
        onTerminate = listener_.onTerminate;
    }
    // The listener hears of all the quit processes before the first event is posted. It runs
    // without the lock, so it may call back into the workspace.
    if (onTerminate) {
        for (int pid : quit) onTerminate(pid);
    }
    for (auto& app : quitApps) post(WorkspaceEvent::didTerminate, std::move(app));
}

RunningApplication SimWorkspace::launchProcess(RunningApplication app) {
    {
        std::lock_guard lock(mutex_);
        // An ID of 0 asks for the next free number; any other ID is kept as given, without a check
        // for duplicates. The returned copy carries the final ID.
        if (app.processIdentifier == 0) app.processIdentifier = nextProcessIdentifier_++;
        running_.push_back(app);
    }
    post(WorkspaceEvent::didLaunch, app);
    return app;
}

// The caller must hold mutex_. The hidden state lives in hidden_, not in running_, so the flag is
// filled in on the copy.
std::optional<RunningApplication> SimWorkspace::runningLocked(int processIdentifier) const {
    for (const auto& app : running_) {
        if (app.processIdentifier == processIdentifier) {
            auto copy = app;
            copy.isHidden = hidden_.contains(processIdentifier);
            return copy;
        }
    }
    return std::nullopt;
}

void SimWorkspace::post(WorkspaceEvent event, RunningApplication application) {
    DispatchQueue* queue;
    {
        std::lock_guard lock(mutex_);
        queue = notificationQueue_;
    }
    if (!queue) return;
    // The weak pointer lets an event that is still queued when the workspace goes away end without
    // effect.
    queue->async([weak = weakFactory_.weakPtr(), event, application = std::move(application)] {
        auto self = weak.lock();
        if (!self) return;
        std::vector<Observer> observers;
        {
            std::lock_guard lock(self->mutex_);
            // Observers are read at delivery, not when the event is posted: one removed in between
            // hears nothing, one added in between does. Calling copies outside the lock lets an
            // observer add or remove observers.
            for (const auto& [id, observer] : self->observers_) observers.push_back(observer);
        }
        for (const auto& observer : observers) observer(event, application);
    });
}

WorkspaceObservation SimWorkspace::addObserver(Observer observer) {
    std::lock_guard lock(mutex_);
    // Numbers are not reused, so removing an old observation again cannot hit a newer observer.
    auto id = nextObservation_++;
    observers_[id] = std::move(observer);
    return {id};
}

void SimWorkspace::removeObserver(WorkspaceObservation observation) {
    std::lock_guard lock(mutex_);
    observers_.erase(observation.id);
}

// The queue is held as a bare pointer and must outlive its use here. Null stops both the events
// and the completions of openApplication.
void SimWorkspace::setNotificationQueue(DispatchQueue* queue) {
    std::lock_guard lock(mutex_);
    notificationQueue_ = queue;
}

std::optional<RunningApplication> SimWorkspace::frontmostApplication() const {
    std::lock_guard lock(mutex_);
    if (!frontmost_) return std::nullopt;
    for (const auto& running : running_) {
        if (running.processIdentifier == *frontmost_) {
            auto app = running;
            app.isHidden = hidden_.contains(app.processIdentifier);
            return app;
        }
    }
    return std::nullopt;
}

bool SimWorkspace::activate(int processIdentifier, ActivationOptions options) {
    std::function<void(int, ActivationOptions)> onActivate;
    std::optional<RunningApplication> activated;
    {
        std::lock_guard lock(mutex_);
        // Recorded before the checks, so activations() also lists attempts that were refused or
        // named no running process.
        activations_.push_back({processIdentifier, options});
        bool runs = std::any_of(running_.begin(), running_.end(),
                                [&](const auto& app) { return app.processIdentifier == processIdentifier; });
        if (!runs || refusing_.contains(processIdentifier)) return false;
        frontmost_ = processIdentifier;
        // Activating an application also shows it, but posts only didActivate and no didUnhide.
        hidden_.erase(processIdentifier);
        onActivate = listener_.onActivate;
        activated = runningLocked(processIdentifier);
    }
    if (onActivate) onActivate(processIdentifier, options);
    // Always set here: the process was found running under the same lock that filled it.
    post(WorkspaceEvent::didActivate, *activated);
    return true;
}

bool SimWorkspace::unhide(int processIdentifier) {
    std::optional<RunningApplication> app;
    bool wasHidden;
    {
        std::lock_guard lock(mutex_);
        app = runningLocked(processIdentifier);
        if (!app) return false;
        wasHidden = hidden_.erase(processIdentifier) > 0;
        // The copy was taken while the process might still be hidden, so its flag is corrected for
        // the event. The result is true for any running process, but only a real change posts an
        // event.
        app->isHidden = false;
    }
    if (wasHidden) post(WorkspaceEvent::didUnhide, *app);
    return true;
}

bool SimWorkspace::hide(int processIdentifier) {
    std::optional<RunningApplication> app;
    bool wasShown;
    {
        std::lock_guard lock(mutex_);
        app = runningLocked(processIdentifier);
        if (!app) return false;
        // insert reports true only for a new entry, so hiding twice posts a single event.
        wasShown = hidden_.insert(processIdentifier).second;
        // A hidden application cannot stay frontmost, and no other one is picked in its place.
        if (frontmost_ == processIdentifier) frontmost_.reset();
        app->isHidden = true;
    }
    if (wasShown) post(WorkspaceEvent::didHide, *app);
    return true;
}

bool SimWorkspace::isRunningProcess(int processIdentifier) const {
    std::lock_guard lock(mutex_);
    return std::any_of(running_.begin(), running_.end(),
                       [&](const auto& app) { return app.processIdentifier == processIdentifier; });
}

std::vector<std::pair<int, std::string>> SimWorkspace::localizedNamesByProcess() const {
    std::vector<std::pair<int, std::string>> names;
    {
        std::lock_guard lock(mutex_);
        names.reserve(running_.size());
        for (const auto& app : running_) names.emplace_back(app.processIdentifier, app.localizedName);
    }
    // A later process of the same ID names it, as in a map filled in order.
    std::stable_sort(names.begin(), names.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    // unique keeps the first of equal neighbours, so running it backwards keeps the last. From (7,
    // A), (5, B), (7, C), sorting gives (5, B), (7, A), (7, C), and (7, A) is dropped. The kept
    // entries gather at the end, which is why the erase below cuts off the front.
    auto last = std::unique(names.rbegin(), names.rend(),
                            [](const auto& a, const auto& b) { return a.first == b.first; });
    names.erase(names.begin(), last.base());
    return names;
}

std::optional<int> SimWorkspace::frontmostProcess() const {
    std::lock_guard lock(mutex_);
    return frontmost_;
}

bool SimWorkspace::isHidden(int processIdentifier) const {
    std::lock_guard lock(mutex_);
    return hidden_.contains(processIdentifier);
}

void SimWorkspace::refuseActivation(int processIdentifier, bool refuse) {
    std::lock_guard lock(mutex_);
    if (refuse) {
        refusing_.insert(processIdentifier);
    } else {
        refusing_.erase(processIdentifier);
    }
}

std::vector<SimWorkspace::Activation> SimWorkspace::activations() const {
    std::lock_guard lock(mutex_);
    return activations_;
}

void SimWorkspace::setListener(Listener listener) {
    std::lock_guard lock(mutex_);
    listener_ = std::move(listener);
}

bool SimWorkspace::isRunning(const std::string& bundleIdentifier) const {
    std::lock_guard lock(mutex_);
    return std::any_of(running_.begin(), running_.end(),
                       [&](const auto& app) { return app.bundleIdentifier == bundleIdentifier; });
}

std::vector<RunningApplication> SimWorkspace::runningApplications() const {
    std::lock_guard lock(mutex_);
    // The flags are set on a copy, leaving the entries in running_ unchanged.
    auto apps = running_;
    for (auto& app : apps) app.isHidden = hidden_.contains(app.processIdentifier);
    return apps;
}

bool SimWorkspace::openURL(const std::string& url) {
    auto scheme = schemeOf(url);
    std::lock_guard lock(mutex_);
    // A URL that is rejected here is not recorded, so openedURLs() holds only those that were
    // opened.
    if (!scheme || !handledSchemes_.contains(*scheme)) return false;
    openedURLs_.push_back(url);
    return true;
}

std::vector<std::string> SimWorkspace::openedURLs() const {
    std::lock_guard lock(mutex_);
    return openedURLs_;
}

// The scheme must be given in lower case, as openURL compares it with a lowered one.
void SimWorkspace::setURLSchemeHandled(const std::string& scheme, bool handled) {
    std::lock_guard lock(mutex_);
    if (handled) {
        handledSchemes_.insert(scheme);
    } else {
        handledSchemes_.erase(scheme);
    }
}

// Quitting applications, showing files in Finder and opening bundles by path.
Result<RunningApplication> SimWorkspace::launchBundleAt(const std::string& bundlePath,
                                                        const std::string& bundleIdentifier,
                                                        const std::string& name) {
    {
        std::lock_guard lock(mutex_);
        for (const auto& app : running_) {
            // The path decides here, not the identifier, so two bundles with the same identifier
            // can run side by side. The bundle need not have been installed through installApp.
            if (app.bundlePath == bundlePath) return app;
        }
    }
    if (!files_.fileExists(bundlePath)) return makeError("not_found", "No bundle at " + bundlePath);
    return launchProcess(
        RunningApplication{0, bundleIdentifier, name, bundlePath, ActivationPolicy::regular});
}

// The common end of terminate and forceTerminate. The process is copied before it is erased, so
// that the event can still describe it; false means that no such process runs.
bool SimWorkspace::removeProcess(int processIdentifier) {
    std::optional<RunningApplication> quit;
    std::function<void(int)> onTerminate;
    {
        std::lock_guard lock(mutex_);
        quit = runningLocked(processIdentifier);
        if (!quit) return false;
        std::erase_if(running_, [&](const auto& app) { return app.processIdentifier == processIdentifier; });
        hidden_.erase(processIdentifier);
        if (frontmost_ == processIdentifier) frontmost_.reset();
        onTerminate = listener_.onTerminate;
    }
    if (onTerminate) onTerminate(processIdentifier);
    post(WorkspaceEvent::didTerminate, *quit);
    return true;
}

bool SimWorkspace::terminate(int processIdentifier) {
    {
        std::lock_guard lock(mutex_);
        // The attempt is recorded even if it is refused or the process does not run; false marks
        // it as not forced.
        terminations_.push_back({processIdentifier, false});
        if (refusingTermination_.contains(processIdentifier)) return false;
    }
    return removeProcess(processIdentifier);
}

bool SimWorkspace::forceTerminate(int processIdentifier) {
    {
        std::lock_guard lock(mutex_);
        terminations_.push_back({processIdentifier, true});
        // Forced termination has its own refusals, so a process that refuses terminate can still
        // be ended here.
        if (refusingForceTermination_.contains(processIdentifier)) return false;
    }
    return removeProcess(processIdentifier);
}

void SimWorkspace::revealInFinder(const std::string& path) {
    std::lock_guard lock(mutex_);
    revealedPaths_.push_back(path);
}

// Records the request and reports an outcome, but starts no process: running_ stays as it is. The
// completion runs on the notification queue, not within this call, and without a queue it is not
// called.
void SimWorkspace::openApplication(const std::string& bundlePath, OpenApplicationOptions options,
                                   OpenCompletion completion) {
    DispatchQueue* queue;
    Result<void> outcome;
    {
        std::lock_guard lock(mutex_);
        openedApplications_.push_back({bundlePath, options.activates, options.createsNewApplicationInstance});
        queue = notificationQueue_;
        // An error set by failOpeningApplications comes before the check for the bundle, so it is
        // reported for existing bundles too.
        if (openApplicationError_) {
            outcome = *openApplicationError_;
        } else if (!files_.fileExists(bundlePath)) {
            outcome = makeError("not_found", "The application at " + bundlePath + " cannot be opened.");
        }
    }
    if (!queue || !completion) return;
    queue->async([completion = std::move(completion), outcome] { completion(outcome); });
}

void SimWorkspace::refuseTermination(int processIdentifier, bool refuse) {
    std::lock_guard lock(mutex_);
    if (refuse) {
        refusingTermination_.insert(processIdentifier);
    } else {
        refusingTermination_.erase(processIdentifier);
    }
}

void SimWorkspace::refuseForceTermination(int processIdentifier, bool refuse) {
    std::lock_guard lock(mutex_);
    if (refuse) {
        refusingForceTermination_.insert(processIdentifier);
    } else {
        refusingForceTermination_.erase(processIdentifier);
    }
}

std::vector<SimWorkspace::Termination> SimWorkspace::terminations() const {
    std::lock_guard lock(mutex_);
    return terminations_;
}

std::vector<std::string> SimWorkspace::revealedPaths() const {
    std::lock_guard lock(mutex_);
    return revealedPaths_;
}

std::vector<SimWorkspace::OpenedApplication> SimWorkspace::openedApplications() const {
    std::lock_guard lock(mutex_);
    return openedApplications_;
}

// Stays in force for every later call until nullopt is passed, which brings back the plain check
// that the bundle exists.
void SimWorkspace::failOpeningApplications(std::optional<Error> error) {
    std::lock_guard lock(mutex_);
    openApplicationError_ = std::move(error);
}

}  // namespace qvt::sim
