// MenuHostingView: shows a native menu's view model in a panel: it draws the model into a view of
// its own, hands it the pointer events the panel receives and, while the menu is open, the modifier
// keys (read every 0.05 s, so holding Option swaps a row to its alternate within that time), and
// steps the menu's transitions with the frames its view draws.
//
//   auto host = MenuHostingView::create(panels, runtime, panel, ColorScheme::light);
//   host->setRootView(std::make_shared<TaskbarContextMenuView>(entries, onClose, flags));
//   host->startFollowingModifiers();   // when shown
//   host->stopFollowingModifiers();    // when closed
//
// The host becomes the panel's only event observer. Thread affinity: main queue only.
#pragma once

#include <memory>

#include "panels/menus/MenuContent.h"
#include "platform/Panels.h"
#include "platform/Runtime.h"

namespace qvt {

class MenuHostingView : public std::enable_shared_from_this<MenuHostingView> {
public:
    static constexpr double kModifierPollInterval = 0.05;

    static std::shared_ptr<MenuHostingView> create(Panels& panels, Runtime& runtime,
                                                   const std::shared_ptr<Panel>& panel, ColorScheme scheme);

    const std::shared_ptr<View>& view() const { return view_; }
    const std::shared_ptr<MenuContent>& rootView() const { return root_; }
    // Replaces the menu shown and draws it.
    void setRootView(std::shared_ptr<MenuContent> root);
    void startFollowingModifiers();
    void stopFollowingModifiers();
    bool isFollowingModifiers() const { return modifierTimer_ != nullptr; }

private:
    MenuHostingView(Panels& panels, Runtime& runtime, ColorScheme scheme);
    void handle(const Event& event);
    void redraw();
    // Steps the menu's transitions a frame at a time while any runs.
    void followTransitions();

    Panels& panels_;
    Runtime& runtime_;
    ColorScheme scheme_;
    std::shared_ptr<View> view_;
    std::weak_ptr<Panel> panel_;
    std::shared_ptr<MenuContent> root_;
    std::unique_ptr<RepeatingTimer> modifierTimer_;
    bool isFollowingTransitions_ = false;
};

}  // namespace qvt
