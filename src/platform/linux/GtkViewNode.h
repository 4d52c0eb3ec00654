// GtkViewNode: a view of the Panels port as a GTK 3 widget.
//
// Translation: a plain or visual-effect view is a GtkFixed that paints its layer (background
// colour, picture, rounded corners and clipping) before its children; its subviews are children
// placed at their frames, flipped from the view's bottom-left origin to GTK's top-left one. A web
// view's view is the web engine's own widget. Frames and autoresizing are computed here, in points,
// when the system sets a frame, and handed to GTK as positions and size requests; GTK never lays
// these views out by itself. The views take no input of their own (they have no input window), so
// clicks reach the web view above them or the panel, which is what click-through asks for.
// GTK cannot blur what lies behind a window, so a visual-effect view paints a translucent dark
// wash in place of the HUD material. Frames asked for are the widget's frame clock's ticks, with the
// clock's frame time; a widget that is not shown ticks only once it is.
//
// Thread affinity: the GTK main thread.
#pragma once

#include <gtk/gtk.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Panels.h"

namespace qvt::host {

class GtkViewNode final : public View, public std::enable_shared_from_this<GtkViewNode> {
public:
    // A plain or visual-effect view.
    GtkViewNode(const Rect& frame, std::shared_ptr<RuntimeObject> backingLayer,
                std::optional<VisualEffect> effect);
    // The view of a web view, showing `widget` (the engine's widget, referenced while the node lives).
    GtkViewNode(std::shared_ptr<WebView> webView, GtkWidget* widget);
    ~GtkViewNode() override;
    GtkViewNode(const GtkViewNode&) = delete;
    GtkViewNode& operator=(const GtkViewNode&) = delete;

    Rect frame() const override { return frame_; }
    void setFrame(const Rect& frame) override;
    unsigned autoresizingMask() const override { return autoresizingMask_; }
    void setAutoresizingMask(unsigned mask) override { autoresizingMask_ = mask; }
    void addSubview(const std::shared_ptr<View>& view) override;
    void removeFromSuperview() override;
    std::vector<std::shared_ptr<View>> subviews() const override {
        return {subviews_.begin(), subviews_.end()};
    }
    std::shared_ptr<View> superview() const override { return superview_.lock(); }
    bool isHidden() const override { return hidden_; }
    void setHidden(bool hidden) override;
    std::string identifier() const override { return identifier_; }
    void setIdentifier(std::string identifier) override;
    LayerStyle layerStyle() const override { return layer_; }
    void setLayerStyle(const LayerStyle& style) override;
    std::shared_ptr<RuntimeObject> backingLayer() const override { return backingLayer_; }
    bool isClickThrough() const override { return clickThrough_; }
    void setClickThrough(bool clickThrough) override { clickThrough_ = clickThrough; }
    std::shared_ptr<Panel> window() const override { return window_.lock(); }
    void setOnLayout(Task onLayout) override { onLayout_ = std::move(onLayout); }
    void setOnMovedToWindow(Task onMoved) override { onMoved_ = std::move(onMoved); }
    std::shared_ptr<WebView> webView() const override { return webView_; }
    std::optional<VisualEffect> visualEffect() const override { return effect_; }
    void setDrawing(std::shared_ptr<const Drawing> drawing) override;
    void requestFrames(std::function<bool(double seconds)> onFrame) override;

    // ---- for the host's panels ----
    GtkWidget* widget() const { return widget_; }
    void moveToWindow(const std::weak_ptr<Panel>& window);

private:
    static gboolean onDraw(GtkWidget* widget, cairo_t* cr, gpointer self);
    static gboolean onTick(GtkWidget* widget, GdkFrameClock* clock, gpointer self);
    void stopFrames();
    void paint(cairo_t* cr) const;
    void applyGeometry();
    void placeChild(const GtkViewNode& child) const;

    GtkWidget* widget_;
    gulong drawHandler_ = 0;
    Rect frame_;
    unsigned autoresizingMask_ = Autoresizing::none;
    std::vector<std::shared_ptr<GtkViewNode>> subviews_;
    std::weak_ptr<GtkViewNode> superview_;
    std::weak_ptr<Panel> window_;
    bool hidden_ = false;
    bool clickThrough_ = false;
    std::string identifier_;
    LayerStyle layer_;
    std::shared_ptr<RuntimeObject> backingLayer_;
    std::optional<VisualEffect> effect_;
    std::shared_ptr<WebView> webView_;
    Task onLayout_;
    Task onMoved_;
    std::function<bool(double)> onFrame_;
    guint tickCallback_ = 0;
    std::uint64_t frameRequests_ = 0;
};

}  // namespace qvt::host
