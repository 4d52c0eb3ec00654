/*
 * Keeps a lazily built list of screens and drops it whenever GDK or the X server reports a change.
 * screens() fills the list through describeAll, which also watches each monitor it describes;
 * forgetScreens ends both together. Monitor and screen signals additionally queue one idle
 * callback that runs the observers, while property changes only drop the list.
 */
#include "platform/linux/GdkScreens.h"

#include <gdk/gdkx.h>

#include "platform/linux/GdkCoordinates.h"

namespace qvt::host {

GdkScreens::GdkScreens(GdkDisplay* display) : display_(display) {
    if (!display_) return;
    // These display signals pass the monitor before the user data, so the handler takes three
    // arguments; the screen signals below pass none and need one of two.
    auto changed = G_CALLBACK(+[](gpointer, gpointer, gpointer self) { onMonitorsChanged(self); });
    displaySignals_.push_back(g_signal_connect(display_, "monitor-added", changed, this));
    displaySignals_.push_back(g_signal_connect(display_, "monitor-removed", changed, this));
    GdkScreen* screen = gdk_display_get_default_screen(display_);
    auto screenChanged = G_CALLBACK(+[](GdkScreen*, gpointer self) { onMonitorsChanged(self); });
    screenSignals_.push_back(g_signal_connect(screen, "monitors-changed", screenChanged, this));
    screenSignals_.push_back(g_signal_connect(screen, "size-changed", screenChanged, this));
    if (GDK_IS_X11_DISPLAY(display_)) {
        root_ = gdk_screen_get_root_window(screen);
        // The new bit is added to the events already selected, since setting the mask replaces it.
        // Without it the X server would not report property changes on the root window to this
        // client.
        gdk_window_set_events(
            root_, static_cast<GdkEventMask>(gdk_window_get_events(root_) | GDK_PROPERTY_CHANGE_MASK));
        gdk_window_add_filter(root_, &GdkScreens::onRootEvent, this);
    }
}

GdkScreens::~GdkScreens() {
    // The queued callback holds a bare pointer to this object, so it must not outlive it.
    if (pendingNotification_) g_source_remove(pendingNotification_);
    forgetScreens();
    if (root_) gdk_window_remove_filter(root_, &GdkScreens::onRootEvent, this);
    if (!display_) return;
    for (gulong id : displaySignals_) g_signal_handler_disconnect(display_, id);
    GdkScreen* screen = gdk_display_get_default_screen(display_);
    for (gulong id : screenSignals_) g_signal_handler_disconnect(screen, id);
}

// GDK reports one change as several signals (an output removed, then the screen resized); the
// observers hear of it once, after GDK is done.
void GdkScreens::onMonitorsChanged(gpointer data) {
    auto* self = static_cast<GdkScreens*>(data);
    // The list goes at once, not in the idle callback, so a call to screens() in between already
    // reads the new layout.
    self->forgetScreens();
    if (self->pendingNotification_) return;
    self->pendingNotification_ = g_idle_add(&GdkScreens::notifyObservers, self);
}

GdkFilterReturn GdkScreens::onRootEvent(GdkXEvent* event, GdkEvent*, gpointer data) {
    if (static_cast<XEvent*>(event)->type == PropertyNotify) static_cast<GdkScreens*>(data)->forgetScreens();
    return GDK_FILTER_CONTINUE;
}

// Const because it touches only the mutable cache, which const readers rebuild. Each handler is
// disconnected while the reference taken in describeAll still keeps its monitor alive.
void GdkScreens::forgetScreens() const {
    kept_.reset();
    for (const WatchedMonitor& watched : watched_) {
        g_signal_handler_disconnect(watched.monitor, watched.handler);
        g_object_unref(watched.monitor);
    }
    watched_.clear();
}

gboolean GdkScreens::notifyObservers(gpointer data) {
    auto* self = static_cast<GdkScreens*>(data);
    // Cleared before the observers run, so a change that arrives during one of them queues another
    // round.
    self->pendingNotification_ = 0;
    // Observers may add or remove others while running, so the loop walks a copy of the ids and
    // looks each up again. One removed meanwhile is skipped; one added waits for the next change.
    std::vector<std::uint64_t> ids;
    for (auto& [id, task] : self->observers_) ids.push_back(id);
    for (auto id : ids) {
        auto it = self->observers_.find(id);
        if (it == self->observers_.end()) continue;
        // Held while it runs, since an observer may remove itself.
        auto observer = it->second;
        (*observer)();
    }
    return G_SOURCE_REMOVE;
}

ObserverToken GdkScreens::addScreenParametersObserver(Task onChange) {
    ObserverToken token{nextObserver_++};
    // Ids only count up, so a stale token can't remove a later observer.
    observers_[token.id] = std::make_shared<Task>(std::move(onChange));
    return token;
}

Screen GdkScreens::describe(GdkMonitor* monitor, int index) const {
    Screen screen;
    screen.identity = reinterpret_cast<std::uintptr_t>(monitor);
    GdkRectangle geometry;
    gdk_monitor_get_geometry(monitor, &geometry);
    screen.frame = GdkCoordinates::toGlobal(display_, geometry);
    GdkRectangle workarea;
    gdk_monitor_get_workarea(monitor, &workarea);
    screen.visibleFrame = GdkCoordinates::toGlobal(display_, workarea);
    screen.backingScaleFactor = gdk_monitor_get_scale_factor(monitor);
    const char* model = gdk_monitor_get_model(monitor);
    screen.localizedName = model ? model : "Display";
    // Outside X11 the number is the monitor's place in GDK's list counted from 1, whatever its
    // place in the returned list.
    std::int64_t number = index + 1;
    if (GDK_IS_X11_MONITOR(monitor)) number = static_cast<std::int64_t>(gdk_x11_monitor_get_output(monitor));
    screen.deviceDescription = PlistValue::dictionary({{kScreenNumberKey, number}});
    return screen;
}

std::vector<Screen> GdkScreens::screens() const {
    if (!display_) return {};
    if (!kept_) kept_ = describeAll();
    return *kept_;
}

std::vector<Screen> GdkScreens::describeAll() const {
    // Ends the previous watches first; otherwise handlers and references would pile up with each
    // rebuild.
    forgetScreens();
    std::vector<Screen> list;
    GdkMonitor* main = GdkCoordinates::mainMonitor(display_);
    int count = gdk_display_get_n_monitors(display_);
    auto changed = G_CALLBACK(+[](GdkMonitor*, GParamSpec*, gpointer self) {
        static_cast<const GdkScreens*>(self)->forgetScreens();
    });
    for (int i = 0; i < count; ++i) {
        GdkMonitor* monitor = gdk_display_get_monitor(display_, i);
        // The reference keeps the monitor valid after GDK removes it, until forgetScreens has
        // disconnected the handler.
        watched_.push_back({GDK_MONITOR(g_object_ref(monitor)),
                            g_signal_connect(monitor, "notify", changed, const_cast<GdkScreens*>(this))});
        // Only the main monitor moves: GDK's order A, B, C with B as main gives B, A, C.
        // mainScreen relies on this by taking the front.
        if (monitor == main)
            list.insert(list.begin(), describe(monitor, i));
        else
            list.push_back(describe(monitor, i));
    }
    return list;
}

std::optional<Screen> GdkScreens::mainScreen() const {
    auto list = screens();
    if (list.empty()) return std::nullopt;
    return list.front();
}

}  // namespace qvt::host
