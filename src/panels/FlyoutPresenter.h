// FlyoutPresenter: the flyouts, one panel per open kind (every `WindowCase` but the taskbar): making
// or taking the panel, bringing it forward with its page and its dismissal armed, and closing it.
// Each kind has one slot (FlyoutSlots) with its panel while it is open, its anchors, the monitors
// and observer installed for it and close work still to run. It stands in front of the parts that
// own the rest: where a flyout stands (FlyoutPlacement), what dismisses it (FlyoutDismissal), the
// app-window popup following the pointer (TaskbarAppWindowsHover) and the taskbar pages' requests
// about their popups (TaskbarPopups).
//
//   auto flyouts = FlyoutPresenter::create({.runtime = runtime, .panels = panels, ...});
//   flyouts->showFlyout(WindowCase::search, nullptr);
//   flyouts->close(WindowCase::search);
//
// Every closure handed to a timer, monitor, observer or page holds the presenter or its part weakly;
// destroying it removes every monitor, observer and pending close; its panels go with it without
// being ordered out.
//
// Thread affinity: main queue only.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/bridge/WebUIBridge.h"
#include "foundation/settings/SettingsStore.h"
#include "foundation/windows/WindowCase.h"
#include "panels/ContextMenuPresenter.h"
#include "panels/FlyoutDismissal.h"
#include "panels/FlyoutPlacement.h"
#include "panels/FlyoutSlots.h"
#include "panels/PanelFactory.h"
#include "panels/TaskbarAppWindowsHover.h"
#include "panels/TaskbarPanels.h"
#include "panels/TaskbarPopups.h"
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
    // What the taskbar's pages tell about its overflow and app-window popups.
    TaskbarPopups& taskbarPopups() { return taskbarPopups_; }
    const TaskbarPopups& taskbarPopups() const { return taskbarPopups_; }

    // The kind's slot; nothing for the taskbar.
    const FlyoutSlot* find(WindowCase windowCase) const { return flyouts_.find(windowCase); }
    const FlyoutSlots& slots() const { return flyouts_; }

private:
    friend struct WindowCoordinatorProbe;

    explicit FlyoutPresenter(Dependencies dependencies);

    void armAfterShow(WindowCase windowCase, FlyoutSlot& slot, bool isNew);
    void bringForward(WindowCase windowCase, const PanelRef& panel);
    void attachWebViewNextTurn(WindowCase windowCase, const PanelRef& panel);
    void attachWebView(WindowCase windowCase, const PanelRef& panel);
    void attachedWebViewDidLoad(WindowCase windowCase,
                                const std::weak_ptr<TaskbarEventForwardingPanel>& panel,
                                const std::shared_ptr<WebView>& webView);
    void giveKeyboardToWebView(Panel& panel);
    void revealQuickSettings(const PanelRef& panel);
    void closeFlyout(WindowCase windowCase, FlyoutSlot& slot);
    void closeNotifications(FlyoutSlot& slot);
    // Puts a flyout that a taskbar page opens where that page's button anchored it last.
    void placeAtLastAnchor(WindowCase windowCase, const PanelRef& panel, const std::shared_ptr<WebView>& requester);
    void finishClosingNotifications();

    std::shared_ptr<WebUIBridge> bridge_;
    Logger logger_;
    Runtime& runtime_;
    Screens& screens_;
    Panels& panels_;
    TaskbarPanels& taskbar_;
    std::shared_ptr<PanelFactory> factory_;
    std::shared_ptr<ContextMenuPresenter> contextMenus_;
    std::function<void(WindowCase)> notifyWindowClosed_;
    std::function<void(WebView&)> pushPermissionStatuses_;
    WebViewReady onWebViewReady_;
    WebViewReady onPreparedFlyoutWillShow_;

    FlyoutSlots flyouts_;
    // Where the taskbar's buttons last anchored start, search and quick settings; forgotten when the
    // taskbars are laid out anew.
    std::map<WindowCase, Rect> lastAnchoredFrames_;
    // The parts work on the slots above, which outlive them.
    FlyoutPlacement placement_;
    TaskbarPopups taskbarPopups_;
    FlyoutDismissal dismissal_;
    TaskbarAppWindowsHover hover_;
};

}  // namespace qvt
