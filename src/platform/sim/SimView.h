// SimView: a view of the simulated Mac. It keeps every property it is given, lays its subviews out
// by their autoresizing masks, and answers hit tests as the platform does. Made by the simulated
// panels, it draws 60 frames a second on the simulated clock for whoever asks for frames.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Panels.h"
#include "platform/Runtime.h"

namespace qvt::sim {

class SimView final : public View, public std::enable_shared_from_this<SimView> {
public:
    explicit SimView(const Rect& frame, std::shared_ptr<RuntimeObject> backingLayer = nullptr,
                     std::optional<VisualEffect> effect = std::nullopt,
                     std::shared_ptr<WebView> webView = nullptr)
        : frame_(frame),
          backingLayer_(std::move(backingLayer)),
          effect_(effect),
          webView_(std::move(webView)) {}

    Rect frame() const override { return frame_; }
    void setFrame(const Rect& frame) override;
    unsigned autoresizingMask() const override { return autoresizingMask_; }
    void setAutoresizingMask(unsigned mask) override { autoresizingMask_ = mask; }
    void addSubview(const std::shared_ptr<View>& view) override;
    void removeFromSuperview() override;
    std::vector<std::shared_ptr<View>> subviews() const override;
    std::shared_ptr<View> superview() const override { return superview_.lock(); }
    bool isHidden() const override { return hidden_; }
    void setHidden(bool hidden) override { hidden_ = hidden; }
    std::string identifier() const override { return identifier_; }
    void setIdentifier(std::string identifier) override { identifier_ = std::move(identifier); }
    LayerStyle layerStyle() const override { return layer_; }
    void setLayerStyle(const LayerStyle& style) override { layer_ = style; }
    std::shared_ptr<RuntimeObject> backingLayer() const override { return backingLayer_; }
    bool isClickThrough() const override { return clickThrough_; }
    void setClickThrough(bool clickThrough) override { clickThrough_ = clickThrough; }
    std::shared_ptr<Panel> window() const override { return window_.lock(); }
    void setOnLayout(Task onLayout) override { onLayout_ = std::move(onLayout); }
    void setOnMovedToWindow(Task onMoved) override { onMoved_ = std::move(onMoved); }
    std::shared_ptr<WebView> webView() const override { return webView_; }
    std::optional<VisualEffect> visualEffect() const override { return effect_; }
    void requestFrames(std::function<bool(double seconds)> onFrame) override;

    // ---- for the simulated Mac ----
    // Puts this tree into a panel (or none), telling each view that moved.
    void moveToWindow(const std::weak_ptr<Panel>& window);
    // The deepest visible view under a point given in the superview's coordinates, as the
    // platform's hit test finds it; nothing when the point is outside or only click-through
    // views cover it.
    std::shared_ptr<View> hitTest(Point pointInSuperview);
    int layoutCount() const { return layoutCount_; }
    // The clock whose main queue draws the frames; without one, frames are asked for in vain and
    // the request is answered at once with +infinity, as View does.
    void setFrameClock(Runtime* runtime) { frameClock_ = runtime; }
    bool isRequestingFrames() const { return onFrame_ != nullptr; }

private:
    void resizeSubviews(Size oldSize);
    void scheduleFrame();

    Rect frame_;
    unsigned autoresizingMask_ = Autoresizing::none;
    std::vector<std::shared_ptr<SimView>> subviews_;
    std::weak_ptr<SimView> superview_;
    std::weak_ptr<Panel> window_;
    bool hidden_ = false;
    std::string identifier_;
    bool clickThrough_ = false;
    LayerStyle layer_;
    std::shared_ptr<RuntimeObject> backingLayer_;
    std::optional<VisualEffect> effect_;
    std::shared_ptr<WebView> webView_;
    Task onLayout_;
    Task onMoved_;
    int layoutCount_ = 0;
    Runtime* frameClock_ = nullptr;
    std::function<bool(double)> onFrame_;
    std::uint64_t frameRequests_ = 0;
    ScopedTask nextFrame_;
};

}  // namespace qvt::sim
