// The cost of one now-playing snapshot through the running media helper process: a request line
// out, the helper reading a player on a private session bus, and the answer line back.
#include <benchmark/benchmark.h>

#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

#include "platform/linux/HostRuntime.h"
#include "platform/linux/PosixChildProcesses.h"
#include "platform/sim/SimLog.h"
#include "services/media/MediaRemoteSwiftHelper.h"
#include "support/MprisTestPlayer.h"
#include "support/PrivateSessionBus.h"

namespace {

using namespace qvt;

// A player that answers on a thread of its own, as another application would.
class PlayerThread {
public:
    explicit PlayerThread(const test::PrivateSessionBus& bus) {
        thread_ = std::thread([this, &bus] {
            GMainContext* context = g_main_context_new();
            g_main_context_push_thread_default(context);
            GDBusConnection* connection = bus.connect();
            {
                test::MprisTestPlayer player(connection, "benchplayer", {"One", "Two"});
                player.setPlaying(true);
                loop_ = g_main_loop_new(context, FALSE);
                ready_.set_value();
                g_main_loop_run(loop_);
            }
            g_object_unref(connection);
            g_main_loop_unref(loop_);
            g_main_context_pop_thread_default(context);
            g_main_context_unref(context);
        });
        ready_.get_future().wait();
    }
    ~PlayerThread() {
        g_main_loop_quit(loop_);
        thread_.join();
    }

private:
    std::thread thread_;
    GMainLoop* loop_ = nullptr;
    std::promise<void> ready_;
};

// Sends one request and waits for its answer.
bool snapshotOnce(MediaRemoteSwiftHelper& helper) {
    std::mutex mutex;
    std::condition_variable answered;
    bool done = false, ok = false;
    helper.request("nowPlaying", {}, 5.0, [&](std::optional<MediaRemoteSwiftNowPlayingResponse> answer) {
        std::lock_guard lock(mutex);
        ok = answer && answer->ok && answer->info;
        done = true;
        answered.notify_one();
    });
    std::unique_lock lock(mutex);
    answered.wait(lock, [&] { return done; });
    return ok;
}

void BM_NowPlayingSnapshotThroughHelper(benchmark::State& state) {
    test::PrivateSessionBus bus;
    if (!bus.isRunning()) return state.SkipWithError("dbus-daemon is missing");
    PlayerThread player(bus);
    host::HostRuntime runtime;
    sim::SimLog log;
    host::PosixChildProcesses children;
    auto helper = MediaRemoteSwiftHelper::create(
        runtime, children, log,
        {std::string(QVT_BUNDLE_DIR) + "/Contents/MacOS/quorvantile-media-helper", {}});
    // The first request starts the helper; only the running helper is measured.
    if (!snapshotOnce(*helper)) return state.SkipWithError("the helper did not read the player");
    for (auto _ : state) {
        if (!snapshotOnce(*helper)) return state.SkipWithError("a snapshot failed");
    }
}
BENCHMARK(BM_NowPlayingSnapshotThroughHelper)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace
