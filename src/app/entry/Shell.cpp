#include "app/entry/Shell.h"

#include <unistd.h>

#include <csignal>
#include <fstream>
#include <set>
#include <sstream>

#include "app/AppDelegate.h"
#include "app/entry/AppComposition.h"
#include "app/entry/AutomationChannel.h"
#include "app/entry/AutomationWebViewFactory.h"
#include "app/entry/RoutingHostStatistics.h"
#include "app/entry/RoutingPreferences.h"
#include "app/entry/RoutingProcesses.h"
#include "app/entry/RoutingWorkspace.h"
#include "app/entry/ServiceAddress.h"
#include "app/entry/SimClockPump.h"
#include "app/entry/StatusReport.h"
#include "app/entry/WebViewAcceleration.h"
#include "panels/WindowCoordinator.h"
#include "platform/linux/CairoImages.h"
#include "platform/linux/CurlHTTPSession.h"
#include "platform/linux/CurlUpdater.h"
#include "platform/linux/DisplayRendererProbe.h"
#include "platform/linux/FileKeychain.h"
#include "platform/linux/GdkScreens.h"
#include "platform/linux/GtkAlerts.h"
#include "platform/linux/GtkPanels.h"
#include "platform/linux/HostBundles.h"
#include "platform/linux/HostKeychain.h"
#include "platform/linux/HostRuntime.h"
#include "platform/linux/HostWebView.h"
#include "platform/linux/HostWebViewFactory.h"
#include "platform/linux/PlistFilePreferences.h"
#include "platform/linux/PosixChildProcesses.h"
#include "platform/linux/OwnCommandLine.h"
#include "platform/linux/PosixProcesses.h"
#include "platform/linux/ProcHostStatistics.h"
#include "platform/linux/ScreenSnapshot.h"
#include "platform/linux/SpdlogSink.h"
#include "platform/linux/UnixSignalWatch.h"
#include "platform/linux/XTestPointerEvents.h"
#include "platform/linux/XkbInputSources.h"
#include "platform/sim/SimLateImages.h"
#include "platform/sim/SimMac.h"

namespace qvt {

namespace {

// The frontmost application of the simulated Mac, for the status report.
JSONValue frontmostBundleId(const sim::SimMac& mac) {
    auto front = mac.workspace.frontmostApplication();
    if (!front || !front->bundleIdentifier) return nullptr;
    return *front->bundleIdentifier;
}

// The simulated Mac's windows front to back: {"id", "title", "minimized"}.
JSONValue simulatedWindows(const sim::SimMac& mac) {
    JSONValue::Array windows;
    for (const auto& window : mac.desktop.windows()) {
        windows.emplace_back(JSONValue::Object{
            {"id", window.number}, {"title", window.title}, {"minimized", window.minimized}});
    }
    return windows;
}

// Time for the page to paint what it rendered before the screen is read.
constexpr double kScreenshotSettleSeconds = 0.4;
constexpr std::string_view kDockDomain = "com.apple.dock";

Result<std::string> readTextFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return makeError("io_error", "Cannot read " + path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

JSONValue frameJSON(const Rect& frame) {
    return JSONValue::Object{{"x", frame.origin.x},
                             {"y", frame.origin.y},
                             {"width", frame.size.width},
                             {"height", frame.size.height}};
}

// The simulated Mac's displays are this machine's screens, so that a panel's display number names a
// display whose brightness and details the simulated Mac knows.
void mirrorScreensIntoSimulatedDisplays(const Screens& screens, sim::SimDisplays& displays) {
    std::vector<sim::SimDisplayHardware> mirrored;
    for (const Screen& screen : screens.screens()) {
        auto number = screen.displayNumber();
        if (!number) continue;
        sim::SimDisplayHardware display;
        display.id = *number;
        display.name = screen.localizedName.empty() ? display.name : screen.localizedName;
        display.builtin = mirrored.empty();
        display.model += static_cast<std::uint32_t>(mirrored.size());
        display.width = static_cast<std::int64_t>(screen.frame.size.width * screen.backingScaleFactor);
        display.height = static_cast<std::int64_t>(screen.frame.size.height * screen.backingScaleFactor);
        display.refreshRate = 60.0;
        mirrored.push_back(display);
    }
    if (!mirrored.empty()) displays.displays = std::move(mirrored);
}

// The simulated Mac's windows live on this machine's screens too, in the window server's
// coordinates (origin at the top left of the main screen, y downwards), so that the window list and
// the overlap guard find each window's display and taskbar band.
void mirrorScreensIntoDesktop(const Screens& screens, sim::SimDesktop& desktop) {
    std::vector<Screen> list = screens.screens();
    if (list.empty()) return;
    const double mainTop = list.front().frame.maxY();
    std::vector<sim::SimDisplay> displays;
    for (const Screen& screen : list) {
        auto number = screen.displayNumber();
        if (!number) continue;
        const Rect& frame = screen.frame;
        displays.push_back({*number, {{frame.minX(), mainTop - frame.maxY()}, frame.size}});
    }
    if (!displays.empty()) desktop.setDisplays(std::move(displays));
}

// A page script's notification, posted to the simulated Notification Center as if an application had.
void postScriptedNotification(sim::SimMac& mac, const JSONValue::Object& message) {
    auto text = [&message](const char* key) {
        auto it = message.find(key);
        return it != message.end() && it->second.asString() ? *it->second.asString() : std::string();
    };
    (void)mac.notificationCenter.post({.bundleIdentifier = text("app"),
                                       .title = text("title"),
                                       .body = text("body"),
                                       .deliveredAt = mac.runtime.wallClockNow()});
}

std::string_view terminateReplyName(AppDelegate::TerminateReply reply) {
    switch (reply) {
        case AppDelegate::TerminateReply::cancel: return "cancel";
        case AppDelegate::TerminateReply::now: return "now";
        case AppDelegate::TerminateReply::later: return "later";
    }
    return "cancel";
}

}  // namespace

struct Shell::Parts {
    Parts(const CommandLineOptions& options, sim::SimScenario scenario)
        : options(options),
          scenario(std::move(scenario)),
          log(options.logLevel),
          files(options.preferencesDirectory.value_or(host::PlistFilePreferences::defaultFolder()), log) {}

