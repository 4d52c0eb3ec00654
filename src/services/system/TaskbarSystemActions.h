// TaskbarSystemActions: the taskbar menus' actions that work by synthesising keyboard shortcuts or
// by reading the Finder's settings: App Exposé for one application (Control+Down Arrow), a new
// window (for the Finder: a window at the place the Finder opens new windows; for others:
// Command+N) and a private browser window (Command+Shift+P for Firefox, Command+Shift+N otherwise).
//
//   auto actions = TaskbarSystemActions::create({runtime, log, workspace, windowServer, accessibility,
//                                                preferences, files});
//   actions->openFinder(runningApp);       // a Finder window, or Command+N into the application
//   actions->showAppExpose(runningApp);
//
// A shortcut meant for one application is only typed while that application is frontmost: it is
// activated, then checked every 0.06 s (six re-checks), and a shortcut whose application never
// comes forward is dropped rather than typed into whichever application is in front. App Exposé
// is the exception: its shortcut belongs to the system, so it is posted after the last re-check
// regardless. The Finder's new-window place is only ever a folder: a URL of any other scheme in
// its settings is ignored.
//
// Thread affinity: main queue only; delayed steps run on the main queue and hold the object weakly.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/Accessibility.h"
#include "platform/FileSystem.h"
#include "platform/Log.h"
#include "platform/Preferences.h"
#include "platform/Runtime.h"
#include "platform/WindowServer.h"
#include "platform/Workspace.h"

namespace qvt {

class TaskbarSystemActions : public std::enable_shared_from_this<TaskbarSystemActions> {
public:
    static constexpr std::uint64_t kShift = 0x20000;
    static constexpr std::uint64_t kControl = 0x40000;
    static constexpr std::uint64_t kOption = 0x80000;
    static constexpr std::uint64_t kCommand = 0x100000;
    static constexpr std::uint16_t kDownArrow = 125;
    static constexpr std::uint16_t kKeyP = 35;
    static constexpr std::uint16_t kKeyN = 45;
    static constexpr double kStepDelay = 0.06;
    static constexpr int kFrontmostChecks = 6;

    struct Ports {
        Runtime& runtime;
        LogSink& log;
        Workspace& workspace;
        WindowServer& windowServer;
        Accessibility& accessibility;
        Preferences& preferences;
        FileSystem& files;
    };

    static std::shared_ptr<TaskbarSystemActions> create(Ports ports);

    // True when the process is trusted for Accessibility and the application was activated.
    bool showAppExpose(const RunningApplication& application);
    void openFinder(const RunningApplication& application);
    // The caller has activated the browser just before.
    void openPrivateWindow(const std::string& bundleIdentifier);
    // Modifier keys down, the key down and up, modifier keys up, each carrying `flags`.
    void postShortcut(std::uint16_t keyCode, std::uint64_t flags);

    // The folder URL the Finder's "NewWindowTarget" code names; nothing for an unknown code.
    std::optional<std::string> finderTargetURL(const std::string& code) const;
    // A "file:" URL as given, or a path (a leading tilde expanded) as a folder URL; nothing else.
    std::optional<std::string> urlFromFinderPath(const std::string& text) const;

private:
    explicit TaskbarSystemActions(Ports ports);
    enum class IfNeverFrontmost { post, drop };
    void postShortcutWhenFrontmost(int processIdentifier, int attemptsLeft, std::uint16_t keyCode,
                                   std::uint64_t flags, IfNeverFrontmost fallback);
    void postWhenFrontmostLater(int processIdentifier, std::uint16_t keyCode, std::uint64_t flags,
                                IfNeverFrontmost fallback);
    bool openFinderDefaultLocation();

    Ports ports_;
    Logger logger_;
};

}  // namespace qvt
