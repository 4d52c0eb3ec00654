// AppDelegate: the application controller's life cycle: launch, the quit request with its Dock
// question, the termination signals and the last call before the process ends.
//
//   auto app = AppDelegate::create({
//       .runtime = runtime, ..., .dock = dockIntegrationController,
//       .openPanels = [&] { ... },           // the bridge, the window coordinator, the taskbars
//       .startServices = [&] { ... },        // what runs from launch on
//       .replyToApplicationShouldTerminate = [&](bool quit) { if (quit) loop.quit(0); },
//   });
//   app->applicationDidFinishLaunching();      // once the main loop runs
//   ...
//   switch (app->applicationShouldTerminate()) { ... }   // a quit request (menu, Cmd-Q)
//   int status = app->handleTerminationSignal(SIGTERM);  // SIGTERM or SIGINT, on the main loop
//   app->applicationWillTerminate();                     // the last call before the process ends
//
// What it launches and how the parts are made is the composition's (app/entry); this class decides
// only when the Dock is applied and put back, and when the process may end.
//
// Ownership: held by a shared_ptr (made by `create`); the closures it hands to a queue or an alert
// hold it weakly and do nothing once it is gone. Thread affinity: main queue only.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>

#include "foundation/settings/SettingsStore.h"
#include "platform/Alerts.h"
#include "platform/Log.h"
#include "platform/Panels.h"
#include "platform/Preferences.h"
#include "platform/Runtime.h"
#include "services/dock/DockIntegrationController.h"

namespace qvt {

class AppDelegate final : public std::enable_shared_from_this<AppDelegate> {
public:
    // What the user chose about the Dock when quitting.
    enum class DockRestoreDecision { undecided, restore, skip };

    // The answer to a quit request: quit at once, do not quit, or wait for the answer that comes
    // later through `replyToApplicationShouldTerminate`.
    enum class TerminateReply { cancel, now, later };

    struct Dependencies {
        Runtime& runtime;
        LogSink& log;
        Panels& panels;
        Alerts& alerts;
        Preferences& preferences;
        SettingsStore& settingsStore;
        DockIntegrationController& dock;
        // At launch, before the Dock is applied: makes the bridge and the window coordinator and
        // opens the taskbar panels.
        std::function<void()> openPanels = {};
        // At launch, after the Dock is applied: starts what runs from launch on.
        std::function<void()> startServices = {};
        // The application object's answer to a quit that `applicationShouldTerminate` held ("later"):
        // true to quit now, false to keep running. Called on the main queue.
        std::function<void(bool shouldTerminate)> replyToApplicationShouldTerminate = {};
        // The application object's terminate: (the ordinary quit path), used once a restart has
        // started the new instance. Without one a restart leaves this instance running.
        std::function<void()> requestTermination = {};
    };

    static std::shared_ptr<AppDelegate> create(Dependencies dependencies);
    // Use `create`: the delegate must be owned by a shared_ptr before it hands out weak references.
    explicit AppDelegate(Dependencies dependencies);
    AppDelegate(const AppDelegate&) = delete;
    AppDelegate& operator=(const AppDelegate&) = delete;

    // Opens the panels and applies the Dock settings. Call once, on the main queue, after the main
    // loop has started.
    void applicationDidFinishLaunching();
    // A quit request. Asks the user first when the settings want the Dock restored with confirmation
    // and the Dock is held; the answer then comes through `replyToApplicationShouldTerminate` once
    // the user has answered, while the main queue keeps running. A second quit while the question is
    // pending waits for the same answer.
    TerminateReply applicationShouldTerminate();
    // A quit from a menu row: quits at once when nothing needs asking, else once the user answered.
    void terminateFromMenu();
    // The last call before the process ends: restores the Dock once, as the settings say.
    void applicationWillTerminate();
    // SIGTERM or SIGINT, delivered on the main queue (never in signal context). Takes a pending quit
    // question off the screen unanswered, restores the Dock once, without asking, as the settings
    // say, and answers the status the process must exit with (always 0). The caller then ends the
    // process in order: it stops the main loop, joins worker threads and flushes preferences.
    [[nodiscard]] int handleTerminationSignal(int signal);
    // Quits for a restart: the new instance already holds the Dock, so nothing is restored or asked.
    void terminateForRelaunch();

    DockRestoreDecision dockRestoreDecision() const { return dockRestoreDecision_; }

private:
    void presentDockRestorePrompt();
    void dockRestorePromptAnswered(std::optional<std::size_t> pressedButton);
    void restoreDockForTerminationIfNeeded();
    void flushPreferences();

    Dependencies d_;
    Logger logger_;
    bool pendingDockRestoreQuitPrompt_ = false;
    // The quit question while it is on screen; dropping it takes the question away unanswered.
    std::unique_ptr<PresentedAlert> dockRestorePrompt_;
    DockRestoreDecision dockRestoreDecision_ = DockRestoreDecision::undecided;
    bool didRestoreDockForTermination_ = false;
    // Set once a termination signal was handled: the process is ending and asks nothing more.
    bool isEndingForSignal_ = false;
    // Set once a restart has started the new instance, which now holds the Dock.
    bool isHandingOverToNewInstance_ = false;
};

}  // namespace qvt
