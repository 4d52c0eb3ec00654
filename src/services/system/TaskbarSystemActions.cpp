/*
 * Carries out menu actions by activating an application and typing a shortcut through the window
 * server, or by opening a folder URL for the Finder. Shortcuts aimed at an application go through
 * postShortcutWhenFrontmost, which queues itself again on the main queue until the target process
 * is in front and then calls postShortcut. The progress of a wait travels in the arguments of the
 * queued closure, so several waits can overlap without sharing state. The Finder branch types
 * nothing: it turns preferences into a URL and opens that.
 */
#include "services/system/TaskbarSystemActions.h"

#include <array>
#include <cctype>
#include <vector>

namespace qvt {

namespace {

constexpr std::uint16_t kCommandKey = 55;
constexpr std::uint16_t kShiftKey = 56;
constexpr std::uint16_t kOptionKey = 58;
constexpr std::uint16_t kControlKey = 59;
constexpr const char* kFinder = "com.apple.finder";

// The order of the result is the order in which postShortcut presses the keys, and it releases
// them in reverse. Flags 0x120000 (Command and Shift) give 55, 56.
std::vector<std::uint16_t> modifierKeyCodes(std::uint64_t flags) {
    std::vector<std::uint16_t> keys;
    if (flags & TaskbarSystemActions::kCommand) keys.push_back(kCommandKey);
    if (flags & TaskbarSystemActions::kShift) keys.push_back(kShiftKey);
    if (flags & TaskbarSystemActions::kOption) keys.push_back(kOptionKey);
    if (flags & TaskbarSystemActions::kControl) keys.push_back(kControlKey);
    return keys;
}

// Takes an unsigned char because std::isalnum is undefined for negative values, which a plain char
// above 127 can be. The slash passes so that a path keeps its separators.
bool isUnreserved(unsigned char c) {
    return std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
}

std::string folderURL(const std::string& path) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string url = "file://";
    // Escapes byte by byte: a space (0x20) becomes %20, and a two-byte UTF-8 character becomes two
    // escapes.
    for (unsigned char c : path) {
        if (isUnreserved(c)) {
            url += char(c);
        } else {
            url += '%';
            url += kHex[c >> 4];
            url += kHex[c & 15];
        }
    }
    if (url.back() != '/') url += '/';
    return url;
}

}  // namespace

TaskbarSystemActions::TaskbarSystemActions(Ports ports)
    : ports_(ports), logger_(ports.log, "TaskbarSystemActions") {}

// The object must be owned by a shared_ptr, or weak_from_this would yield an empty pointer and the
// delayed steps would do nothing. The constructor is private, so std::make_shared cannot be used
// here.
std::shared_ptr<TaskbarSystemActions> TaskbarSystemActions::create(Ports ports) {
    return std::shared_ptr<TaskbarSystemActions>(new TaskbarSystemActions(ports));
}

bool TaskbarSystemActions::showAppExpose(const RunningApplication& application) {
    bool trusted = ports_.accessibility.isProcessTrusted(TrustPrompt::none);
    if (!trusted) logger_.error("Accessibility not trusted; App Exposé hotkey may be blocked.");
    bool activated = ports_.workspace.activate(application.processIdentifier, ActivationOptions::allWindows);
    // Queued even when trust or activation failed. The return value covers only those two, since
    // the shortcut is posted after this method has returned.
    postWhenFrontmostLater(application.processIdentifier, kDownArrow, kControl, IfNeverFrontmost::post);
    return trusted && activated;
}

void TaskbarSystemActions::openFinder(const RunningApplication& application) {
    if (!application.bundleIdentifier) return;
    if (*application.bundleIdentifier != kFinder) {
        ports_.workspace.activate(application.processIdentifier, ActivationOptions::allWindows);
        postWhenFrontmostLater(application.processIdentifier, kKeyN, kCommand, IfNeverFrontmost::drop);
        return;
    }
    // The folder is opened before the Finder is activated. False here covers an absent or unknown
    // setting as well as a URL the workspace refused, and the home folder stands in for them all.
    if (!openFinderDefaultLocation()) {
        logger_.error("Failed to open Finder default location, falling back to home directory.");
        ports_.workspace.openURL(folderURL(ports_.files.homeDirectory()));
    }
    ports_.workspace.activate(application.processIdentifier, ActivationOptions::allWindows);
}

void TaskbarSystemActions::openPrivateWindow(const std::string& bundleIdentifier) {
    bool isFirefox = bundleIdentifier == "org.mozilla.firefox" ||
                     bundleIdentifier == "org.mozilla.firefoxdeveloperedition";
    std::uint16_t key = isFirefox ? kKeyP : kKeyN;
    std::optional<int> target;
    for (const auto& app : ports_.workspace.runningApplications()) {
        if (app.bundleIdentifier == bundleIdentifier) {
            target = app.processIdentifier;
            break;
        }
    }
    if (!target) return;
    // Enters the check directly, without the initial delay of postWhenFrontmostLater, because the
    // browser has already been activated. If it never comes forward, the last check falls about
    // 0.36 s from now.
    postShortcutWhenFrontmost(*target, kFrontmostChecks, key, kCommand | kShift, IfNeverFrontmost::drop);
}

