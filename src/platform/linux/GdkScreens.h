// GdkScreens: the screens of the Screens port from GDK's monitors on X11.
//
//   host::GdkScreens screens(gdk_display_get_default());   // after gtk_init, on the main thread
//
// Translation: a monitor's geometry is its frame and its work area its visible frame, both
// converted to global coordinates (GdkCoordinates); its scale factor is the backing scale; its
// model is the name. The display number ("NSScreenNumber") is the RandR output of the monitor,
// which stays the same while the output is connected. The primary monitor comes first.
// Monitors added or removed, and changes of the screen's size or layout, reach the observers once
// per burst of GDK signals, from an idle callback on the main loop.
//
// The list is kept between calls: on X11 each monitor's work area costs GDK three round trips to
// the server, and the overlap guard asks for the screens every few seconds. It is read afresh after
// any change of the monitors, of a monitor's properties or of a property of the root window (where
// the window manager publishes the work areas and the current desktop).
//
// Thread affinity: the GTK main thread. Signal handlers are disconnected in the destructor.
#pragma once

#include <gdk/gdk.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "platform/Screens.h"

namespace qvt::host {

class GdkScreens final : public Screens {
public:
    explicit GdkScreens(GdkDisplay* display);
    ~GdkScreens() override;
    GdkScreens(const GdkScreens&) = delete;
    GdkScreens& operator=(const GdkScreens&) = delete;

    std::vector<Screen> screens() const override;
    std::optional<Screen> mainScreen() const override;
    ObserverToken addScreenParametersObserver(Task onChange) override;
    void removeObserver(ObserverToken token) override { observers_.erase(token.id); }

    GdkDisplay* display() const { return display_; }

private:
    static void onMonitorsChanged(gpointer self);
    static gboolean notifyObservers(gpointer self);
    static GdkFilterReturn onRootEvent(GdkXEvent* event, GdkEvent*, gpointer self);
    Screen describe(GdkMonitor* monitor, int index) const;
    std::vector<Screen> describeAll() const;
    void forgetScreens() const;

    // A monitor whose properties the kept list depends on, held until the list is forgotten.
    struct WatchedMonitor {
        GdkMonitor* monitor;
        gulong handler;
    };

    GdkDisplay* display_;
    std::vector<gulong> displaySignals_;
    std::vector<gulong> screenSignals_;
    GdkWindow* root_ = nullptr;
    guint pendingNotification_ = 0;
    mutable std::optional<std::vector<Screen>> kept_;
    mutable std::vector<WatchedMonitor> watched_;
    std::map<std::uint64_t, std::shared_ptr<Task>> observers_;
    std::uint64_t nextObserver_ = 1;
};

}  // namespace qvt::host
