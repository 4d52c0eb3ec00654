/*
 * Turns reported path changes into delayed, merged callbacks. The `StreamHandle` given to the
 * caller owns the stream, while the registry keeps only weak pointers, so dropping the handle ends
 * it. `reportChange` picks the matching streams under the lock, then schedules their callbacks
 * after releasing it.
 */
#include "platform/sim/SimFileEvents.h"

#include <algorithm>
#include <atomic>

namespace qvt::sim {

struct SimFileEvents::Stream {
    std::vector<std::string> folders;
    double latency = 0;
    std::shared_ptr<DispatchQueue> queue;
    std::function<void()> onChange;
    // Both flags are atomic because handles and queued callbacks touch them without holding the
    // registry's lock.
    std::atomic<bool> pending = false;
    std::atomic<bool> stopped = false;

    bool follows(const std::string& path) const {
        return std::any_of(folders.begin(), folders.end(), [&](const std::string& folder) {
            // The character after the folder must be a slash, so "/a/b" follows "/a/b/c" but not
            // "/a/bc".
            return path == folder ||
                   (path.starts_with(folder) && path.size() > folder.size() && path[folder.size()] == '/');
        });
    }
};

namespace {

class StreamHandle final : public FileEventStream {
public:
    explicit StreamHandle(std::shared_ptr<SimFileEvents::Stream> stream) : stream_(std::move(stream)) {}
    // The flag matters when `reportChange` still holds a strong reference: the stream outlives its
    // handle for a moment but must not call back.
    ~StreamHandle() override { stream_->stopped = true; }

private:
    std::shared_ptr<SimFileEvents::Stream> stream_;
};

}  // namespace

Result<std::unique_ptr<FileEventStream>> SimFileEvents::startStream(std::vector<std::string> folders,
                                                                    double latency,
                                                                    std::shared_ptr<DispatchQueue> queue,
                                                                    std::function<void()> onChange) {
    std::lock_guard lock(mutex_);
    // An empty folder list fails like a forced failure, and neither counts as started.
    if (failing_ || folders.empty()) return makeError("stream_failed", "Could not follow the folders");
    auto stream = std::make_shared<Stream>();
    stream->folders = std::move(folders);
    stream->latency = latency;
    stream->queue = std::move(queue);
    stream->onChange = std::move(onChange);
    streams_.push_back(stream);
    ++started_;
    return std::unique_ptr<FileEventStream>(std::make_unique<StreamHandle>(stream));
}

void SimFileEvents::reportChange(const std::string& path) {
    std::vector<std::shared_ptr<Stream>> following;
    {
        std::lock_guard lock(mutex_);
        std::erase_if(streams_, [](const auto& weak) { return weak.expired(); });
        for (const auto& weak : streams_) {
            if (auto stream = weak.lock(); stream && !stream->stopped && stream->follows(path)) {
                following.push_back(stream);
            }
        }
    }
    for (const auto& stream : following) {
        // Only the first change schedules a call. With a latency of 0.5, changes at 0, 0.1 and 0.4
        // seconds give one call at 0.5.
        if (stream->pending.exchange(true)) continue;
        // The weak capture keeps a queued call from prolonging the stream's life.
        stream->queue->asyncAfter(stream->latency, [weak = std::weak_ptr<Stream>(stream)] {
            auto alive = weak.lock();
            if (!alive || alive->stopped) return;
            // Cleared before the callback, so a change reported while it runs schedules another
            // call.
            alive->pending = false;
            alive->onChange();
        });
    }
}

void SimFileEvents::failStreams(bool fail) {
    std::lock_guard lock(mutex_);
    failing_ = fail;
}

int SimFileEvents::liveStreamCount() const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(std::count_if(streams_.begin(), streams_.end(), [](const auto& weak) {
        auto stream = weak.lock();
        return stream && !stream->stopped;
    }));
}

int SimFileEvents::startedStreamCount() const {
    std::lock_guard lock(mutex_);
    return started_;
}

}  // namespace qvt::sim
