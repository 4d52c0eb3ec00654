// A program with one data race on purpose: a main-queue task and a worker both write one int, with
// nothing ordering the two writes for ThreadSanitizer (the flag between them is relaxed). Its run
// passes only when ThreadSanitizer reports the race with the options and suppressions every other
// ThreadSanitizer run uses, so settings that hide our races behind GLib's main loop fail it.
#include <atomic>
#include <thread>

#include "platform/linux/HostRuntime.h"

int main() {
    qvt::host::HostRuntime runtime;
    int shared = 0;
    std::atomic<bool> mainWrote{false};
    auto worker = runtime.makeSerialQueue("com.quorvantile.tsan.probe", qvt::QualityOfService::utility);
    worker->async([&] {
        while (!mainWrote.load(std::memory_order_relaxed)) std::this_thread::yield();
        shared = 2;
        runtime.quitMainLoop();
    });
    runtime.mainQueue().async([&] {
        shared = 1;
        mainWrote.store(true, std::memory_order_relaxed);
    });
    runtime.runMainLoop();
    runtime.shutdown();
    return shared == 0 ? 1 : 0;
}