    // The simulated Mac's, except that a middle click goes to this machine's X display as a real
    // button-2 event when XTest is there.
    SystemControlPorts systemControls() {
        SystemControlPorts c = mac.system.controls();
        PointerEvents& pointerEvents = pointer ? static_cast<PointerEvents&>(*pointer) : c.pointer;
        return {c.audio,           c.displays, c.wifi,  c.bluetooth,  c.nightShift,
                c.hostPreferences, c.power,    c.users, c.multitouch, pointerEvents};
    }

    Platform platform() {
        return Platform{runtime,
                        log,
                        preferences,
                        mac.bundles,
                        *webViews,
                        processes,
                        mac.files,
                        mac.bundleFiles,
                        workspace,
                        mac.accessibility,
                        mac.windowServer,
                        mac.screenCapture,
                        mac.calendar,
                        mac.appleScript,
                        lateImages,
                        *screens,
                        *panels,
                        alerts,
                        network,
                        keychain,
                        children,
                        mac.mediaPlayers,
                        inputSources(),
                        hostStatistics,
                        procStatistics,
                        systemControls(),
                        mac.metadata,
                        mac.fileCatalog,
                        mac.fileEvents,
                        mac.propertyLists};
    }

    // The display's keyboard layouts when it has several to switch between, else the scenario's.
    InputSources& inputSources() {
        if (!didChooseInputSources) {
            didChooseInputSources = true;
            xkb = host::XkbInputSources::open();
            if (xkb && xkb->enabledKeyboardSources().size() < 2) xkb.reset();
        }
        return xkb ? static_cast<InputSources&>(*xkb) : mac.inputSources;
    }

    CommandLineOptions options;
    sim::SimScenario scenario;
    std::string automationScript;

