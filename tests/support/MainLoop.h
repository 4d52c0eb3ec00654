// MainLoop: waiting on conditions in GUI tests by running the GLib main context, never by sleeping.
//
//   ASSERT_TRUE(MainLoop::runUntil([&] { return isReady; }));
//
// A wake-up source every few milliseconds lets the condition be checked even when nothing else
// happens; the deadline only turns a hang into a failed test.
#pragma once

#include <glib.h>

#include <functional>

namespace qvt::gui {

class MainLoop {
public:
    static constexpr double kDeadlineSeconds = 60;

    static bool runUntil(const std::function<bool()>& condition, double deadlineSeconds = kDeadlineSeconds) {
        const gint64 deadline =
            g_get_monotonic_time() + static_cast<gint64>(deadlineSeconds * G_USEC_PER_SEC);
        const guint wakeUp = g_timeout_add(
            5, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
        bool met = condition();
        while (!met && g_get_monotonic_time() < deadline) {
            g_main_context_iteration(nullptr, TRUE);
            met = condition();
        }
        g_source_remove(wakeUp);
        return met;
    }

    // Runs whatever is ready now without waiting.
    static void drain() {
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
    }
};

}  // namespace qvt::gui
