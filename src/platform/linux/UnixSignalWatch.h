// UnixSignalWatch: delivers termination signals to a handler on the GLib main loop.
//
//   host::UnixSignalWatch signals({SIGTERM, SIGINT}, [&](int signal) { onSignal(signal); });
//   runtime.runMainLoop();
//
// The handler never runs in signal context: GLib's unix signal sources (g_unix_signal_add) turn
// the signal into a main-loop dispatch on the default main context, so the handler may do
// anything main-queue code does. Supported signals: SIGHUP, SIGINT, SIGTERM, SIGUSR1, SIGUSR2 and
// SIGWINCH. Destroying the watch removes its sources. Thread affinity: make and destroy it on the
// thread that runs the default main context.
#pragma once

#include <functional>
#include <vector>

namespace qvt::host {

class UnixSignalWatch {
public:
    using Handler = std::function<void(int signal)>;

    UnixSignalWatch(const std::vector<int>& signals, Handler handler);
    ~UnixSignalWatch();
    UnixSignalWatch(const UnixSignalWatch&) = delete;
    UnixSignalWatch& operator=(const UnixSignalWatch&) = delete;

private:
    struct Source;

    Handler handler_;
    std::vector<Source*> sources_;
};

}  // namespace qvt::host
