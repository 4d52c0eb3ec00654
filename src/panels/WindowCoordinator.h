// WindowCoordinator: owns every window the system shows: one taskbar panel per display, one panel per
// open flyout, and the context-menu panels; builds each panel with its backdrop and web view, opens
// and closes panels by kind, keeps the taskbar panels in step with the displays and the settings,
// and hides and reveals them when auto-hide is on.
//
//   auto coordinator = WindowCoordinator::create({.bridge = bridge, .webViewHost = host,
//                                                 .settingsStore = settings, .runtime = platform.runtime,
//                                                 .log = platform.log, .screens = platform.screens,
//                                                 .panels = platform.panels,
//                                                 .resourcePath = bundle.resourcePath});
//   coordinator->open(WindowCase::taskbar);        // a panel on every display
//   coordinator->relayoutWindows();                // after a settings or screen change
//   coordinator->updateTaskbarAutoHide();
//
// Taskbar panels are kept per display number in ascending order; wherever "the first taskbar panel"
// matters, it is the one of the lowest display number. Settings are read each time an operation
// runs, never cached, except that each taskbar panel remembers the theme it was built with.
//
// The coordinator holds its panels strongly. Every closure it hands to a timer, monitor, observer or
// panel holds it weakly and does nothing once it is gone; destroying it stops its timer, observers
// and monitors (panels are not ordered out: they go with it).
//
// Thread affinity: main queue only.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "foundation/bridge/WebUIBridge.h"
#include "foundation/settings/SettingsStore.h"
#include "foundation/webview/WebViewHost.h"
#include "foundation/windows/WindowCase.h"
#include "foundation/windows/WindowRegistry.h"
#include "panels/BackdropContext.h"
#include "panels/TaskbarEventForwardingPanel.h"
#include "platform/Log.h"
#include "platform/Panels.h"
#include "platform/Result.h"
#include "platform/Runtime.h"
#include "platform/Screens.h"

namespace qvt {

class WindowCoordinator : public std::enable_shared_from_this<WindowCoordinator> {
public:
    using PanelRef = std::shared_ptr<TaskbarEventForwardingPanel>;
    using WebViewReady = std::function<void(WindowCase, const std::shared_ptr<WebView>&)>;
    // The permission statuses to push into a freshly loaded page, as (permission, status) raw values
    // in the order they are sent.
    using PermissionStatuses = std::function<std::vector<std::pair<std::string, std::string>>()>;

    struct Dependencies {
        std::shared_ptr<WebUIBridge> bridge;
        std::shared_ptr<WebViewHost> webViewHost;
        SettingsStore& settingsStore;
        Runtime& runtime;
        LogSink& log;
        Screens& screens;
        Panels& panels;
        // The application's resource folder, where the backdrop pictures are.
        std::string resourcePath;
        // Called when a panel's web view has finished its first load.
        WebViewReady onWebViewReady;
        PermissionStatuses permissionStatuses;
        // The panel kinds' table; it outlives the coordinator.
        const WindowRegistry& registry;
    };

    // Error codes of open().
    static constexpr std::string_view kWindowUnavailable = "window_unavailable";
    static constexpr std::string_view kNoDisplay = "no_display";

    // Auto-hide timing.
    static constexpr double kAutoHideInterval = 0.08;
    static constexpr double kAutoHideTolerance = 0.02;
    static constexpr double kAutoHideDelay = 0.25;

    static std::shared_ptr<WindowCoordinator> create(Dependencies dependencies);
    ~WindowCoordinator();
    WindowCoordinator(const WindowCoordinator&) = delete;
    WindowCoordinator& operator=(const WindowCoordinator&) = delete;

    // ---- panels by kind ----

    // Opens the panel of a kind; `requester` is the web view that asked (the settings window prefers
    // its screen). Opening the taskbar shows a panel on every target display. Errors, after which
    // nothing new is shown: kWindowUnavailable when the panel could not be made, kNoDisplay when
    // there is no display to show it on (an open taskbar still follows displays added later).
    Result<void> open(WindowCase windowCase, const std::shared_ptr<WebView>& requester = nullptr);
    // Closes the panel of a kind; a kind that is not open is left alone and nobody is told.
    void close(WindowCase windowCase);
    // The panel of a kind: for the taskbar, the asking web view's own taskbar panel, else the one
    // under the mouse; for a flyout, its panel while it is open.
    PanelRef window(WindowCase windowCase, const std::shared_ptr<WebView>& webView = nullptr) const;
    // The panel factory: a new, configured panel for the kind, neither placed nor shown nor stored.
    Result<PanelRef> makeWindow(WindowCase windowCase, bool includeWebView);

    // ---- taskbar panels ----