    host::HostRuntime runtime;
    host::SpdlogSink log;
    // Opened by the first request or update check, on the worker that sends it.
    std::shared_ptr<host::CurlLibrary> curl = std::make_shared<host::CurlLibrary>();
    host::CurlHTTPSession network{runtime, curl};
    // The AI service key: in the desktop's Secret Service when one is running, otherwise in a file
    // only the user may read. A run with a preferences folder of its own (a test run) keeps the key
    // in a file beside those preferences, so it never reaches the desktop's keyring.
    host::HostKeychain keychain =
        options.preferencesDirectory
            ? host::HostKeychain(*options.preferencesDirectory + "/keychain.json", log, [] { return false; })
            : host::HostKeychain(host::FileKeychain::defaultPath(), log);
    // The shell's own bundle on the real disk; the applications it shows live on the simulated one.
    host::HostBundles ownBundle;
    Logger logger{log, "Shell"};
    StatusReport status{options.statusFilePath, log};
    sim::SimMac mac;
    std::shared_ptr<SimClockPump> pump;
    host::PlistFilePreferences files;
    RoutingPreferences preferences{files, mac.preferences};
    host::PosixProcesses hostProcesses;
    // The media helper runs for real, reading the players of the session bus.
    host::PosixChildProcesses children;
    std::unique_ptr<host::XkbInputSources> xkb;
    bool didChooseInputSources = false;
    // Icons on the simulated disk are drawn by the host's real image code, some of them late.
    host::CairoImages images;
    sim::SimLateImages lateImages{images};
    RoutingProcesses processes{mac.processes, hostProcesses};
    // A restart opens the shell's own bundle as a new instance: that starts this program again, here,
    // with the arguments and the environment it was started with.
    RoutingWorkspace workspace{mac.workspace, runtime, mac.bundles, [this] {
                                   auto own = host::OwnCommandLine::read();
                                   if (!own) return Result<void>(own.error());
                                   return hostProcesses.launchInheritingOutput(own->executable, own->arguments);
                               }};
    // Load, memory, storage, network and battery are this machine's; everything only a Mac has
    // (audio, displays, radios, Focus, Night Shift, sleep, the screen lock) is the simulated Mac's.
    host::ProcHostStatistics procStatistics;
    RoutingHostStatistics hostStatistics{procStatistics, mac.system.host};
    std::unique_ptr<host::XTestPointerEvents> pointer;
    std::unique_ptr<host::HostWebViewFactory> hostWebViews;
    std::shared_ptr<AutomationChannel> automation;
    std::unique_ptr<AutomationWebViewFactory> automationWebViews;
    WebViewFactory* webViews = nullptr;
    WebViewAccelerationChoice acceleration;
    // How long the display's renderer took to probe, when it was probed.
    std::optional<double> displayProbeSeconds;
    std::shared_ptr<DispatchQueue> displayProbeQueue;
    std::unique_ptr<host::GdkScreens> screens;
    std::unique_ptr<host::GtkPanels> panels;
    host::GtkAlerts alerts;
    std::weak_ptr<WindowCoordinator> coordinator;
    std::shared_ptr<AppComposition> app;
    std::unique_ptr<host::UnixSignalWatch> signals;

