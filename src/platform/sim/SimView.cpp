/*
 * Keeps a tree of views in which a parent owns its subviews and a child points back weakly. Size
 * changes run down the tree through setFrame and resizeSubviews, window changes through
 * moveToWindow, and hit tests descend from the front. Frames are drawn by a task that schedules
 * its own successor.
 */
#include "platform/sim/SimView.h"

#include <algorithm>

#include "platform/Autoresizing.h"
#include "platform/Check.h"

namespace qvt::sim {

void SimView::setFrame(const Rect& frame) {
    Size oldSize = frame_.size;
    frame_ = frame;
    // A mere move leaves the subviews' frames valid, as they are relative to this view, so only a
    // new size lays out.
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
    // The parent's list may hold the last reference, so this one keeps the view alive until the
    // method ends.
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
    // A frame at (10, 20) turns the point (15, 30) into (5, 10) for the subviews.
    Point local{p.x - frame_.minX(), p.y - frame_.minY()};
    // Later subviews lie in front, so they are asked first.
    for (auto it = subviews_.rbegin(); it != subviews_.rend(); ++it) {
        if (auto hit = (*it)->hitTest(local)) return hit;
    }
    return shared_from_this();
}

void SimView::requestFrames(std::function<bool(double seconds)> onFrame) {
    if (!frameClock_) return View::requestFrames(std::move(onFrame));
    onFrame_ = std::move(onFrame);
    ++frameRequests_;
    if (onFrame_) scheduleFrame();
}

void SimView::scheduleFrame() {
    constexpr double kFrameInterval = 1.0 / 60;
    nextFrame_ = frameClock_->mainQueue().asyncAfter(kFrameInterval, [this] {
        if (!onFrame_) return;
        // The callback may ask for frames again, replacing itself, while it runs.
        auto onFrame = onFrame_;
        const std::uint64_t request = frameRequests_;
        bool wantsMore = onFrame(frameClock_->monotonicNow());
        // A changed count means the callback made a new request, which has already scheduled its
        // own frame.
        if (request != frameRequests_) return;
        if (!wantsMore) {
            onFrame_ = nullptr;
            return;
        }
        scheduleFrame();
    });
}

}  // namespace qvt::sim