void TaskbarSystemActions::postWhenFrontmostLater(int processIdentifier, std::uint16_t keyCode,
                                                  std::uint64_t flags, IfNeverFrontmost fallback) {
    ports_.runtime.mainQueue().asyncAfter(kStepDelay, [weak = weak_from_this(), processIdentifier, keyCode,
                                                       flags, fallback] {
        if (auto self = weak.lock())
            self->postShortcutWhenFrontmost(processIdentifier, kFrontmostChecks, keyCode, flags, fallback);
    });
}

// Each call checks once, then either posts, queues the next check with one attempt fewer, or
// applies the fallback at 0 attempts. Started with 6 through postWhenFrontmostLater, the checks
// fall at about 0.06, 0.12 and so on to 0.42 s, seven in all. Processes are compared by
// identifier, so another instance of the same application does not count.
void TaskbarSystemActions::postShortcutWhenFrontmost(int processIdentifier, int attemptsLeft,
                                                     std::uint16_t keyCode, std::uint64_t flags,
                                                     IfNeverFrontmost fallback) {
    auto front = ports_.workspace.frontmostApplication();
    bool isFront = front && front->processIdentifier == processIdentifier;
    if (isFront) return postShortcut(keyCode, flags);
    if (attemptsLeft >= 1) {
        ports_.runtime.mainQueue().asyncAfter(
            kStepDelay, [weak = weak_from_this(), processIdentifier, attemptsLeft, keyCode, flags, fallback] {
                if (auto self = weak.lock())
                    self->postShortcutWhenFrontmost(processIdentifier, attemptsLeft - 1, keyCode, flags,
                                                    fallback);
            });
        return;
    }
    if (fallback == IfNeverFrontmost::post) return postShortcut(keyCode, flags);
    logger_.error("Shortcut dropped: the application did not come to the front.");
}

void TaskbarSystemActions::postShortcut(std::uint16_t keyCode, std::uint64_t flags) {
    WindowServer& server = ports_.windowServer;
    EventSourceState state = EventSourceState::combinedSession;
    if (!server.canCreateEventSource(state)) {
        state = EventSourceState::hidSystem;
        if (!server.canCreateEventSource(state)) {
            logger_.error("Failed to create CGEventSource for shortcut.");
            return;
        }
    }
    auto modifiers = modifierKeyCodes(flags);
    // Modifiers enclose the key like brackets. Command+Shift+N posts 55 down, 56 down, 45 down, 45
    // up, 56 up, 55 up; leaving out a release could leave that key held down for later input.
    for (auto key : modifiers) server.postKeyboardEvent(state, key, true, flags);
    server.postKeyboardEvent(state, keyCode, true, flags);
    server.postKeyboardEvent(state, keyCode, false, flags);
    for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it)
        server.postKeyboardEvent(state, *it, false, flags);
}

bool TaskbarSystemActions::openFinderDefaultLocation() {
    auto code = ports_.preferences.value(kFinder, "NewWindowTarget");
    auto path = ports_.preferences.value(kFinder, "NewWindowTargetPath");
    // A usable path wins over the code. Once it yields a URL, the result of opening it is final,
    // and the code is not tried even if that fails.
    if (path && path->asString()) {
        if (auto url = urlFromFinderPath(*path->asString())) return ports_.workspace.openURL(*url);
    }
    if (!code || !code->asString()) return false;
    auto url = finderTargetURL(*code->asString());
    return url && ports_.workspace.openURL(*url);
}

std::optional<std::string> TaskbarSystemActions::finderTargetURL(const std::string& code) const {
    const std::string home = ports_.files.homeDirectory();
    if (code == "PfHm") return folderURL(home);
    if (code == "PfDe") return folderURL(home + "/Desktop");
    if (code == "PfDo") return folderURL(home + "/Documents");
    if (code == "PfVo") return folderURL("/Volumes");
    if (code == "PfCm") return folderURL("/");
    return std::nullopt;
}

std::optional<std::string> TaskbarSystemActions::urlFromFinderPath(const std::string& text) const {
    // Only folders: a settings value naming another scheme would open whatever handles it.
    if (text.rfind("file://", 0) == 0) return text;
    std::string path = text;
    if (!path.empty() && path[0] == '~') path = ports_.files.homeDirectory() + path.substr(1);
    if (!path.empty() && path[0] == '/') return folderURL(path);
    return std::nullopt;
}

}  // namespace qvt