    // The height the taskbar keeps free above the bottom of the screen: 0 without a taskbar panel on it.
    double taskbarReservedHeight(const Screen& screen) const;
    // The frame of a taskbar panel on the screen for the current theme and size.
    Rect taskbarFrame(const Screen& screen) const;
    // Creates, rebuilds, frames and removes taskbar panels so there is one per target display. Shows
    // nothing.
    void syncTaskbarWindows();
    // Re-places everything after a settings or screen change.
    void relayoutWindows();
    void updateTaskbarAutoHide();
    void stopTaskbarAutoHide(bool reveal);
    void startTaskbarAutoHideTimer();
    void taskbarAutoHideTick();
    void revealTaskbarWindows();
    // Display numbers of the screens that show a visible flyout or menu (not the settings window).
    std::set<std::uint32_t> flyoutDisplayIds() const;
    PanelRef taskbarWindowUnderMouse() const;
    std::optional<Screen> startScreen() const;
    std::optional<Screen> appWindowsScreen() const;
    std::optional<Screen> flyoutScreen(const PanelRef& panel) const;

    // ---- events into the web application ----

    // Sends "window.close" for the kind to the web view of every taskbar panel.
    void notifyWindowClosed(WindowCase windowCase);
    // Turns pointer movement over a non-activating taskbar panel into "taskbar.pointer".
    void sendTaskbarPointerEvent(const Event& event, const PanelRef& panel);
    void pushPermissionStatuses(WebView& webView);
    std::vector<std::shared_ptr<WebView>> taskbarWebViews() const;
    // The panel's web view: its content view, or the first of the content view's direct subviews
    // that is one.
    static std::shared_ptr<WebView> firstWebView(const Panel& panel);

    // ---- state, read-only ----

    bool isTaskbarOpen() const { return isTaskbarOpen_; }
    const std::map<std::uint32_t, PanelRef>& taskbarWindows() const { return taskbarWindows_; }
    const std::map<std::uint32_t, TaskbarTheme>& taskbarWindowThemes() const { return taskbarWindowThemes_; }
    const std::map<std::uint32_t, double>& taskbarOverflowHeights() const { return taskbarOverflowHeights_; }
    const std::map<std::uint32_t, double>& taskbarAutoHideHideDeadlines() const {
        return taskbarAutoHideHideDeadlines_;
    }
    bool hasTaskbarAutoHideTimer() const { return taskbarAutoHideTimer_ != nullptr; }

private:
    friend struct WindowCoordinatorProbe;

    explicit WindowCoordinator(Dependencies dependencies);
    void startObservingScreens();

    // The factory's parts.
    std::shared_ptr<View> makeContentView(WindowCase windowCase, const Rect& bounds,
                                          const std::shared_ptr<View>& webView);
    std::shared_ptr<View> makeTaskbarContent(const Rect& bounds, const std::shared_ptr<View>& webView);
    std::shared_ptr<View> makeFlyoutContent(const Rect& bounds, const std::shared_ptr<View>& webView,
                                            bool rounded);
    void configurePanel(Panel& panel, WindowCase windowCase, const WindowSpec& spec);
    Result<std::shared_ptr<View>> makeWebViewFor(WindowCase windowCase, const Rect& bounds);
    void webViewDidLoad(WindowCase windowCase, const std::shared_ptr<WebView>& webView);

    // Flyouts.
    PanelRef* flyoutField(WindowCase windowCase);
    const PanelRef* flyoutField(WindowCase windowCase) const;
    Result<void> showFlyout(WindowCase windowCase, const std::shared_ptr<WebView>& requester);
    void placeFlyout(WindowCase windowCase, const PanelRef& panel, const std::shared_ptr<WebView>& requester,
                     bool onRelayout);
    void placeTaskbarAppWindows(const PanelRef& panel);
    void placeTaskbarOverflow(const PanelRef& panel);
    void applyTaskbarOverflowHeight(const PanelRef& panel);
    void placeAnchoredPopup(const PanelRef& panel, const std::optional<Rect>& anchor, WindowCase windowCase);
    void placeSecurityDialog(const PanelRef& panel);
    void placeSettings(const PanelRef& panel, const std::optional<Screen>& screen);
    void keepSettingsOnScreen(const PanelRef& panel);
    void bringForward(WindowCase windowCase, const PanelRef& panel);
    void closeFlyout(WindowCase windowCase);

    // Taskbar.
    std::vector<Screen> taskbarTargetScreens() const;
    bool taskbarPanelStays(std::uint32_t display) const;
    bool shouldShowTaskbar(std::uint32_t display, const PanelRef& panel, const Screen& screen, Point mouse,
                           const std::set<std::uint32_t>& flyoutDisplays) const;
    static void showTaskbarPanel(Panel& panel);
    std::optional<Screen> screenOfPanel(const PanelRef& panel) const;
    std::optional<Screen> firstTaskbarScreen() const;
    std::optional<Screen> mainOrFirstScreen() const;
    Size specSize(WindowCase windowCase) const;
    const TaskbarSettings& taskbarSettings() const;
    void sendOwnEvent(WebView& webView, std::string type, JSONValue::Object payload);

