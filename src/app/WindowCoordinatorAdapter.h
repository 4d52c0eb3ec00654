// WindowCoordinatorAdapter: the window coordinator as the application controller uses it.
//
//   auto coordinator = WindowCoordinator::create({...});
//   auto forController = std::make_shared<WindowCoordinatorAdapter>(coordinator, platform.panels,
//   platform.log);
//
// Translates the controller's few panel operations into the coordinator's, and keeps the
// coordinator alive as long as the controller holds it. Thread affinity: main queue only.
#pragma once

#include <memory>

#include "app/AppWindowCoordinator.h"
#include "panels/WindowCoordinator.h"
#include "platform/Log.h"
#include "platform/Panels.h"

namespace qvt {

// Operations that the coordinator or one of its parts (flyouts, taskbar, context menus) already
// offers are forwarded inline; those that look up a panel and act on it are defined out of line.
// The adapter holds no window state of its own, so calls made through it and calls made straight
// to the coordinator see the same panels.
class WindowCoordinatorAdapter final : public AppWindowCoordinator {
public:
    // The coordinator must not be null, since the methods use it without a check. The panels and
    // the log are held by reference and must outlive the adapter.
    WindowCoordinatorAdapter(std::shared_ptr<WindowCoordinator> coordinator, Panels& panels, LogSink& log)
        : coordinator_(std::move(coordinator)), panels_(panels), logger_(log, "WindowCoordinator") {}

    void open(WindowCase kind, const std::shared_ptr<WebView>& requester) override;
    // Same as `focus` with a null requester, for callers that have no page to name.
    bool bringToFront(WindowCase kind) override;
    void relayoutWindows() override { coordinator_->relayoutWindows(); }
    void updateTaskbarAutoHide() override { coordinator_->updateTaskbarAutoHide(); }
    AppWindowsTarget appWindowsTarget() const override;
    void close(WindowCase kind) override { coordinator_->close(kind); }
    PanelStatus status(WindowCase kind) const override;
    bool focus(WindowCase kind, const std::shared_ptr<WebView>& requester) override;
    bool setFrame(WindowCase kind, const Rect& frame, const std::shared_ptr<WebView>& requester) override;
    bool startDrag(WindowCase kind, const std::shared_ptr<WebView>& requester) override {
        return coordinator_->startWindowDrag(kind, requester);
    }
    bool setMinimized(WindowCase kind, bool minimized, const std::shared_ptr<WebView>& requester) override {
        return coordinator_->setMinimized(kind, minimized, requester);
    }
    bool toggleMaximize(WindowCase kind, const std::shared_ptr<WebView>& requester) override;
    // The result is the frame that the flyouts worked out from the anchor, not the anchor itself.
    // An empty size is passed on as it is.
    std::optional<Rect> setAnchor(WindowCase kind, const Rect& anchor, std::optional<Size> size,
                                  const std::shared_ptr<WebView>& requester) override {
        return coordinator_->flyouts().updateAnchor(kind, anchor, size, requester);
    }
    double setTaskbarOverflowHeight(const std::shared_ptr<WebView>& requester, double height) override {
        return coordinator_->flyouts().setTaskbarOverflowHeight(requester, height);
    }
    void updateCenterOverflowIds(const std::vector<std::string>& ids,
                                 const std::shared_ptr<WebView>& requester) override {
        coordinator_->flyouts().updateCenterOverflowIds(ids, requester);
    }
    std::vector<std::string> centerOverflowIds(const std::shared_ptr<WebView>& requester) const override {
        return coordinator_->flyouts().centerOverflowIds(requester);
    }
    // The target is taken by value so that both of its parts can be moved on; `appWindowsTarget`
    // reads the same pair back from the flyouts.
    void setAppWindowsTarget(AppWindowsTarget target) override {
        coordinator_->flyouts().setTaskbarAppWindowsTarget(std::move(target.bundleId), std::move(target.windowIds));
    }
    std::optional<std::uint32_t> displayIdOfWebView(const WebView& webView) const override;
    double taskbarReservedHeight(const Screen& screen) const override {
        return coordinator_->taskbar().taskbarReservedHeight(screen);
    }
    bool showTaskbarContextMenu(const std::shared_ptr<WebView>& requester,
                                std::vector<TaskbarContextMenuEntry> entries, const Rect& anchor) override {
        return coordinator_->contextMenus().showTaskbarContextMenu(requester, std::move(entries), anchor);
    }
    void prepareTaskbarContextMenu(std::vector<TaskbarContextMenuEntry> entries) override {
        coordinator_->contextMenus().prepareTaskbarContextMenu(std::move(entries));
    }
    // The braces build the coordinator's single request value by position: name, actions, anchor,
    // size. A change in the order of its fields has to be followed here.
    bool showTrayContextMenu(const std::shared_ptr<WebView>& requester, const std::string& appName,
                             TrayContextMenuActions actions, const Rect& anchor, Size size) override {
        return coordinator_->contextMenus().showTrayContextMenu(requester, {appName, std::move(actions), anchor, size});
    }

    // A reference to the adapter's own pointer: copy it to keep the coordinator beyond the
    // adapter's life.
    const std::shared_ptr<WindowCoordinator>& coordinator() const { return coordinator_; }

private:
    // Shared ownership: the coordinator cannot go away while the adapter exists.
    std::shared_ptr<WindowCoordinator> coordinator_;
    Panels& panels_;
    Logger logger_;
};

}  // namespace qvt
