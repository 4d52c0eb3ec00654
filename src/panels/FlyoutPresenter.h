// FlyoutPresenter: the flyouts, one panel per open kind (every `WindowCase` but the taskbar): making
// or taking the panel, placing it on its screen or its button, bringing it forward, and its
// dismissal by clicks outside it, losing key status and, for the app-window popup, the pointer
// leaving it; also the page's requests about the taskbar's two popups. Each kind has one slot
// (FlyoutSlots) with its panel while it is open, its anchors, the monitors and observer installed
// for it and close work still to run.
//
//   auto flyouts = FlyoutPresenter::create({.runtime = runtime, .panels = panels, ...});
//   flyouts->showFlyout(WindowCase::search, nullptr);
//   flyouts->close(WindowCase::search);
//
// Every closure handed to a timer, monitor, observer or page holds the presenter weakly; destroying
// it removes every monitor, observer and pending close; its panels go with it without being
// ordered out.
//
// Thread affinity: main queue only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/bridge/WebUIBridge.h"
#include "foundation/settings/SettingsStore.h"
#include "foundation/windows/WindowCase.h"
#include "panels/ContextMenuPresenter.h"
#include "panels/FlyoutSlots.h"
#include "panels/PanelFactory.h"
#include "panels/TaskbarPanels.h"
#include "platform/Log.h"
#include "platform/Panels.h"
#include "platform/Result.h"
#include "platform/Runtime.h"
#include "platform/Screens.h"

namespace qvt {

class FlyoutPresenter : public std::enable_shared_from_this<FlyoutPresenter> {
public:
    using WebViewReady = std::function<void(WindowCase, const std::shared_ptr<WebView>&)>;

    struct Dependencies {
        std::shared_ptr<WebUIBridge> bridge;
        SettingsStore& settingsStore;
        Runtime& runtime;
        LogSink& log;
        Screens& screens;
        Panels& panels;
        std::shared_ptr<PanelFactory> factory;
        // The taskbar's panels; they outlive the presenter.
        TaskbarPanels& taskbar;
        std::shared_ptr<ContextMenuPresenter> contextMenus;
        // Sends "window.close" for the kind to every taskbar page.
        std::function<void(WindowCase)> notifyWindowClosed;
        // Sends the permission statuses into a page that has just loaded.
        std::function<void(WebView&)> pushPermissionStatuses;
        // Called when a flyout's web view has finished its first load, or a panel made ahead opens.
        WebViewReady onWebViewReady;
        // Called with a panel made ahead and its page before the panel is placed and ordered in.
        WebViewReady onPreparedFlyoutWillShow;
    };

    // The error code of showFlyout() without a display.
    static constexpr std::string_view kNoDisplay = "no_display";

    static std::shared_ptr<FlyoutPresenter> create(Dependencies dependencies);
    FlyoutPresenter(const FlyoutPresenter&) = delete;
    FlyoutPresenter& operator=(const FlyoutPresenter&) = delete;

    // Shows the kind's panel, made now or taken from the panels made ahead, placed and brought
    // forward with its dismissal armed; `requester` is the web view that asked (the settings window
    // prefers its screen).
    Result<void> showFlyout(WindowCase windowCase, const std::shared_ptr<WebView>& requester);
    // Closes the kind's flyout; one that is not open is left alone and nobody is told.
    void close(WindowCase windowCase);
    // Re-places every open flyout after a settings or screen change.
    void relayout();

    // Places the flyout's panel on top of the button at `anchor` (the page's rectangle), at `size`
    // or the kind's default size, and remembers the button for dismissal; the new frame, or nothing
    // when the page is in no window, the kind has no open panel, or the kind is the taskbar, whose
    // panels only follow their displays.
    std::optional<Rect> updateAnchor(WindowCase windowCase, const Rect& anchor, std::optional<Size> size,
                                     const std::shared_ptr<WebView>& webView);
    // The height the overflow popup's content needs on the display of the asking page, capped to the
    // room above the taskbar; 0 forgets the display's height. Applies it to the overflow popup when
    // that is open on the display and answers the height kept (0 when none could be).
    double setTaskbarOverflowHeight(const std::shared_ptr<WebView>& webView, double height);
    // The taskbar items that did not fit in the centre of the bar on the asking page's display.
    void updateCenterOverflowIds(std::vector<std::string> ids, const std::shared_ptr<WebView>& webView);
    std::vector<std::string> centerOverflowIds(const std::shared_ptr<WebView>& webView) const;
    // The application whose windows the app-window popup lists, and those windows' numbers (only
    // numbers above 0 are kept; no list instead of an empty one). Cleared when the popup closes.
    void setTaskbarAppWindowsTarget(std::optional<std::string> bundleId,
                                    std::optional<std::vector<std::int64_t>> windowIds);
    const std::optional<std::string>& taskbarAppWindowsTargetBundleId() const {
        return taskbarAppWindowsTargetBundleIdValue_;
    }
    const std::optional<std::vector<std::int64_t>>& taskbarAppWindowsTargetWindowIds() const {
        return taskbarAppWindowsTargetWindowIdsValue_;
    }

