// AppRequestHandlers: the application requests of the bridge: activating, quitting, force-quitting
// and revealing applications and opening the Login Items pane; and the menu actions that open
// Activity Monitor and restart the shell.
//
//   AppRequestHandlers apps({.runtime = runtime, ..., .activator = AppActivator::create(...)});
//   apps.registerRows(table);
//   apps.relaunch();   // the "Restart" menu row
//
// "app.activate" answers "queued" at once; the activation itself runs on the activator's queue and
// its outcome is only logged. Everything else answers at once on the main queue.
//
// Restarting starts a new instance of the shell; once the platform reports it started,
// `onRelaunched` ends this one. The Dock stays as it is across the hand-over: the new instance
// holds it from the record this one leaves behind.
// Thread affinity: main queue only.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/AppActivator.h"
#include "app/BridgeCall.h"
#include "app/BridgeMethodTable.h"
#include "foundation/bridge/BridgeResponse.h"
#include "platform/Bundle.h"
#include "platform/FileSystem.h"
#include "platform/Log.h"
#include "platform/Runtime.h"
#include "platform/Workspace.h"

namespace qvt {

class AppRequestHandlers {
public:
    static constexpr const char* kLoginItemsURL =
        "x-apple.systempreferences:com.apple.LoginItems-Settings.extension";
    static constexpr const char* kActivityMonitorBundleIdentifier = "com.apple.ActivityMonitor";

    struct Dependencies {
        Runtime& runtime;
        LogSink& log;
        Workspace& workspace;
        Bundles& bundles;
        FileSystem& fileSystem;
        std::shared_ptr<AppActivator> activator;
        // Ends this instance once a new one has started (AppDelegate's terminate path for a
        // restart). Called on the main queue.
        std::function<void()> onRelaunched;
    };

    explicit AppRequestHandlers(Dependencies dependencies);

    void registerRows(BridgeMethodTable& table);

    BridgeResponse handleAppActivate(const BridgeCall& call);
    BridgeResponse handleAppQuit(const BridgeCall& call);
    BridgeResponse handleAppForceQuit(const BridgeCall& call);
    BridgeResponse handleAppReveal(const BridgeCall& call);
    BridgeResponse handleSystemOpenLoginItems(const BridgeCall& call);

    // Opens Activity Monitor; false when it is nowhere to be found or the workspace refused.
    bool openActivityMonitor();
    // Starts a new instance of the shell and ends this one once it started; an error keeps this
    // instance running.
    void relaunch();

    AppActivator& activator() { return *d_.activator; }

    // The outermost application bundle that contains the path (the one nearest the root), or the
    // path itself when no component is an application bundle.
    static std::string outermostAppBundlePath(const std::string& path);

private:
    BridgeResponse quit(const BridgeCall& call, bool forced);

    Dependencies d_;
    Logger logger_;
    // Completions that come later reach this area only while it exists.
    std::shared_ptr<AppRequestHandlers*> alive_;
};

}  // namespace qvt
