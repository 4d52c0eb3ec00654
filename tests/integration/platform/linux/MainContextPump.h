// MainContextPump: waits on a condition in integration tests by iterating the default GLib main
// context, never by sleeping.
//
//   ASSERT_TRUE(MainContextPump::runUntil([&] { return done.load(); }));
//
// A wake-up source every few milliseconds lets the condition be checked when work finishes on
// another thread without touching the main context; the deadline only turns a hang into a failure.
#pragma once

#include <glib.h>

#include <functional>

namespace qvt::host {

class MainContextPump {
public:
    static constexpr double kDeadlineSeconds = 60;

    static bool runUntil(const std::function<bool()>& condition, double deadlineSeconds = kDeadlineSeconds) {
        const gint64 deadline =
            g_get_monotonic_time() + static_cast<gint64>(deadlineSeconds * G_USEC_PER_SEC);
        GSource* wakeUp = g_timeout_source_new(2);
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
};

}  // namespace qvt::host
