/*
 * Registers one GLib source per signal, each with a heap-allocated record that leads the callback
 * back to the watch and its handler. GLib owns the records; the watch keeps plain pointers to them
 * for their source ids.
 */
#include "platform/linux/UnixSignalWatch.h"

#include <glib-unix.h>
#include <glib.h>

namespace qvt::host {

struct UnixSignalWatch::Source {
    UnixSignalWatch* owner;
    int signal;
    guint id;
};

UnixSignalWatch::UnixSignalWatch(const std::vector<int>& signals, Handler handler)
    : handler_(std::move(handler)) {
    for (int signal : signals) {
        auto* source = new Source{this, signal, 0};
        source->id = g_unix_signal_add_full(
            G_PRIORITY_DEFAULT, signal,
            [](gpointer data) -> gboolean {
                auto* source = static_cast<Source*>(data);
                if (source->owner->handler_) source->owner->handler_(source->signal);
                // Keeps the source installed, so a repeated signal reaches the handler again.
                return G_SOURCE_CONTINUE;
            },
            source, [](gpointer data) { delete static_cast<Source*>(data); });
        sources_.push_back(source);
    }
}

UnixSignalWatch::~UnixSignalWatch() {
    // Removing a source destroys its Source record through the destroy notify.
    for (auto* source : sources_) g_source_remove(source->id);
}

}  // namespace qvt::host
