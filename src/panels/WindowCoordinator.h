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
//   coordinator->taskbar().taskbarReservedHeight(screen);
//
// The taskbar's panels per display, with their auto-hide, are TaskbarPanels of their own. Settings
// are read each time an operation runs, never cached.
//
// The coordinator is a front over the classes that own the panels: the panel factory makes them, the
// taskbar panels keep one per display with their auto-hide, the flyout presenter shows, places and
// dismisses the flyouts, and the context-menu presenter runs the two native menus.
//
// The coordinator holds its panels strongly. Every closure it hands to a timer, monitor, observer or
// panel holds it weakly and does nothing once it is gone. Monitors and observers are owning handles,
// so destroying the coordinator removes every one of them and stops auto-hide; panels are not
// ordered out: they go with it.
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
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/bridge/WebUIBridge.h"
#include "foundation/settings/SettingsStore.h"
#include "foundation/webview/WebViewHost.h"
#include "foundation/windows/WindowCase.h"
#include "foundation/windows/WindowRegistry.h"
#include "panels/ContextMenuPresenter.h"
#include "panels/FlyoutPresenter.h"
#include "panels/PanelFactory.h"
#include "panels/PanelSlot.h"
#include "panels/PanelWebView.h"
#include "panels/TaskbarEventForwardingPanel.h"
#include "panels/TaskbarPanels.h"
#include "panels/menus/TaskbarContextMenuEntry.h"
#include "panels/menus/TrayContextMenuView.h"
#include "platform/Log.h"
#include "platform/Panels.h"
#include "platform/Result.h"
#include "platform/Runtime.h"
#include "platform/Screens.h"

namespace qvt {

class WindowCoordinator : public std::enable_shared_from_this<WindowCoordinator> {
public:
    using PanelRef = qvt::PanelRef;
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
        // Called with a flyout made ahead and its page as it is about to be shown, before it is
        // placed and ordered in, so the page can be brought up to date for its first frame.
        WebViewReady onPreparedFlyoutWillShow;
        PermissionStatuses permissionStatuses;
        // The panel kinds' table; it outlives the coordinator.
        const WindowRegistry& registry;
        // Makes the start, search and quick-settings panels with their pages ahead, unshown: a
        // moment after the taskbar's page has loaded and again a moment after each of them closed,
        // so that opening one shows a page that is there already.
        bool preparesFlyouts = false;
    };

    // Error codes of open().
    static constexpr std::string_view kWindowUnavailable = PanelFactory::kWindowUnavailable;
    static constexpr std::string_view kNoDisplay = "no_display";

    static std::shared_ptr<WindowCoordinator> create(Dependencies dependencies);
    ~WindowCoordinator();
    WindowCoordinator(const WindowCoordinator&) = delete;
    WindowCoordinator& operator=(const WindowCoordinator&) = delete;

    // ---- panels by kind ----

    // Opens the panel of a kind; `requester` is the web view that asked (the settings window prefers
    // its screen). Opening the taskbar shows a panel on every target display. Errors, after which
    // nothing new is shown and which are logged: kWindowUnavailable when the panel could not be
    // made, kNoDisplay when there is no display to show it on (an open taskbar still follows displays
    // added later).
    Result<void> open(WindowCase windowCase, const std::shared_ptr<WebView>& requester = nullptr);
    // Opens the panel of a kind and brings it to the front, as the security dialog is shown.
    void openInFront(WindowCase windowCase);
    // Brings the kind's panel (for the taskbar: the requester's own, else the one under the pointer)
    // in front of everything: the application is activated ignoring other applications, and the
    // panel becomes key when it can, otherwise it is ordered front regardless. False without a panel.
    bool bringToFront(WindowCase windowCase, const std::shared_ptr<WebView>& requester = nullptr);
    // Closes the panel of a kind; a kind that is not open is left alone and nobody is told.
    void close(WindowCase windowCase);
    // The page of the kind's open flyout panel; nothing when none is open (or for the taskbar, which
    // has one per display).
    std::shared_ptr<WebView> openPanelWebView(WindowCase windowCase) const;
    // The panel of a kind: for the taskbar, the asking web view's own taskbar panel, else the one
    // under the mouse; for a flyout, its panel while it is open.
    PanelRef window(WindowCase windowCase, const std::shared_ptr<WebView>& webView = nullptr) const;
    // The panel factory: makes new, configured panels, neither placed nor shown nor stored.
    PanelFactory& factory() { return *factory_; }

