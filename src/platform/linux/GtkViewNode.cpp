/*
 * Keeps a tree of view nodes in step with GTK's own container tree, holding frames in bottom-left
 * points. A new frame resizes the widget, lets the parent place it, then autoresizes the subviews
 * down the tree before the layout callback runs. A parent owns its children while a child points
 * back weakly, and window changes travel down the same links. Painting reads stored state, so
 * style and drawing changes only need to queue a redraw.
 */
#include "platform/linux/GtkViewNode.h"

#include <algorithm>
#include <cmath>

#include "platform/Autoresizing.h"
#include "platform/Check.h"
#include "platform/linux/CairoDrawing.h"
#include "platform/linux/PixbufImage.h"

namespace qvt::host {

namespace {

// The wash a visual-effect view paints where the platform would blur.
constexpr Color kVisualEffectWash{0.11, 0.11, 0.12, 0.55};

int pixels(double points) {
    return int(std::lround(points));
}

void roundedRectangle(cairo_t* cr, double width, double height, double radius) {
    // Capped at half the shorter side so that opposite arcs never overlap: a radius of 20 on 100
    // by 30 becomes 15, which gives a capsule.
    radius = std::min({radius, width / 2, height / 2});
    if (radius <= 0) {
        cairo_rectangle(cr, 0, 0, width, height);
        return;
    }
    // Without a new sub-path, cairo would draw a line from any current point to the first arc. The
    // arcs run from the top right corner clockwise, and cairo joins them with the straight sides.
    cairo_new_sub_path(cr);
    cairo_arc(cr, width - radius, radius, radius, -M_PI / 2, 0);
    cairo_arc(cr, width - radius, height - radius, radius, 0, M_PI / 2);
    cairo_arc(cr, radius, height - radius, radius, M_PI / 2, M_PI);
    cairo_arc(cr, radius, radius, radius, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

void fill(cairo_t* cr, const Color& color) {
    cairo_set_source_rgba(cr, color.red, color.green, color.blue, color.alpha);
    // The path survives the fill, so the caller has to clear it before adding the next shape.
    cairo_fill_preserve(cr);
}

// Scales the picture to cover the area with its aspect kept, centred, as resize-aspect-fill does.
void paintCovering(cairo_t* cr, GdkPixbuf* pixbuf, double width, double height) {
    double pw = gdk_pixbuf_get_width(pixbuf);
    double ph = gdk_pixbuf_get_height(pixbuf);
    if (pw <= 0 || ph <= 0) return;
    // The larger ratio leaves no gap: a 200 by 100 picture in a 100 by 100 area gets max(0.5, 1) =
    // 1 and is shifted left by 50, so 50 points overhang on each side.
    double scale = std::max(width / pw, height / ph);
    cairo_save(cr);
    cairo_translate(cr, (width - pw * scale) / 2, (height - ph * scale) / 2);
    cairo_scale(cr, scale, scale);
    gdk_cairo_set_source_pixbuf(cr, pixbuf, 0, 0);
    cairo_paint(cr);
    cairo_restore(cr);
}

}  // namespace

GtkViewNode::GtkViewNode(const Rect& frame, std::shared_ptr<RuntimeObject> backingLayer,
                         std::optional<VisualEffect> effect)
    : widget_(gtk_fixed_new()), frame_(frame), backingLayer_(std::move(backingLayer)), effect_(effect) {
    // A new widget has a floating reference; sinking it makes it this node's own, so the widget
    // survives being taken out of a container.
    g_object_ref_sink(widget_);
    gtk_widget_set_size_request(widget_, pixels(frame.width()), pixels(frame.height()));
    // The handler holds a plain pointer to this node, so the destructor must disconnect it in case
    // the widget lives on.
    drawHandler_ = g_signal_connect(widget_, "draw", G_CALLBACK(&GtkViewNode::onDraw), this);
    gtk_widget_show(widget_);
}

GtkViewNode::GtkViewNode(std::shared_ptr<WebView> webView, GtkWidget* widget)
    : widget_(widget), webView_(std::move(webView)) {
    g_object_ref(widget_);
    gtk_widget_show(widget_);
}

GtkViewNode::~GtkViewNode() {
    stopFrames();
    // Children leave first, so releasing this widget never destroys a widget another node still uses.
    for (auto& sub : subviews_) {
        // GTK may only remove a widget from its actual parent, so one that has already left is
        // skipped.
        if (gtk_widget_get_parent(sub->widget_) == widget_)
            gtk_container_remove(GTK_CONTAINER(widget_), sub->widget_);
        sub->superview_.reset();
    }
    if (drawHandler_) g_signal_handler_disconnect(widget_, drawHandler_);
    if (GtkWidget* parent = gtk_widget_get_parent(widget_))
        gtk_container_remove(GTK_CONTAINER(parent), widget_);
    g_object_unref(widget_);
}

void GtkViewNode::requestFrames(std::function<bool(double seconds)> onFrame) {
    onFrame_ = std::move(onFrame);
    // Counted even when the request is cancelled, so that onTick can tell that its callback called
    // back in here.
    ++frameRequests_;
    if (!onFrame_) return stopFrames();
    // A running tick callback is reused and simply finds the new function on its next tick.
    if (tickCallback_ == 0)
        tickCallback_ = gtk_widget_add_tick_callback(widget_, &GtkViewNode::onTick, this, nullptr);
}

gboolean GtkViewNode::onTick(GtkWidget*, GdkFrameClock* clock, gpointer data) {
    auto* self = static_cast<GtkViewNode*>(data);
    if (!self->onFrame_) {
        // GTK drops the callback on this return value; the id is cleared with it so that a later
        // request installs a new one.
        self->tickCallback_ = 0;
        return G_SOURCE_REMOVE;
    }
    // Held for the call, which may ask for frames again and so replace it.
    auto onFrame = self->onFrame_;
    const std::uint64_t request = self->frameRequests_;
    // The frame clock counts microseconds: 2500000 becomes 2.5 seconds.
    const double seconds = static_cast<double>(gdk_frame_clock_get_frame_time(clock)) / 1e6;
    const bool wantsMore = onFrame(seconds);
    // A request made during the call outranks the returned value: ticking goes on if a function is
    // set, and ends if it was cleared.
    if (request != self->frameRequests_) {
        if (self->onFrame_) return G_SOURCE_CONTINUE;
        self->tickCallback_ = 0;
        return G_SOURCE_REMOVE;
    }
    if (wantsMore) return G_SOURCE_CONTINUE;
    self->onFrame_ = nullptr;
    self->tickCallback_ = 0;
    return G_SOURCE_REMOVE;
}

void GtkViewNode::stopFrames() {
    onFrame_ = nullptr;
    if (tickCallback_ == 0) return;
    gtk_widget_remove_tick_callback(widget_, tickCallback_);
    tickCallback_ = 0;
}

void GtkViewNode::setFrame(const Rect& frame) {
    Size oldSize = frame_.size;
    frame_ = frame;
    applyGeometry();
    // Children are placed relative to this view, so a pure move leaves them alone and does not run
    // the layout callback.
    if (oldSize == frame.size) return;
    // Every child is set again, resized or not: a new height moves it in GTK's top-left coordinates,
    // and setting its frame places it.
    for (auto& sub : subviews_)
        sub->setFrame(autoresizedFrame(sub->frame_, sub->autoresizingMask_, oldSize, frame_.size));
    if (onLayout_) onLayout_();
}

void GtkViewNode::applyGeometry() {
    gtk_widget_set_size_request(widget_, pixels(frame_.width()), pixels(frame_.height()));
    if (auto parent = superview_.lock()) parent->placeChild(*this);
}

void GtkViewNode::placeChild(const GtkViewNode& child) const {
    if (!GTK_IS_FIXED(widget_) || gtk_widget_get_parent(child.widget_) != widget_) return;
    // Flips the vertical axis: in a parent 100 high, a child at y 10 with height 30 reaches up to
    // 40, so its top is 60 down.
    double top = frame_.height() - child.frame_.maxY();
    gtk_fixed_move(GTK_FIXED(widget_), child.widget_, pixels(child.frame_.minX()), pixels(top));
    gtk_widget_set_size_request(child.widget_, pixels(child.frame_.width()), pixels(child.frame_.height()));
}

void GtkViewNode::addSubview(const std::shared_ptr<View>& view) {
    auto child = std::dynamic_pointer_cast<GtkViewNode>(view);
    QVT_CHECK(child != nullptr && child.get() != this);
    QVT_CHECK(GTK_IS_FIXED(widget_));  // a web view's view holds no subviews
    // GTK accepts only a widget without a parent. Adding a present child again therefore moves it
    // to the end of the list.
    child->removeFromSuperview();
    child->superview_ = weak_from_this();
    subviews_.push_back(child);
    // Put at the origin first, because placeChild only moves a widget that this container already
    // holds.
    gtk_fixed_put(GTK_FIXED(widget_), child->widget_, 0, 0);
    placeChild(*child);
    child->moveToWindow(window_);
}

void GtkViewNode::removeFromSuperview() {
    auto parent = superview_.lock();
    if (!parent) return;
    // The parent's list may hold the last reference to this node, so one is kept here until the
    // function ends.
    auto self = shared_from_this();
    std::erase(parent->subviews_, self);
    if (gtk_widget_get_parent(widget_) == parent->widget_)
        gtk_container_remove(GTK_CONTAINER(parent->widget_), widget_);
    superview_.reset();
    moveToWindow({});
}

void GtkViewNode::setHidden(bool hidden) {
    hidden_ = hidden;
    gtk_widget_set_visible(widget_, !hidden);
}

void GtkViewNode::setIdentifier(std::string identifier) {
    identifier_ = std::move(identifier);
    gtk_widget_set_name(widget_, identifier_.c_str());
}

void GtkViewNode::setLayerStyle(const LayerStyle& style) {
    layer_ = style;
    gtk_widget_queue_draw(widget_);
}

void GtkViewNode::setDrawing(std::shared_ptr<const Drawing> drawing) {
    View::setDrawing(std::move(drawing));
    gtk_widget_queue_draw(widget_);
}

void GtkViewNode::moveToWindow(const std::weak_ptr<Panel>& window) {
    // Compared before the overwrite; an expired window counts as none.
    bool changed = window_.lock() != window.lock();
    window_ = window;
    // Subviews go first, so their callbacks run before this node's, and they are told even if this
    // node's window is unchanged.
    for (auto& sub : subviews_) sub->moveToWindow(window);
    if (changed && onMoved_) onMoved_();
}

gboolean GtkViewNode::onDraw(GtkWidget*, cairo_t* cr, gpointer self) {
    static_cast<GtkViewNode*>(self)->paint(cr);
    // The clip set while painting stays in force for the children GTK draws next.
    return FALSE;
}

// Paints from back to front: wash, background colour, picture, then the view's own drawing.
void GtkViewNode::paint(cairo_t* cr) const {
    double width = frame_.width();
    double height = frame_.height();
    if (layer_.masksToBounds) {
        roundedRectangle(cr, width, height, layer_.cornerRadius);
        cairo_clip(cr);
    }
    if (effect_) {
        roundedRectangle(cr, width, height, layer_.cornerRadius);
        fill(cr, kVisualEffectWash);
        cairo_new_path(cr);
    }
    if (layer_.backgroundColor && layer_.backgroundColor->alpha > 0) {
        roundedRectangle(cr, width, height, layer_.cornerRadius);
        fill(cr, *layer_.backgroundColor);
        cairo_new_path(cr);
    }
    if (auto picture = std::dynamic_pointer_cast<const PixbufImage>(layer_.contents)) {
        // The picture gets rounded corners only through the clip above, so only when the layer
        // masks to its bounds.
        paintCovering(cr, picture->pixbuf(), width, height);
    }
    if (auto own = drawing()) paintDrawing(cr, *own);
}

}  // namespace qvt::host
