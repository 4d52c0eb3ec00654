/*
 * Feeds pointer events, modifier flags and frame times into a menu model and hands the view a new
 * drawing when the model reports a change. The panel's observer, the frame callback and the timer
 * hold the host weakly, so none of them keeps it alive. The host holds its panel weakly too, and
 * drops events once the panel or the root is gone.
 */
#include "panels/menus/MenuHostingView.h"

namespace qvt {

MenuHostingView::MenuHostingView(Panels& panels, Runtime& runtime, ColorScheme scheme)
    : panels_(panels), runtime_(runtime), scheme_(scheme) {}

std::shared_ptr<MenuHostingView> MenuHostingView::create(Panels& panels, Runtime& runtime,
                                                         const std::shared_ptr<Panel>& panel,
                                                         ColorScheme scheme) {
    // The constructor is private, so std::make_shared cannot reach it. The shared pointer must
    // exist before weak_from_this is called below, or the observer would get an empty pointer.
    std::shared_ptr<MenuHostingView> host(new MenuHostingView(panels, runtime, scheme));
    Size size = panel->frame().size;
    host->view_ = panels.makeView({{0, 0}, size});
    host->view_->setAutoresizingMask(Autoresizing::widthSizable | Autoresizing::heightSizable);
    host->view_->setIdentifier("MenuHostingView");
    host->panel_ = panel;
    panel->setContentView(host->view_);
    panel->setEventObserver([weak = host->weak_from_this()](const Event& event) {
        if (auto self = weak.lock()) self->handle(event);
    });
    return host;
}

void MenuHostingView::setRootView(std::shared_ptr<MenuContent> root) {
    root_ = std::move(root);
    redraw();
    followTransitions();
}

void MenuHostingView::followTransitions() {
    // The flag keeps a single chain of frame callbacks going; a second one would step the same
    // model twice per frame.
    if (isFollowingTransitions_ || !root_ || !root_->hasRunningTransitions()) return;
    isFollowingTransitions_ = true;
    view_->requestFrames([weak = weak_from_this()](double seconds) {
        auto self = weak.lock();
        if (!self) return false;
        // Held for the call, as the root may be replaced meanwhile.
        auto root = self->root_;
        // Step and redraw before asking what still runs: the step that ends a transition also
        // changes the picture, and that last change must be drawn.
        if (root && root->advanceTransitions(seconds)) self->redraw();
        const bool running = root && root->hasRunningTransitions();
        if (!running) self->isFollowingTransitions_ = false;
        return running;
    });
}

void MenuHostingView::redraw() {
    if (!root_) return view_->setDrawing(nullptr);
    view_->setDrawing(std::make_shared<const Drawing>(root_->render(scheme_)));
}

void MenuHostingView::startFollowingModifiers() {
    // Read at once, so a key already held when the menu opens counts before the first timer tick.
    if (root_ && root_->setModifierFlags(panels_.currentModifierFlags())) redraw();
    if (modifierTimer_) return;
    modifierTimer_ =
        runtime_.scheduleRepeating(runtime_.mainQueue(), kModifierPollInterval, 0, [weak = weak_from_this()] {
            auto self = weak.lock();
            if (!self || !self->root_) return;
            auto flags = self->panels_.currentModifierFlags();
            if (self->root_->setModifierFlags(flags)) self->redraw();
        });
}

void MenuHostingView::stopFollowingModifiers() {
    modifierTimer_.reset();
}

void MenuHostingView::handle(const Event& event) {
    auto panel = panel_.lock();
    // Held for the call: a click may run an action that replaces the menu.
    auto root = root_;
    if (!panel || !root) return;
    // The event's y grows upwards from the panel's bottom, the menu's downwards from its top: in a
    // panel 209 high, y 200 becomes 9.
    Point point{event.locationInWindow.x, panel->frame().height() - event.locationInWindow.y};
    bool changed = false;
    switch (event.type) {
        case EventType::mouseMoved:
        case EventType::mouseEntered:
        case EventType::leftMouseDragged: changed = root->pointerMoved(point); break;
        case EventType::mouseExited: changed = root->pointerExited(); break;
        case EventType::leftMouseDown: changed = root->pointerPressed(point); break;
        case EventType::leftMouseUp: changed = root->pointerReleased(point); break;
        case EventType::flagsChanged: changed = root->setModifierFlags(event.modifierFlags); break;
        default: break;
    }
    // If an action replaced the root, setRootView has already drawn the new one, and the old
    // model's answer no longer matters.
    if (changed && root == root_) {
        redraw();
        followTransitions();
    }
}

}  // namespace qvt
