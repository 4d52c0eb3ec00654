#include "platform/sim/SimView.h"

#include <algorithm>

#include "platform/Check.h"

namespace qvt::sim {

namespace {

// Shares a change of the superview's length among the flexible parts of one axis (the margin
// before, the length, the margin after) in proportion to their current sizes, as the platform
// does; when all flexible parts are zero the change is shared equally.
void resizeAxis(double& origin, double& length, double oldSuper, double newSuper, bool minFlexible,
                bool lengthFlexible, bool maxFlexible) {
    double delta = newSuper - oldSuper;
    if (delta == 0) return;
    double before = origin;
    double after = oldSuper - origin - length;
    double total = (minFlexible ? before : 0) + (lengthFlexible ? length : 0) + (maxFlexible ? after : 0);
    int count = int(minFlexible) + int(lengthFlexible) + int(maxFlexible);
    if (count == 0) return;
    auto share = [&](bool flexible, double size) {
        if (!flexible) return 0.0;
        return total > 0 ? delta * size / total : delta / count;
    };
    origin += share(minFlexible, before);
    length = std::max(0.0, length + share(lengthFlexible, length));
}

}  // namespace

void SimView::setFrame(const Rect& frame) {
    Size oldSize = frame_.size;
    frame_ = frame;
    if (oldSize != frame.size) {
        resizeSubviews(oldSize);
        ++layoutCount_;
        if (onLayout_) onLayout_();
    }
}

void SimView::resizeSubviews(Size oldSize) {
    for (auto& sub : subviews_) {
        Rect f = sub->frame_;
        unsigned m = sub->autoresizingMask_;
        resizeAxis(f.origin.x, f.size.width, oldSize.width, frame_.width(), m & Autoresizing::minXMargin,
                   m & Autoresizing::widthSizable, m & Autoresizing::maxXMargin);
        resizeAxis(f.origin.y, f.size.height, oldSize.height, frame_.height(), m & Autoresizing::minYMargin,
                   m & Autoresizing::heightSizable, m & Autoresizing::maxYMargin);
        sub->setFrame(f);
    }
}

void SimView::addSubview(const std::shared_ptr<View>& view) {
    auto sim = std::dynamic_pointer_cast<SimView>(view);
    QVT_CHECK(sim != nullptr);
    QVT_CHECK(sim.get() != this);
    sim->removeFromSuperview();
    sim->superview_ = weak_from_this();
    subviews_.push_back(sim);
    sim->moveToWindow(window_);
}

void SimView::removeFromSuperview() {
    auto parent = superview_.lock();
    if (!parent) return;
    auto self = shared_from_this();
    std::erase(parent->subviews_, self);
    superview_.reset();
    moveToWindow({});
}

std::vector<std::shared_ptr<View>> SimView::subviews() const {
    return {subviews_.begin(), subviews_.end()};
}

void SimView::moveToWindow(const std::weak_ptr<Panel>& window) {
    bool changed = window_.lock() != window.lock();
    window_ = window;
    for (auto& sub : subviews_) sub->moveToWindow(window);
    if (changed && onMoved_) onMoved_();
}

std::shared_ptr<View> SimView::hitTest(Point p) {
    if (hidden_ || clickThrough_ || !frame_.contains(p)) return nullptr;
    Point local{p.x - frame_.minX(), p.y - frame_.minY()};
    for (auto it = subviews_.rbegin(); it != subviews_.rend(); ++it) {
        if (auto hit = (*it)->hitTest(local)) return hit;
    }
    return shared_from_this();
}

}  // namespace qvt::sim
