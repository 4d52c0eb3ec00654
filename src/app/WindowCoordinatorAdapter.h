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

class WindowCoordinatorAdapter final : public AppWindowCoordinator {
public:
    WindowCoordinatorAdapter(std::shared_ptr<WindowCoordinator> coordinator, Panels& panels, LogSink& log)
        : coordinator_(std::move(coordinator)), panels_(panels), logger_(log, "WindowCoordinator") {}

    void open(WindowCase kind, const std::shared_ptr<WebView>& requester) override;
    bool bringToFront(WindowCase kind) override;
    void relayoutWindows() override { coordinator_->relayoutWindows(); }
    void updateTaskbarAutoHide() override { coordinator_->updateTaskbarAutoHide(); }
    AppWindowsTarget appWindowsTarget() const override;
    std::optional<std::uint32_t> displayIdOfWebView(const WebView& webView) const override;

    const std::shared_ptr<WindowCoordinator>& coordinator() const { return coordinator_; }

private:
    std::shared_ptr<WindowCoordinator> coordinator_;
    Panels& panels_;
    Logger logger_;
};

}  // namespace qvt
