// AppActions: what the shell does to applications when asked: activate (launching when needed),
// quit, force quit, reveal in Finder, open the Login Items pane, open Activity Monitor and restart
// the shell itself. The bridge's application requests and the taskbar menus' rows both act through
// it, with the same payloads and the same outcomes.
//
//   auto actions = AppActions::create({.runtime = runtime, ..., .activator = AppActivator::create(...)});
//   ActionOutcome queued = actions->activate(JSONValue::Object{{"bundleId", "com.apple.Safari"}});
//   actions->relaunch();   // the "Restart" menu row
//
// Activation answers "queued" at once; the activation itself runs on the activator's queue and its
// outcome is only logged. Restarting starts a new instance of the shell; once the platform reports
// it started, `onRelaunched` ends this one.
//
// Ownership: held by a shared_ptr (made by `create`); a restart's completion holds it weakly.
// Thread affinity: main queue only.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/ActionOutcome.h"
#include "app/AppActivator.h"
#include "foundation/json/JSONValue.h"
#include "platform/Bundle.h"
#include "platform/FileSystem.h"
#include "platform/Log.h"
#include "platform/Runtime.h"
#include "platform/Workspace.h"

namespace qvt {

class AppActions final : public std::enable_shared_from_this<AppActions> {
public:
    static constexpr const char* kLoginItemsURL =
        "x-apple.systempreferences:com.apple.LoginItems-Settings.extension";
    static constexpr const char* kActivityMonitorBundleIdentifier = "com.apple.ActivityMonitor";

    using Payload = std::optional<JSONValue::Object>;
    enum class Quit { normally, forced };

    struct Dependencies {
        Runtime& runtime;
        LogSink& log;
        Workspace& workspace;
        Bundles& bundles;
        FileSystem& fileSystem;
        std::shared_ptr<AppActivator> activator;
        // Ends this instance once a new one has started (the delegate's terminate path for a
        // restart). Called on the main queue.
        std::function<void()> onRelaunched;
    };

    static std::shared_ptr<AppActions> create(Dependencies dependencies);
    // Use `create`: a restart's completion needs a weak reference to the actions.
    explicit AppActions(Dependencies dependencies);
    AppActions(const AppActions&) = delete;
    AppActions& operator=(const AppActions&) = delete;

    // {"bundleId"?, "appName"?, "path"?, "forceOpen"?}: at least one of the first three.
    ActionOutcome activate(const Payload& payload);
    // {"bundleId"}: the running application with that identifier.
    ActionOutcome quit(const Payload& payload, Quit how);
    // {"bundleId"?, "path"?}: a given path, else where the identifier's application is.
    ActionOutcome reveal(const Payload& payload);
    ActionOutcome openLoginItems();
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
    Dependencies d_;
    Logger logger_;
};

}  // namespace qvt