    // ---- collaborators ----
    std::shared_ptr<WebUIBridge> bridge_;
    std::shared_ptr<WebViewHost> webViewHost_;
    SettingsStore& settingsStore_;
    WebViewReady onWebViewReady_;
    Logger logger_;
    Runtime& runtime_;
    Screens& screens_;
    Panels& panels_;
    const WindowRegistry& registry_;
    PermissionStatuses permissionStatuses_;
    BackdropContext backdrops_;

    // ---- taskbar state ----
    // Monotonic seconds of the last "taskbar.pointer" move; none sent yet.
    double taskbarNativePointerLastSentAt_ = -std::numeric_limits<double>::infinity();
    std::map<std::uint32_t, PanelRef> taskbarWindows_;
    std::map<std::uint32_t, TaskbarTheme> taskbarWindowThemes_;
    std::map<std::uint32_t, double> taskbarOverflowHeights_;
    std::map<std::uint32_t, std::vector<std::string>> taskbarCenterOverflowIdsByDisplayID_;
    std::optional<std::string> taskbarAppWindowsTargetBundleIdValue_;
    std::optional<std::vector<std::int64_t>> taskbarAppWindowsTargetWindowIdsValue_;

    // ---- panels (a flyout's exists only while it is open) ----
    PanelRef taskbarAppWindowsWindow_;
    PanelRef taskbarOverflowWindow_;
    PanelRef startWindow_;
    PanelRef searchWindow_;
    PanelRef calendarWindow_;
    PanelRef quickSettingsWindow_;
    PanelRef languageWindow_;
    PanelRef trayWindow_;
    PanelRef trayMenuWindow_;
    std::shared_ptr<View> trayMenuHostingView_;
    PanelRef taskbarContextMenuWindow_;
    std::shared_ptr<View> taskbarContextMenuHostingView_;
    PanelRef notificationsWindow_;
    PanelRef securityDialogWindow_;
    PanelRef settingsWindow_;

    // ---- anchors (global coordinates) ----
    std::optional<Rect> trayAnchorFrame_;
    std::optional<Rect> startButtonAnchorFrame_;
    double startIgnoreOutsideClicksUntil_ = 0;
    std::optional<Rect> searchButtonAnchorFrame_;
    std::optional<Rect> quickSettingsButtonAnchorFrame_;
    double quickSettingsIgnoreOutsideClicksUntil_ = 0;
    bool quickSettingsIsReady_ = false;
    std::optional<Rect> taskbarAppWindowsAnchorFrame_;
    std::optional<Rect> taskbarAppWindowsButtonAnchorFrame_;
    std::optional<Rect> taskbarOverflowAnchorFrame_;
    std::optional<Rect> taskbarOverflowButtonAnchorFrame_;
    std::optional<Rect> languageAnchorFrame_;
    std::optional<Rect> languageButtonAnchorFrame_;
    bool isTaskbarOpen_ = false;

    // ---- observers and monitors ----
    std::optional<ObserverToken> screenObserver_;
    std::optional<ObserverToken> quickSettingsWindowObserver_;
    std::optional<ObserverToken> languageWindowObserver_;
    std::optional<ObserverToken> trayWindowObserver_;
    std::optional<ObserverToken> trayMenuWindowObserver_;
    std::optional<ObserverToken> taskbarContextMenuWindowObserver_;
    std::optional<ObserverToken> notificationsWindowObserver_;
    struct MonitorPair {
        std::optional<EventMonitorToken> local;
        std::optional<EventMonitorToken> global;
    };
    // Removes both monitors of a pair, when present, and clears it.
    void removeMonitors(MonitorPair& pair);
    void removeWindowObserver(std::optional<ObserverToken>& observer);
    MonitorPair languageMonitors_;
    MonitorPair notificationsMonitors_;
    ScopedTask notificationsCloseWorkItem_;
    bool isNotificationsClosing_ = false;
    MonitorPair trayMenuMonitors_;
    MonitorPair taskbarContextMenuMonitors_;
    MonitorPair calendarMonitors_;
    MonitorPair quickSettingsMonitors_;
    MonitorPair startMonitors_;
    MonitorPair searchMonitors_;
    MonitorPair taskbarAppWindowsMonitors_;
    std::optional<EventMonitorToken> taskbarAppWindowsHoverMonitor_;
    ScopedTask taskbarAppWindowsHoverCloseWorkItem_;
    double taskbarAppWindowsHoverLastEvaluatedAt_ = 0;
    MonitorPair taskbarOverflowMonitors_;

    // ---- auto-hide ----
    std::unique_ptr<RepeatingTimer> taskbarAutoHideTimer_;
    std::map<std::uint32_t, double> taskbarAutoHideHideDeadlines_;
};

}  // namespace qvt
