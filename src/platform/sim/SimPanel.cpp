/*
 * Keeps one panel's state and tells its owner about changes that affect stacking or key status.
 * Ordering calls update the local flags first and then notify the SimPanels object, which holds
 * the stack and the key panel. The owner pointer becomes null once the owner is destroyed, so
 * calls through it are guarded and a surviving panel still works on its own state. Input arrives
 * through handle, which applies the click rules before the observer sees the event.
 */
#include "platform/sim/SimPanel.h"

#include "platform/Check.h"
#include "platform/sim/SimPanels.h"
#include "platform/sim/SimScreens.h"
#include "platform/sim/SimView.h"

namespace qvt::sim {

SimPanel::SimPanel(SimPanels& owner, const PanelSpec& spec, std::uint64_t windowNumber)
    : owner_(&owner), spec_(spec), windowNumber_(windowNumber), frame_(spec.contentRect) {
    // Only the style mask is carried over from the spec; handle later reads it from the
    // properties, so setProperties can change how clicks activate.
    properties_.styleMask = spec.styleMask;
}

SimPanel::~SimPanel() {
    if (owner_) owner_->panelDestroyed(*this);
}

void SimPanel::setProperties(const PanelProperties& properties) {
    properties_ = properties;
}

void SimPanel::setFrame(const Rect& frame, bool /*display*/) {
    frame_ = frame;
    // Counted even when the frame is unchanged, because a running animation takes a new count as a
    // sign that someone else set the frame.
    ++frameSetCount_;
    history_.push_back("setFrame");
    if (contentView_) contentView_->setFrame({{0, 0}, frame.size});
}

void SimPanel::orderFrontRegardless() {
    history_.push_back("orderFrontRegardless");
    visible_ = true;
    drawnWhileOut_ = false;
    if (owner_) owner_->panelOrderedFront(*this);
}

void SimPanel::makeKeyAndOrderFront() {
    history_.push_back("makeKeyAndOrderFront");
    visible_ = true;
    drawnWhileOut_ = false;
    if (!owner_) return;
    owner_->panelOrderedFront(*this);
    // Asked after ordering front, and only for panels that can become key; others just come to the
    // front.
    if (spec_.canBecomeKey) owner_->panelWantsKey(*this);
}

void SimPanel::orderOut() {
    history_.push_back("orderOut");
    visible_ = false;
    drawnWhileOut_ = false;
    if (owner_) owner_->panelOrderedOut(*this);
}

void SimPanel::keepDrawnWhileOut() {
    history_.push_back("keepDrawnWhileOut");
    // Has no effect on a visible panel, though the call is still recorded. Showing the panel or
    // ordering it out clears the flag again.
    if (!visible_) drawnWhileOut_ = true;
}

bool SimPanel::performWindowDrag(const Event& event) {
    if (!supportsDrag_) return false;
    dragEvents_.push_back(event);
    return true;
}

// A miniaturised panel is off the screen, as an ordered-out one is, until it is brought back.
void SimPanel::miniaturize() {
    history_.push_back("miniaturize");
    if (miniaturized_) return;
    miniaturized_ = true;
    visible_ = false;
    // The owner also takes key status away here, and deminiaturize does not ask for it back.
    if (owner_) owner_->panelOrderedOut(*this);
}

void SimPanel::deminiaturize() {
    history_.push_back("deminiaturize");
    if (!miniaturized_) return;
    miniaturized_ = false;
    visible_ = true;
    if (owner_) owner_->panelOrderedFront(*this);
}

void SimPanel::zoom() {
    history_.push_back("zoom");
    if (zoomedFrom_) {
        Rect back = *zoomedFrom_;
        zoomedFrom_.reset();
        setFrame(back, true);
        return;
    }
    auto on = screen();
    if (!on) return;
    // Saved before setFrame overwrites frame_. Its presence marks the panel as zoomed, so the next
    // zoom restores this frame.
    zoomedFrom_ = frame_;
    setFrame(on->visibleFrame, true);
}

bool SimPanel::isKeyWindow() const {
    return owner_ && owner_->isKey(*this);
}

bool SimPanel::makeFirstResponder(const std::shared_ptr<View>& view) {
    // The view must already be in this panel. A refused call leaves the previous responder in
    // place.
    if (!view || view->window().get() != this) return false;
    firstResponder_ = view;
    return true;
}

std::shared_ptr<View> SimPanel::contentView() const {
    return contentView_;
}

void SimPanel::setContentView(const std::shared_ptr<View>& view) {
    if (contentView_) contentView_->moveToWindow({});
    contentView_ = std::dynamic_pointer_cast<SimView>(view);
    // A view that is not a SimView fails this check; a null view is allowed and just clears the
    // content.
    QVT_CHECK(!view || contentView_);
    if (!contentView_) return;
    contentView_->removeFromSuperview();
    contentView_->setFrame({{0, 0}, frame_.size});
    // Needs the panel to be owned by a shared_ptr, otherwise the view would get an empty window
    // reference.
    contentView_->moveToWindow(weak_from_this());
}

std::optional<Screen> SimPanel::screen() const {
    if (!owner_) return std::nullopt;
    return screenOverlappingMost(owner_->screens().screens(), frame_);
}

double SimPanel::backingScaleFactor() const {
    // Falls back from the panel's own screen to the main screen, and to 1 when there is neither.
    if (auto s = screen()) return s->backingScaleFactor;
    if (owner_) {
        if (auto main = owner_->screens().mainScreen()) return main->backingScaleFactor;
    }
    return 1;
}

void SimPanel::handle(const Event& event) {
    bool isMouseDown = event.type == EventType::leftMouseDown || event.type == EventType::rightMouseDown ||
                       event.type == EventType::otherMouseDown;
    if (isMouseDown && owner_) {
        // A nonactivating panel leaves the application's active state alone but may still become
        // key below.
        if (!(properties_.styleMask & StyleMask::nonactivatingPanel))
            owner_->activateIgnoringOtherApps(false);
        if (spec_.canBecomeKey) owner_->panelWantsKey(*this);
    }
    if (observer_) {
        // Called through a copy, so an observer that replaces itself through setEventObserver does
        // not destroy the function being run.
        auto observer = observer_;
        observer(event);
    }
}

std::shared_ptr<View> SimPanel::hitTest(Point pointInWindow) const {
    if (!contentView_) return nullptr;
    return contentView_->hitTest(pointInWindow);
}

}  // namespace qvt::sim