    bool sawTaskbar = false;
    // Panels the automation script opened; the script runs in each of them once it has loaded.
    std::set<WindowCase> openedByScript;
    bool sawTaskbarRendered = false;
    bool sawTaskbarButtons = false;
    bool sawTaskbarIconsLoaded = false;
    std::optional<int> endingSignal;
    int exitStatus = 0;
    ScopedTask screenshotTask;
};

Result<std::unique_ptr<Shell>> Shell::create(const CommandLineOptions& options, sim::SimScenario scenario) {
    auto parts = std::make_unique<Parts>(options, std::move(scenario));
    if (options.automationScriptPath) {
        auto script = readTextFile(*options.automationScriptPath);
        QVT_TRY(script);
        parts->automationScript = std::move(*script);
    }
    QVT_TRY(startWebViews(*parts));
    // The simulated Mac's calendar is today's of this machine: the scenario places its events
    // relative to the simulated date, and the page's calendar shows this machine's date.
    parts->mac.runtime.shiftWallClock(parts->runtime.wallClockNow() - parts->mac.runtime.wallClockNow());
    QVT_TRY(parts->scenario.applyTo(parts->mac));
    for (const auto& icon : parts->scenario.lateIcons(parts->mac))
        parts->lateImages.delay(icon.path, icon.seconds);
    auto bundle = parts->ownBundle.mainBundle();
    if (!bundle.identifier)
        return makeError("no_bundle",
                         "quorvantile must run from its bundle (Quorvantile.app/Contents/MacOS)");
    parts->mac.bundles.setMainBundle(std::move(bundle));
    parts->screens = std::make_unique<host::GdkScreens>(gdk_display_get_default());
    if (auto pointer = host::XTestPointerEvents::open()) parts->pointer = std::move(*pointer);
    mirrorScreensIntoSimulatedDisplays(*parts->screens, parts->mac.system.displays);
    mirrorScreensIntoDesktop(*parts->screens, parts->mac.desktop);
    parts->panels =
        std::make_unique<host::GtkPanels>(*parts->screens, parts->runtime, [](const WebView& view) {
            auto* hostView = dynamic_cast<const host::HostWebView*>(&view);
            return hostView ? GTK_WIDGET(hostView->webKitView()) : nullptr;
        });
    return std::unique_ptr<Shell>(new Shell(std::move(parts)));
}

Result<void> Shell::startWebViews(Parts& parts) {
    auto webViews = host::HostWebViewFactory::create({.placesViewsInOwnWindows = false});
    QVT_TRY(webViews);
    parts.hostWebViews = std::move(*webViews);
    parts.webViews = parts.hostWebViews.get();
    const auto environment = parts.runtime.environment(kWebViewAccelerationVariable);
    if (auto asked = chooseAskedWebViewAcceleration(parts.options.webViewAcceleration, environment)) {
        useAcceleration(parts, std::move(*asked));
    } else if (auto name = host::x11DisplayNameForOwnProbe(gdk_display_get_default())) {
        // Until the display answers, views are made as for a display that renders in software only,
        // where a page made ready costs least; the answer reaches them when it comes.
        parts.hostWebViews->setAcceleration(host::HardwareAccelerationPolicy::never);
        probeDisplayAside(parts, std::move(*name));
    } else {
        useAcceleration(parts,
                        chooseWebViewAcceleration(parts.options.webViewAcceleration, environment, [&parts] {
                            // Start-up waits for this probe, so its time is reported beside its choice.
                            const double started = StatusReport::monotonicNow();
                            auto renderer = host::probeDisplayRenderer(gdk_display_get_default());
                            parts.displayProbeSeconds = StatusReport::monotonicNow() - started;
                            return renderer;
                        }));
    }
    // The first panel's content process starts now and comes up while the rest of the shell is
    // built; the panels' views keep nothing on disk.
    parts.hostWebViews->prepareView(host::HostWebViewFactory::DataStore::nonPersistent);
    return {};
}

// The display's GL driver takes long to load where it is a software rasteriser, so it is probed
// on a connection of its own beside the start of the web engine, and its answer applied when it
// comes, to the views made before it too.
void Shell::probeDisplayAside(Parts& parts, std::string displayName) {
    parts.displayProbeQueue = parts.runtime.makeSerialQueue("display probe", QualityOfService::userInitiated);
    parts.displayProbeQueue->async([&parts, displayName = std::move(displayName)] {
        const double started = StatusReport::monotonicNow();
        auto renderer = host::probeX11DisplayRenderer(displayName);
        const double seconds = StatusReport::monotonicNow() - started;
        parts.runtime.mainQueue().async([&parts, renderer = std::move(renderer), seconds] {
            parts.displayProbeSeconds = seconds;
            useAcceleration(parts,
                            chooseWebViewAcceleration(parts.options.webViewAcceleration,
                                                      parts.runtime.environment(kWebViewAccelerationVariable),
                                                      [&renderer] { return renderer; }));
        });
    });
}

void Shell::useAcceleration(Parts& parts, WebViewAccelerationChoice choice) {
    parts.acceleration = std::move(choice);
    if (parts.acceleration.ignoredEnvironmentValue) {
        parts.logger.error(std::string(kWebViewAccelerationVariable) + "=\"" +
                           *parts.acceleration.ignoredEnvironmentValue +
                           "\" ignored: it must be auto, never, always or default");
    }
    parts.logger.info(parts.acceleration.logLine());
    parts.hostWebViews->setAcceleration(parts.acceleration.policy);
    JSONValue::Object acceleration{{"policy", std::string(host::policyName(parts.acceleration.policy))},
                                   {"source", std::string(parts.acceleration.sourceName())}};
    if (parts.displayProbeSeconds)
        acceleration.emplace("displayProbeMilliseconds", *parts.displayProbeSeconds * 1000);
    parts.status.set("webViewAcceleration", std::move(acceleration));
}

Shell::Shell(std::unique_ptr<Parts> parts) : parts_(std::move(parts)) {
    auto& p = *parts_;
    // Scripts of the shell's own pages report through the automation channel only when something
    // outside asked to follow the run.
    if (p.options.statusFilePath || p.options.screenshotPath || p.options.automationScriptPath) {
        p.automation = std::make_shared<AutomationChannel>(
            [this](const JSONValue::Object& message, const std::shared_ptr<WebView>& sender) {
                onAutomationMessage(message, sender);
            });
        p.automationWebViews = std::make_unique<AutomationWebViewFactory>(*p.hostWebViews, p.automation);
        p.webViews = p.automationWebViews.get();
    }
    p.pump = SimClockPump::create(p.runtime, p.mac.runtime);
    p.app = AppComposition::create({
        .platform = p.platform(),
        .replyToApplicationShouldTerminate =
            [this](bool shouldTerminate) {
                parts_->status.set("quitReply", shouldTerminate);
                if (shouldTerminate) parts_->runtime.quitMainLoop();
            },
        // The feed is the one the command line or the environment names, else the bundle's
        // "SUFeedURL", as the update framework reads it; without any the shell checks nothing.
        .makeUpdater = [this]() -> std::unique_ptr<Updater> {
            auto& p = *parts_;
            BundleInfo bundle = p.ownBundle.mainBundle();
            std::optional<std::string> feed =
                chooseServiceAddress(p.options.updateFeedURL, p.runtime, kUpdateFeedVariable, p.logger);
            return std::make_unique<host::CurlUpdater>(
                host::CurlUpdater::Configuration{
                    .feedURL = feed.value_or(bundle.infoString("SUFeedURL").value_or("")),
                    .currentVersion = bundle.infoString("CFBundleShortVersionString").value_or("0"),
                    .library = p.curl,
                },
                p.runtime, p.log);
        },
        .requestTermination = [this] { requestQuit(); },
        .onWebViewLoaded = [this](WindowCase kind,
                                  const std::shared_ptr<WebView>& view) { onWebViewLoaded(kind, view); },
        .onCoordinatorMade =
            [this](const std::shared_ptr<WindowCoordinator>& made) { parts_->coordinator = made; },
        .preparesFlyouts = !p.options.flyoutsOnDemand,
        // The environment's switches are read here, once, and handed down to what they switch.
        .switches = AppComposition::Switches::fromEnvironment(p.runtime),
    });
    p.signals = std::make_unique<host::UnixSignalWatch>(std::vector<int>{SIGTERM, SIGINT},
                                                        [this](int signal) { onTerminationSignal(signal); });
}

Shell::~Shell() = default;

int Shell::run() {
    auto& p = *parts_;
    p.status.set("pid", ::getpid());
    p.status.set("scenario", p.scenario.name());
    // Where the simulated Mac's disk lies on this machine, so a test can choose its files in a real
    // file dialog.
    p.status.set("simulatedDiskRoot", p.mac.files.root());
    p.status.set("state", "starting");
    p.runtime.mainQueue().async([this] {
        parts_->app->delegate().applicationDidFinishLaunching();
        parts_->status.set("state", "running");
        parts_->logger.info("launched scenario=\"" + parts_->scenario.name() + "\"");
    });
    p.runtime.runMainLoop();
    end();
    return p.exitStatus;
}

void Shell::onTerminationSignal(int signal) {
    auto& p = *parts_;
    if (p.endingSignal) return;
    p.endingSignal = signal;
    p.exitStatus = p.app->delegate().handleTerminationSignal(signal);
    p.runtime.quitMainLoop();
}

void Shell::onWebViewLoaded(WindowCase kind, const std::shared_ptr<WebView>& view) {
    auto& p = *parts_;
    // A panel the script opened runs the same script once it has loaded; the script tells the
    // panels apart by their kind.
    if (kind != WindowCase::taskbar && p.openedByScript.contains(kind) && !p.automationScript.empty()) {
        view->evaluateJavaScript(p.automationScript);
        return;
    }
    if (kind != WindowCase::taskbar || p.sawTaskbar) return;
    p.sawTaskbar = true;
    p.status.set("taskbarLoaded", JSONValue::Object{{"monotonicSeconds", StatusReport::monotonicNow()}});
    p.logger.info("taskbar loaded");
    if (p.automation) view->evaluateJavaScript(AutomationChannel::taskbarRenderedProbeScript());
}

void Shell::onAutomationMessage(const JSONValue::Object& message, const std::shared_ptr<WebView>& sender) {
    auto& p = *parts_;
    if (auto command = message.find("command"); command != message.end()) {
        if (command->second == JSONValue("quit")) requestQuit();
        if (command->second == JSONValue("open")) openPanel(message);
        if (command->second == JSONValue("follow")) followPanel(message);
        if (command->second == JSONValue("postNotification")) postScriptedNotification(p.mac, message);
        return;
    }
    auto event = message.find("event");
    if (event != message.end() && event->second == JSONValue("taskbarButtonsShown")) {
        if (p.sawTaskbarButtons) return;
        p.sawTaskbarButtons = true;
        p.status.set("taskbarButtonsShown",
                     JSONValue::Object{{"monotonicSeconds", StatusReport::monotonicNow()}});
        return;
    }
    bool isRendered = event != message.end() && event->second == JSONValue("taskbarRendered");
    if (event != message.end() && event->second == JSONValue("taskbarIconsLoaded")) {
        taskbarIconsDidLoad(message, sender);
        return;
    }
    if (!isRendered) {
        JSONValue::Object entry = message;
        entry.emplace("taskbarFrames", taskbarFrames());
        entry.emplace("monotonicSeconds", StatusReport::monotonicNow());
        entry.emplace("simulatedMac", simulatedMacState());
        p.status.append("automation", std::move(entry));
        return;
    }
    if (p.sawTaskbarRendered) return;
    p.sawTaskbarRendered = true;
    JSONValue::Object rendered = message;
    rendered.emplace("monotonicSeconds", StatusReport::monotonicNow());
    rendered.emplace("taskbarFrames", taskbarFrames());
    rendered.emplace("dockPreferences", dockPreferences());
    p.status.set("taskbarRendered", std::move(rendered));
    p.logger.info("taskbar rendered");

    // The picture waits for the taskbar's icons, so it never shows their empty places.
    if (p.options.screenshotPath && sender) {
        sender->evaluateJavaScript(AutomationChannel::taskbarIconsLoadedProbeScript());
    } else {
        runAutomationScript(sender);
    }
}

void Shell::taskbarIconsDidLoad(const JSONValue::Object& message, const std::shared_ptr<WebView>& sender) {
    auto& p = *parts_;
    if (p.sawTaskbarIconsLoaded || !p.options.screenshotPath) return;
    p.sawTaskbarIconsLoaded = true;
    JSONValue::Object loaded = message;
    loaded.emplace("monotonicSeconds", StatusReport::monotonicNow());
    p.status.set("taskbarIconsLoaded", std::move(loaded));
    std::weak_ptr<WebView> taskbar = sender;
    p.screenshotTask = p.runtime.mainQueue().asyncAfter(kScreenshotSettleSeconds, [this, taskbar] {
        takeScreenshot();
        runAutomationScript(taskbar.lock());
    });
}

void Shell::requestQuit() {
    auto& p = *parts_;
    AppDelegate::TerminateReply reply = p.app->delegate().applicationShouldTerminate();
    std::string replyName(terminateReplyName(reply));
    p.status.set("quitRequest", replyName);
    p.logger.info("quit requested, reply=" + replyName);
    if (reply == AppDelegate::TerminateReply::now) p.runtime.quitMainLoop();
}

void Shell::openPanel(const JSONValue::Object& message) {
    auto& p = *parts_;
    auto window = message.find("window");
    const std::string* name = window == message.end() ? nullptr : window->second.asString();
    auto kind = name ? windowCaseFromRawValue(*name) : std::nullopt;
    if (!kind || !p.app->windowCoordinator()) return;
    p.openedByScript.insert(*kind);
    p.app->windowCoordinator()->openInFront(*kind);
}

void Shell::followPanel(const JSONValue::Object& message) {
    auto window = message.find("window");
    const std::string* name = window == message.end() ? nullptr : window->second.asString();
    if (auto kind = name ? windowCaseFromRawValue(*name) : std::nullopt) parts_->openedByScript.insert(*kind);
}

JSONValue Shell::simulatedMacState() const {
    auto& system = parts_->mac.system;
    auto main = system.audio.elements.find(0);
    return JSONValue::Object{
        {"volume",
         main == system.audio.elements.end() ? JSONValue(nullptr) : JSONValue(main->second * 100.0)},
        {"isAsleep", system.power.isAsleep},
        {"isScreenLocked", system.isScreenLocked},
        {"frontmostBundleId", frontmostBundleId(parts_->mac)},
        {"windows", simulatedWindows(parts_->mac)},
    };
}

void Shell::takeScreenshot() {
    auto& p = *parts_;
    const std::string& path = *p.options.screenshotPath;
    if (auto written = host::ScreenSnapshot::writePNG(path); !written) {
        p.logger.error(written.error().message);
        p.status.set("screenshot", JSONValue::Object{{"error", written.error().message}});
        return;
    }
    p.logger.info("screenshot written to " + path);
    p.status.set("screenshot", JSONValue::Object{{"path", path}});
}

void Shell::runAutomationScript(const std::shared_ptr<WebView>& taskbar) {
    auto& p = *parts_;
    if (p.automationScript.empty() || !taskbar) return;
    taskbar->evaluateJavaScript(p.automationScript);
}

JSONValue Shell::taskbarFrames() const {
    JSONValue::Array frames;
    if (auto coordinator = parts_->coordinator.lock()) {
        for (const auto& [display, panel] : coordinator->taskbarWindows()) {
            frames.push_back(
                JSONValue::Object{{"display", display}, {"frame", frameJSON(panel->panel().frame())}});
        }
    }
    return frames;
}

JSONValue Shell::dockPreferences() const {
    JSONValue::Object contents;
    for (const auto& [key, value] : parts_->mac.preferences.domainContents(kDockDomain)) {
        contents.emplace(key, StatusReport::toJSON(value));
    }
    return contents;
}

void Shell::end() {
    auto& p = *parts_;
    p.logger.info(p.endingSignal ? "ending on signal " + std::to_string(*p.endingSignal) : "ending");
    if (!p.endingSignal) p.app->delegate().applicationWillTerminate();

    // What the Mac is left with, observed before anything is torn down.
    auto scenarioDock = p.scenario.preferenceDomains().find(std::string(kDockDomain));
    PlistValue::Dictionary originalDock = scenarioDock == p.scenario.preferenceDomains().end()
                                              ? PlistValue::Dictionary{}
                                              : scenarioDock->second;
    JSONValue::Object dock{
        {"preferences", dockPreferences()},
        {"restartCount", p.mac.dock.restartCount()},
        {"showsScenarioPreferences", p.mac.dock.runningPreferences() == originalDock},
        {"overrideStateSaved",
         p.preferences.value(kStandardDefaultsDomain, kDockOverrideStateKey).has_value()},
    };

    p.screenshotTask.cancel();
    p.signals.reset();
    // An icon still decoding late gives up, so its render queue ends at once.
    p.lateImages.stop();
    p.app.reset();
    p.pump.reset();
    // Every worker thread is joined before the preferences are flushed for the last time, so no
    // late write can slip in after it.
    p.runtime.shutdown();
    bool flushed = true;
    if (auto synced = p.files.synchronize(kStandardDefaultsDomain); !synced) {
        flushed = false;
        p.logger.error("preferences not flushed at exit: " + synced.error().message);
    }
    JSONValue::Object exit{
        {"status", p.exitStatus}, {"dock", std::move(dock)}, {"preferencesFlushed", flushed}};
    if (p.endingSignal) exit.emplace("signal", *p.endingSignal);
    p.status.set("exit", std::move(exit));
    p.status.set("state", "exited");
}

}  // namespace qvt