    struct PanelStatus {
        bool exists = false;
        bool isVisible = false;
        bool isKey = false;
    };
    PanelStatus status(WindowCase windowCase) const;
    // The display number of the screen showing the web view's window; nothing when the view is in no
    // window or the window is on no screen. A taskbar page counts for its panel's display.
    std::optional<std::uint32_t> displayIdOfWebView(const WebView& webView) const;

    // ---- taskbar panels ----

    TaskbarPanels& taskbar() { return *taskbar_; }
    const TaskbarPanels& taskbar() const { return *taskbar_; }
    const TaskbarPanels::TaskbarWindows& taskbarWindows() const { return taskbar_->taskbarWindows(); }
    // Re-places everything after a settings or screen change.
    void relayoutWindows();
    // Starts, stops or re-checks auto-hide after the taskbar opened or a setting changed.
    void updateTaskbarAutoHide();
    // Display numbers of the screens that show a visible flyout or menu (not the settings window).
    std::set<std::uint32_t> flyoutDisplayIds() const;

    // ---- flyouts ----

    FlyoutPresenter& flyouts() { return *flyouts_; }
    const FlyoutPresenter& flyouts() const { return *flyouts_; }

    // ---- requests of the web application about its panels ----
    // Rectangles from a page are in its web view's coordinates, origin at the top left; every frame
    // here is global (origin at the bottom left of the main screen).

    // Gives the kind's panel a new frame, animated; false without a panel.
    bool setFrame(WindowCase windowCase, const Rect& frame, const std::shared_ptr<WebView>& webView);
    // Zooms the kind's panel to fill its screen or back; false without a panel.
    bool toggleMaximize(WindowCase windowCase, const std::shared_ptr<WebView>& webView);
    // Starts moving the kind's panel with the pointer; false without a panel, without an event to
    // move it by, or when the panel cannot be moved that way.
    bool startWindowDrag(WindowCase windowCase, const std::shared_ptr<WebView>& webView);
    // Miniaturises the kind's panel, or brings it back to the front; false without a panel.
    bool setMinimized(WindowCase windowCase, bool minimized, const std::shared_ptr<WebView>& webView);

    // ---- events into the web application ----

    // Sends "window.close" for the kind to the web view of every taskbar panel.
    void notifyWindowClosed(WindowCase windowCase);
    // Turns pointer movement over a non-activating taskbar panel into "taskbar.pointer".
    void sendTaskbarPointerEvent(const Event& event, const PanelRef& panel);
    void pushPermissionStatuses(WebView& webView);
    // The panel's web view: its content view, or the first of the content view's direct subviews
    // that is one.
    static std::shared_ptr<WebView> firstWebView(const Panel& panel) { return qvt::firstWebView(panel); }

    // ---- native context menus ----

    ContextMenuPresenter& contextMenus() { return *contextMenus_; }
    const ContextMenuPresenter& contextMenus() const { return *contextMenus_; }

private:
    friend struct WindowCoordinatorProbe;

    explicit WindowCoordinator(Dependencies dependencies);
    void startObservingScreens();
    Result<void> openPanel(WindowCase windowCase, const std::shared_ptr<WebView>& requester);
    void bringPanelToFront(Panel& panel);

    const TaskbarSettings& taskbarSettings() const;
    void sendOwnEvent(WebView& webView, std::string type, JSONValue::Object payload);

    // ---- collaborators ----
    std::shared_ptr<WebUIBridge> bridge_;
    SettingsStore& settingsStore_;
    Logger logger_;
    Runtime& runtime_;
    Screens& screens_;
    Panels& panels_;
    PermissionStatuses permissionStatuses_;

    // ---- taskbar state ----
    // Monotonic seconds of the last "taskbar.pointer" move; none sent yet.
    double taskbarNativePointerLastSentAt_ = -std::numeric_limits<double>::infinity();
    // Made before the taskbar panels and the flyouts, which make their panels with it.
    std::shared_ptr<PanelFactory> factory_;
    std::unique_ptr<TaskbarPanels> taskbar_;

    // ---- panels shown on demand ----
    std::shared_ptr<ContextMenuPresenter> contextMenus_;
    // Holds the taskbar panels and the menus, so it is declared after them and goes first.
    std::shared_ptr<FlyoutPresenter> flyouts_;

    ScopedScreenObserver screenObserver_;
};

}  // namespace qvt
