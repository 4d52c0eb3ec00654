// MainLoop: waiting on a condition in tests of the Linux host by iterating the default GLib main
// context, never by sleeping.
//
//   ASSERT_TRUE(MainLoop::runUntil([&] { return isReady; }));
//
// A wake-up source every few milliseconds lets the condition be checked when nothing else happens
// on the main context (work finishing on another thread, say); the deadline only turns a hang into
// a failed test.
#pragma once

#include <glib.h>

#include <functional>

namespace qvt::test {

class MainLoop {
public:
    static constexpr double kDeadlineSeconds = 60;

    static bool runUntil(const std::function<bool()>& condition, double deadlineSeconds = kDeadlineSeconds) {
        const gint64 deadline =
            g_get_monotonic_time() + static_cast<gint64>(deadlineSeconds * G_USEC_PER_SEC);
        // Not more often: a wake-up that is due on every iteration (as under a sanitizer) would be the
        // only source dispatched, and GTK's drawing, at a lower priority, would never run.
        GSource* wakeUp = g_timeout_source_new(5);
        g_source_set_callback(
            wakeUp, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr, nullptr);
        g_source_attach(wakeUp, nullptr);
        bool isMet = condition();
        while (!isMet && g_get_monotonic_time() < deadline) {
            g_main_context_iteration(nullptr, TRUE);
            isMet = condition();
        }
        g_source_destroy(wakeUp);
        g_source_unref(wakeUp);
        return isMet;
    }

    // Runs whatever is ready now without waiting.
    static void drain() {
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
    }
};

}  // namespace qvt::test
