#include "platform/linux/GtkPanel.h"

#include <cmath>
#include <utility>

#include "platform/Check.h"
#include "platform/TimingCurve.h"
#include "platform/linux/GdkCoordinates.h"
#include "platform/linux/GdkScreens.h"
#include "platform/linux/GtkPanels.h"
#include "platform/linux/GtkViewNode.h"

namespace qvt::host {

namespace {

constexpr std::int64_t kDockLevel = 20;
// Enough for the moves GTK may drop around a window's mapping; a window manager that keeps
// refusing the place is left alone after that.
constexpr int kPlacementRetries = 3;
// How far above and below its frame a panel keeps what lies beneath it: more than a menu rises.
constexpr int kBeneathMargin = 16;

GdkWindowTypeHint typeHintForLevel(std::int64_t level) {
    if (level >= kDockLevel) return GDK_WINDOW_TYPE_HINT_DOCK;
    if (level > 0) return GDK_WINDOW_TYPE_HINT_UTILITY;
    return GDK_WINDOW_TYPE_HINT_NORMAL;
}

}  // namespace

GtkPanel::GtkPanel(GtkPanels& owner, const PanelSpec& spec, std::uint64_t windowNumber)
    : owner_(&owner),
      spec_(spec),
      windowNumber_(windowNumber),
      window_(gtk_window_new(GTK_WINDOW_TOPLEVEL)),
      frame_(spec.contentRect) {
    properties_.styleMask = spec.styleMask;
    GtkWindow* window = GTK_WINDOW(window_);
    gtk_window_set_decorated(window, FALSE);
    gtk_window_set_skip_taskbar_hint(window, TRUE);
    gtk_window_set_skip_pager_hint(window, TRUE);
    gtk_window_set_resizable(window, (spec.styleMask & StyleMask::resizable) != 0);
    gtk_window_set_accept_focus(window, spec.canBecomeKey);
    gtk_window_set_focus_on_map(window, spec.canBecomeKey);
    gtk_widget_add_events(window_, GDK_POINTER_MOTION_MASK | GDK_ENTER_NOTIFY_MASK | GDK_LEAVE_NOTIFY_MASK |
                                       GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_SCROLL_MASK |
                                       GDK_KEY_PRESS_MASK | GDK_KEY_RELEASE_MASK);
    if (GdkVisual* rgba = gdk_screen_get_rgba_visual(gtk_widget_get_screen(window_))) {
        gtk_widget_set_visual(window_, rgba);
    }
    gtk_widget_set_app_paintable(window_, TRUE);
    handlers_.push_back(g_signal_connect(window_, "realize", G_CALLBACK(&GtkPanel::onRealize), this));
    handlers_.push_back(g_signal_connect(window_, "draw", G_CALLBACK(&GtkPanel::onDraw), this));
    handlers_.push_back(
        g_signal_connect(window_, "notify::is-active", G_CALLBACK(&GtkPanel::onActiveChanged), this));
    handlers_.push_back(
        g_signal_connect(window_, "window-state-event", G_CALLBACK(&GtkPanel::onWindowState), this));
    handlers_.push_back(
        g_signal_connect(window_, "configure-event", G_CALLBACK(&GtkPanel::onConfigure), this));
    placeWindow();
}

GtkPanel::~GtkPanel() {
    stopTicking();
    for (gulong id : handlers_) g_signal_handler_disconnect(window_, id);
    if (owner_) owner_->panelDestroyed(*this);
    if (contentView_) contentView_->moveToWindow({});
    // The content view's widget is released by its node; the window goes now.
    if (contentView_) gtk_container_remove(GTK_CONTAINER(window_), contentView_->widget());
    contentView_.reset();
    gtk_widget_destroy(window_);
    if (beneath_) cairo_surface_destroy(beneath_);
}

void GtkPanel::setProperties(const PanelProperties& properties) {
    properties_ = properties;
    GtkWindow* window = GTK_WINDOW(window_);
    applyWindowType();
    gtk_window_set_keep_above(window, properties.level > 0);
    if (properties.collectionBehavior & CollectionBehavior::canJoinAllSpaces)
        gtk_window_stick(window);
    else
        gtk_window_unstick(window);
    gtk_window_set_title(window, properties.title.c_str());
    if (properties.minSize.width > 0 || properties.minSize.height > 0) {
        GdkGeometry hints{};
        hints.min_width = int(std::lround(properties.minSize.width));
        hints.min_height = int(std::lround(properties.minSize.height));
        gtk_window_set_geometry_hints(window, nullptr, &hints, GDK_HINT_MIN_SIZE);
    }
    gtk_widget_queue_draw(window_);
}

// X11 fixes a window's type when it is mapped; a later change of level only changes keep-above.
void GtkPanel::applyWindowType() {
    if (gtk_widget_get_realized(window_)) return;
    gtk_window_set_type_hint(GTK_WINDOW(window_), typeHintForLevel(properties_.level));
}

void GtkPanel::setFrame(const Rect& frame, bool /*display*/) {
    if (animation_) animation_->toFrame.reset();
    applyFrame(frame);
}

void GtkPanel::applyFrame(const Rect& frame) {
    frame_ = frame;
    if (contentView_) contentView_->setFrame({{0, 0}, frame.size});
    placeWindow();
}

void GtkPanel::placeWindow() {
    GdkRectangle placed =
        GdkCoordinates::toGdk(owner_ ? owner_->display() : gdk_display_get_default(), frame_);
    GtkWindow* window = GTK_WINDOW(window_);
    if (!keptOut_) {
        gtk_window_move(window, placed.x, placed.y);
        placementRetries_ = kPlacementRetries;
    }
    gtk_window_resize(window, std::max(placed.width, 1), std::max(placed.height, 1));
}

// A move made while the window's mapping is still being configured can be lost (GTK answers the
// server's report of the first place with that place), which left a menu where it started its rise.
// So the place asked for last is applied again when the window reports standing elsewhere.
gboolean GtkPanel::onConfigure(GtkWidget*, GdkEventConfigure* event, gpointer data) {
    auto* self = static_cast<GtkPanel*>(data);
    // What lies beneath is painted relative to where the window stands.
    if (self->beneath_) gtk_widget_queue_draw(self->window_);
    if (self->placementRetries_ <= 0) return FALSE;
    GdkRectangle placed = GdkCoordinates::toGdk(
        self->owner_ ? self->owner_->display() : gdk_display_get_default(), self->frame_);
    if (event->x == placed.x && event->y == placed.y) {
        self->placementRetries_ = 0;
        return FALSE;
    }
    --self->placementRetries_;
    if (GdkWindow* window = gtk_widget_get_window(self->window_)) gdk_window_move(window, placed.x, placed.y);
    return FALSE;
}

void GtkPanel::setAlphaValue(double alpha) {
    if (animation_) animation_->toAlpha.reset();
    applyAlpha(alpha);
}

void GtkPanel::applyAlpha(double alpha) {
    alpha_ = alpha;
    gtk_widget_set_opacity(window_, alpha);
}

std::uint64_t GtkPanel::startAnimation(const PanelAnimation& change, double duration, TimingFunction timing) {
    animation_ = Animation{nextAnimationId_++, duration, timing, alpha_, change.alpha, frame_, change.frame, -1};
    if (tickCallback_ == 0) tickCallback_ = gtk_widget_add_tick_callback(window_, &GtkPanel::onTick, this, nullptr);
    return animation_->id;
}

void GtkPanel::finishAnimation(std::uint64_t id) {
    if (!animation_ || animation_->id != id) return;
    Animation done = *animation_;
    animation_.reset();
    stopTicking();
    if (done.toAlpha) applyAlpha(*done.toAlpha);
    if (done.toFrame) applyFrame(*done.toFrame);
}

// One step of the running animation per frame the window's clock draws; a hidden window draws
// none, and `finishAnimation` still ends it at its final values.
gboolean GtkPanel::onTick(GtkWidget*, GdkFrameClock* clock, gpointer data) {
    auto* self = static_cast<GtkPanel*>(data);
    if (!self->animation_) {
        self->tickCallback_ = 0;
        return G_SOURCE_REMOVE;
    }
    Animation& running = *self->animation_;
    gint64 now = gdk_frame_clock_get_frame_time(clock);
    if (running.startMicroseconds < 0) running.startMicroseconds = now;
    double elapsed = static_cast<double>(now - running.startMicroseconds) / 1e6;
    double fraction = running.duration > 0 ? elapsed / running.duration : 1;
    double progress = timingCurveValue(running.timing, fraction);
    if (running.toAlpha) self->applyAlpha(interpolate(running.fromAlpha, *running.toAlpha, progress));
    if (running.toFrame) self->applyFrame(interpolate(running.fromFrame, *running.toFrame, progress));
    if (fraction < 1) return G_SOURCE_CONTINUE;
    self->tickCallback_ = 0;
    return G_SOURCE_REMOVE;
}

void GtkPanel::stopTicking() {
    if (tickCallback_ == 0) return;
    gtk_widget_remove_tick_callback(window_, tickCallback_);
    tickCallback_ = 0;
}

void GtkPanel::setIgnoresMouseEvents(bool ignores) {
    ignoresMouse_ = ignores;
    applyInputShape();
}

void GtkPanel::applyInputShape() {
    if (!gtk_widget_get_realized(window_)) return;  // applied on realize
    if (ignoresMouse_ || keptOut_) {
        cairo_region_t* empty = cairo_region_create();
        gtk_widget_input_shape_combine_region(window_, empty);
        cairo_region_destroy(empty);
    } else {
        gtk_widget_input_shape_combine_region(window_, nullptr);
    }
}

void GtkPanel::orderFrontRegardless() {
    applyWindowType();
    if (!isVisible()) keepWhatLiesBeneath();
    if (std::exchange(keptOut_, false)) applyInputShape();
    gtk_window_set_focus_on_map(GTK_WINDOW(window_), spec_.canBecomeKey);
    placeWindow();
    gtk_widget_show(window_);
    if (GdkWindow* gdkWindow = gtk_widget_get_window(window_)) gdk_window_raise(gdkWindow);
}

void GtkPanel::makeKeyAndOrderFront() {
    orderFrontRegardless();
    if (spec_.canBecomeKey) gtk_window_present(GTK_WINDOW(window_));
}

// GTK gives a window's keyboard to its focus widget; a web view must hold that focus for the
// page to receive keys without a click into it first.
bool GtkPanel::makeFirstResponder(const std::shared_ptr<View>& view) {
    auto node = std::dynamic_pointer_cast<GtkViewNode>(view);
    if (!node || view->window().get() != this) return false;
    GtkWidget* widget = node->widget();
    if (!gtk_widget_get_can_focus(widget)) return false;
    gtk_widget_grab_focus(widget);
    return gtk_widget_has_focus(widget) || gtk_window_get_focus(GTK_WINDOW(window_)) == widget;
}

void GtkPanel::orderOut() {
    gtk_widget_hide(window_);
    if (std::exchange(keptOut_, false)) applyInputShape();
    if (beneath_) cairo_surface_destroy(std::exchange(beneath_, nullptr));
}

// The window stands above and left of the root window's origin with only its corner pixel on the
// screen, which takes no input. Its content goes on drawing as if shown: a window wholly off the
// screen counts as obscured, and the web view would stop drawing. Ordering it in is then a move,
// which the X server shows at once from what GTK holds drawn.
void GtkPanel::keepDrawnWhileOut() {
    if (isVisible()) return;
    keptOut_ = true;
    placementRetries_ = 0;
    GtkWindow* window = GTK_WINDOW(window_);
    gtk_window_set_focus_on_map(window, FALSE);
    applyWindowType();
    applyInputShape();
    GdkRectangle placed =
        GdkCoordinates::toGdk(owner_ ? owner_->display() : gdk_display_get_default(), frame_);
    gtk_window_move(window, 1 - std::max(placed.width, 1), 1 - std::max(placed.height, 1));
    gtk_widget_show(window_);
}

void GtkPanel::keepWhatLiesBeneath() {
    if (beneath_) cairo_surface_destroy(std::exchange(beneath_, nullptr));
    const Color& c = properties_.backgroundColor;
    GdkScreen* screen = gtk_widget_get_screen(window_);
    if (properties_.opaque || c.alpha >= 1 || gdk_screen_is_composited(screen)) return;
    GdkWindow* root = gdk_screen_get_root_window(screen);
    GdkRectangle placed =
        GdkCoordinates::toGdk(owner_ ? owner_->display() : gdk_display_get_default(), frame_);
    GdkRectangle wanted{placed.x, placed.y - kBeneathMargin, placed.width,
                        placed.height + 2 * kBeneathMargin};
    GdkRectangle whole{0, 0, gdk_window_get_width(root), gdk_window_get_height(root)};
    GdkRectangle area;
    if (!gdk_rectangle_intersect(&wanted, &whole, &area)) return;
    GdkPixbuf* pixels = gdk_pixbuf_get_from_window(root, area.x, area.y, area.width, area.height);
    if (!pixels) return;
    beneath_ = gdk_cairo_surface_create_from_pixbuf(pixels, 1, nullptr);
    g_object_unref(pixels);
    beneathOrigin_ = GdkPoint{area.x, area.y};
}

std::shared_ptr<View> GtkPanel::contentView() const {
    return contentView_;
}

void GtkPanel::setContentView(const std::shared_ptr<View>& view) {
    if (contentView_) {
        contentView_->moveToWindow({});
        gtk_container_remove(GTK_CONTAINER(window_), contentView_->widget());
    }
    contentView_ = std::dynamic_pointer_cast<GtkViewNode>(view);
    QVT_CHECK(!view || contentView_);
    if (!contentView_) return;
    contentView_->removeFromSuperview();
    gtk_container_add(GTK_CONTAINER(window_), contentView_->widget());
    contentView_->setFrame({{0, 0}, frame_.size});
    contentView_->moveToWindow(weak_from_this());
}

std::optional<Screen> GtkPanel::screen() const {
    if (!owner_) return std::nullopt;
    return screenOverlappingMost(owner_->screens().screens(), frame_);
}

double GtkPanel::backingScaleFactor() const {
    if (auto s = screen()) return s->backingScaleFactor;
    return gtk_widget_get_scale_factor(window_);
}

void GtkPanel::notifyObserver(const Event& event) {
    if (!observer_) return;
    auto observer = observer_;
    observer(event);
}

void GtkPanel::onRealize(GtkWidget*, gpointer self) {
    static_cast<GtkPanel*>(self)->applyInputShape();
}

// The window's own background: fully replaced (not blended) so a clear background stays clear.
gboolean GtkPanel::onDraw(GtkWidget*, cairo_t* cr, gpointer data) {
    auto* self = static_cast<GtkPanel*>(data);
    const Color& c = self->properties_.backgroundColor;
    cairo_save(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    if (self->beneath_) {
        int x = 0;
        int y = 0;
        gtk_window_get_position(GTK_WINDOW(self->window_), &x, &y);
        cairo_set_source_surface(cr, self->beneath_, self->beneathOrigin_.x - x, self->beneathOrigin_.y - y);
        cairo_paint(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    }
    cairo_set_source_rgba(cr, c.red, c.green, c.blue, self->properties_.opaque ? 1.0 : c.alpha);
    cairo_paint(cr);
    cairo_restore(cr);
    return FALSE;
}

void GtkPanel::onActiveChanged(GObject*, GParamSpec*, gpointer data) {
    auto* self = static_cast<GtkPanel*>(data);
    // Without a window manager the keyboard follows the pointer into any window; a panel that
    // cannot become key is never the key window, so it never resigns.
    if (!self->spec_.canBecomeKey) return;
    bool active = gtk_window_is_active(GTK_WINDOW(self->window_));
    if (self->wasActive_ && !active && self->owner_) self->owner_->panelResignedKey(*self);
    self->wasActive_ = active;
}

// The window manager moves the window while the button that pressed is held; without a window
// manager GTK moves it itself.
bool GtkPanel::performWindowDrag(const Event& event) {
    int button = 1;
    if (event.type == EventType::rightMouseDown) button = 3;
    if (event.type == EventType::otherMouseDown) button = 2;
    GdkDisplay* display = gtk_widget_get_display(window_);
    GdkRectangle at = GdkCoordinates::toGdk(
        display,
        {{frame_.minX() + event.locationInWindow.x, frame_.minY() + event.locationInWindow.y}, {1, 1}});
    auto time = static_cast<guint32>(event.timestamp * 1000);
    // Where the drag takes the window is the user's place, not one to restore.
    placementRetries_ = 0;
    gtk_window_begin_move_drag(GTK_WINDOW(window_), button, at.x, at.y + at.height - 1, time);
    return true;
}

void GtkPanel::zoom() {
    if (maximized_)
        gtk_window_unmaximize(GTK_WINDOW(window_));
    else
        gtk_window_maximize(GTK_WINDOW(window_));
}

gboolean GtkPanel::onWindowState(GtkWidget*, GdkEventWindowState* event, gpointer self) {
    auto* panel = static_cast<GtkPanel*>(self);
    panel->iconified_ = (event->new_window_state & GDK_WINDOW_STATE_ICONIFIED) != 0;
    panel->maximized_ = (event->new_window_state & GDK_WINDOW_STATE_MAXIMIZED) != 0;
    return FALSE;
}

}  // namespace qvt::host