    // The kind's slot; nothing for the taskbar.
    const FlyoutSlot* find(WindowCase windowCase) const { return flyouts_.find(windowCase); }
    const FlyoutSlots& slots() const { return flyouts_; }

private:
    friend struct WindowCoordinatorProbe;

    explicit FlyoutPresenter(Dependencies dependencies);

    // Showing and placing.
    enum class Placing { onShow, onRelayout };
    void placeFlyout(WindowCase windowCase, const FlyoutSlot& slot, const std::shared_ptr<WebView>& requester,
                     Placing placing);
    void placeOnScreen(const PanelRef& panel, const std::optional<Screen>& screen,
                       Rect (*frameFor)(const Rect& screen, double reserved, Size size), Size size);
    void placeTaskbarAppWindows(const FlyoutSlot& slot);
    void placeTaskbarOverflow(const FlyoutSlot& slot);
    void applyTaskbarOverflowHeight(const PanelRef& panel);
    void placeAnchoredPopup(const FlyoutSlot& slot, WindowCase windowCase);
    void placeSecurityDialog(const PanelRef& panel);
    void placeSettings(const PanelRef& panel, const std::optional<Screen>& screen);
    void placeSettingsNear(const PanelRef& panel, const std::shared_ptr<WebView>& requester);
    void keepSettingsOnScreen(const PanelRef& panel);
    void bringForward(WindowCase windowCase, const PanelRef& panel);
    void armAfterShow(WindowCase windowCase, FlyoutSlot& slot, bool isNew);
    void attachWebViewNextTurn(WindowCase windowCase, const PanelRef& panel);
    void attachWebView(WindowCase windowCase, const PanelRef& panel);
    void attachedWebViewDidLoad(WindowCase windowCase,
                                const std::weak_ptr<TaskbarEventForwardingPanel>& panel,
                                const std::shared_ptr<WebView>& webView);
    void giveKeyboardToWebView(Panel& panel);
    void revealQuickSettings(const PanelRef& panel);
    void closeFlyout(WindowCase windowCase, FlyoutSlot& slot);
    void closeNotifications(FlyoutSlot& slot);
    void finishClosingNotifications();

    // The screens the flyouts are shown on.
    std::optional<Screen> startScreen() const;
    std::optional<Screen> appWindowsScreen() const;
    std::optional<Screen> flyoutScreen(const PanelRef& panel) const;
    std::optional<Screen> screenOfPanel(const PanelRef& panel) const;
    std::shared_ptr<Panel> hostPanel(const std::shared_ptr<WebView>& webView) const;

    // Dismissal.
    void installOutsideClickMonitors(WindowCase windowCase);
    void installOutsideClickMonitorsLater(WindowCase windowCase, std::optional<double> delay);
    bool isDismissalArmed(WindowCase windowCase, const FlyoutSlot& slot) const;
    void outsideClickInOwnWindow(WindowCase windowCase, const Event& event);
    void outsideClickElsewhere(WindowCase windowCase);
    void observeResignKey(WindowCase windowCase, FlyoutSlot& slot);
    void flyoutResignedKey(WindowCase windowCase);
    void watchTaskbarAppWindowsHover(FlyoutSlot& slot);
    void evaluateTaskbarAppWindowsHover(bool throttled);

    const TaskbarSettings& taskbarSettings() const;

    std::shared_ptr<WebUIBridge> bridge_;
    SettingsStore& settingsStore_;
    Logger logger_;
    Runtime& runtime_;
    Screens& screens_;
    Panels& panels_;
    std::shared_ptr<PanelFactory> factory_;
    TaskbarPanels* taskbar_;
    std::shared_ptr<ContextMenuPresenter> contextMenus_;
    std::function<void(WindowCase)> notifyWindowClosed_;
    std::function<void(WebView&)> pushPermissionStatuses_;
    WebViewReady onWebViewReady_;
    WebViewReady onPreparedFlyoutWillShow_;

    std::optional<std::string> taskbarAppWindowsTargetBundleIdValue_;
    std::optional<std::vector<std::int64_t>> taskbarAppWindowsTargetWindowIdsValue_;
    FlyoutSlots flyouts_;
};

}  // namespace qvt
