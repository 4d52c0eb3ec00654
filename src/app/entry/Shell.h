// Shell: the running taskbar shell, composed of this machine's adapters where it has the real part
// and the simulated Mac for the rest.
//
//   auto shell = Shell::create(options, std::move(scenario));
//   if (!shell) { std::cerr << shell.error().message; return 1; }
//   return (*shell)->run();   // until SIGTERM or SIGINT
//
// From the host: the GLib main loop and worker threads, the log on standard error, the shell's
// own preference files, screens and panels on GTK, web views on WebKitGTK, alerts, child
// processes and the termination signals. From the simulated Mac (loaded from the scenario): the
// workspace and its applications, windows, Accessibility, the Dock with its preference domain and
// the macOS system tools such as "/usr/bin/killall". The simulated Mac's clock follows the host's.
//
// Automation: scripts in the shell's own pages report through the "qvtShell" channel (recorded in
// the status report) and may ask for a quit with {"command": "quit"}, which goes the way a quit
// from the application menu goes: held while the user is asked about the Dock, then ended in order.
//
// Ending: a termination signal restores the Dock as the settings say, then the main loop stops,
// the application controller and its panels are released, every worker thread is joined and the
// preferences are made durable before `run` returns 0.
// Thread affinity: the main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/entry/CommandLine.h"
#include "app/entry/WebViewAcceleration.h"
#include "foundation/json/JSONValue.h"
#include "foundation/windows/WindowCase.h"
#include "platform/Result.h"
#include "platform/WebView.h"
#include "platform/sim/SimScenario.h"

namespace qvt {

class Shell {
public:
    static Result<std::unique_ptr<Shell>> create(const CommandLineOptions& options,
                                                 sim::SimScenario scenario);
    ~Shell();
    Shell(const Shell&) = delete;
    Shell& operator=(const Shell&) = delete;

    // Launches, runs the main loop until the shell is told to end, ends in order and answers the
    // exit status.
    int run();

private:
    struct Parts;
    explicit Shell(std::unique_ptr<Parts> parts);
    // Opens the display, starts the first content process and chooses the views' acceleration.
    static Result<void> startWebViews(Parts& parts);
    static void probeDisplayAside(Parts& parts, std::string displayName);
    static void useAcceleration(Parts& parts, WebViewAccelerationChoice choice);

    void onTerminationSignal(int signal);
    void onWebViewLoaded(WindowCase kind, const std::shared_ptr<WebView>& view);
    void onAutomationMessage(const JSONValue::Object& message, const std::shared_ptr<WebView>& sender);
    void taskbarIconsDidLoad(const JSONValue::Object& message, const std::shared_ptr<WebView>& sender);
    void requestQuit();
    // The automation command {"command": "open", "window": kind}: the panel opens in front.
    void openPanel(const JSONValue::Object& message);
    // The automation command {"command": "follow", "window": kind}: the script also runs in that
    // panel's page whenever it loads, however the panel was opened.
    void followPanel(const JSONValue::Object& message);
    // What the simulated Mac's quick settings and power state are now, for the status report.
    JSONValue simulatedMacState() const;
    void takeScreenshot();
    void runAutomationScript(const std::shared_ptr<WebView>& taskbar);
    JSONValue taskbarFrames() const;
    JSONValue dockPreferences() const;
    void end();

    std::unique_ptr<Parts> parts_;
};

}  // namespace qvt
