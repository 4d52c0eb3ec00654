#include "platform/sim/SimView.h"

#include <algorithm>

#include "platform/Autoresizing.h"
#include "platform/Check.h"

namespace qvt::sim {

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
        sub->setFrame(autoresizedFrame(sub->frame_, sub->autoresizingMask_, oldSize, frame_.size));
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
