// WindowThumbnailService: live pictures of other applications' windows for the taskbar's
// window-list popups, captured in the background and kept as PNG bytes in memory.
//
//   auto service = WindowThumbnailService::create({runtime, log, screenCapture});
//   service->setOnThumbnailUpdated([](const std::string& session, std::int64_t windowId, const std::string&
//   url) {
//       // tell the page that asked: it loads the new URL
//   });
//   auto request = service->requestThumbnails({101, 102}, 320, 200, 2.0);   // one item per window, at once
//   ...
//   service->endSession(request.sessionId);
//   auto png = service->cachedData(101, 640, 400);   // what the thumbnail URL scheme serves
//
// One session is active at a time: a request ends the one before and drops its queued captures, and
// a capture that finishes after its session ended delivers nothing. Each window's URL carries a
// revision taken from one counter for the whole service, so no URL ever names two different
// pictures, even after its entry was dropped and made again. A picture at most 2 s old is reused;
// a failed capture keeps the last good picture (the window is captured again on the next request).
// Captures need Screen Recording access and never ask for it. At most two run at once; each waits
// at most 1 s for the window list and 1 s for the picture, and an answer that comes later is ignored.
// The cache drops entries unused for 20 s and keeps at most 96.
//
// Thread affinity: requestThumbnails, endSession and cachedData on the main queue (the cache is
// guarded by a lock, so cachedData is safe anywhere); captures run on the runtime's user-initiated
// global queue; the update callback is called on the main queue.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/Log.h"
#include "platform/Runtime.h"
#include "platform/ScreenCapture.h"
#include "taskbar/thumbnails/ThumbnailOperationQueue.h"

namespace qvt {

class WindowThumbnailService : public std::enable_shared_from_this<WindowThumbnailService> {
public:
    struct Key {
        std::int64_t windowId = 0;
        std::int64_t pixelWidth = 0;
        std::int64_t pixelHeight = 0;

        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& key) const;
    };

    struct Entry {
        std::int64_t revision = 0;
        double updatedAt =
            0;  // monotonic seconds of the last capture that produced a picture or failed without one
        double lastAccessAt = 0;
        std::optional<std::vector<std::uint8_t>> data;
    };

    struct Item {
        std::int64_t windowId = 0;
        std::string url;
        bool isReady = false;

        bool operator==(const Item&) const = default;
    };

    struct Request {
        std::string sessionId;
        std::vector<Item> items;
    };

    using UpdateCallback =
        std::function<void(const std::string& sessionId, std::int64_t windowId, const std::string& url)>;

    struct Ports {
        Runtime& runtime;
        LogSink& log;
        ScreenCapture& screenCapture;
    };

    static constexpr double kFreshSeconds = 2.0;
    static constexpr double kIdleSeconds = 20.0;
    static constexpr std::size_t kMaxEntries = 96;
    static constexpr double kWaitSeconds = 1.0;
    static constexpr double kWindowListSeconds = 1.0;
    static constexpr int kMaxConcurrentCaptures = 2;
    // Sizes beyond this (or not finite) are clamped: no popup shows a bigger picture.
    static constexpr std::int64_t kMaxPixelSide = 8192;

    static std::shared_ptr<WindowThumbnailService> create(Ports ports);

    // Ends the active session and starts a new one; answers its id and one item per window, in order.
    Request requestThumbnails(const std::vector<std::int64_t>& windowIds, double maxWidth, double maxHeight,
                              double scale);
    // Ends the active session when it has this id; any other id changes nothing.
    void endSession(const std::string& sessionId);
    // The PNG bytes held for the window at that size, marking the entry as just used.
    std::optional<std::vector<std::uint8_t>> cachedData(std::int64_t windowId, std::int64_t pixelWidth,
                                                        std::int64_t pixelHeight);
    void setOnThumbnailUpdated(UpdateCallback callback);

    // max(ceil(points x scale), 1) per side, within kMaxPixelSide.
    static std::pair<std::int64_t, std::int64_t> pixelSize(double maxWidth, double maxHeight, double scale);

    // ---- inspection ----
    std::optional<Entry> entry(const Key& key) const;
    std::size_t entryCount() const;
    std::optional<std::string> activeSessionId() const;
    int queuedCaptureCount() const { return operations_->pendingCount() + operations_->runningCount(); }

private:
    struct Job {
        std::int64_t token = 0;
        std::string sessionId;
        Key key;
        double startedAt = 0;
    };
    using Done = ThumbnailOperationQueue::Done;
    using WindowAnswer = std::function<void(std::optional<ShareableWindow>)>;

    explicit WindowThumbnailService(Ports ports);

    bool isCurrentLocked(const Job& job) const;
    bool isCurrent(const Job& job) const;
    void generateThumbnail(Job job, Done done);
    void shareableWindow(std::int64_t windowId, WindowAnswer answer);
    void fetchShareableWindows(std::int64_t windowId, WindowAnswer answer);
    void capture(Job job, const ShareableWindow& window, Done done);
    void encode(Job job, CapturedImage image, Done done);
    void finish(const Job& job, std::optional<std::vector<std::uint8_t>> png, Done done);
    void store(const Job& job, std::optional<std::vector<std::uint8_t>> png);
    void deliverThumbnailUpdate(const Job& job, const std::string& url);
    void pruneLocked(double now);
    DispatchQueue& workQueue();

    Runtime& runtime_;
    Logger logger_;
    ScreenCapture& screenCapture_;
    std::shared_ptr<ThumbnailOperationQueue> operations_;

    mutable std::mutex mutex_;
    std::unordered_map<Key, Entry, KeyHash> entries_;
    struct ShareableWindowsEntry {
        double updatedAt = 0;
        std::unordered_map<std::int64_t, ShareableWindow> windowsById;
    };
    std::optional<ShareableWindowsEntry> shareableWindowsEntry_;
    std::int64_t sessionToken_ = 0;
    std::optional<std::string> activeSessionId_;
    // Every revision handed out comes from here, so none is ever given twice.
    std::int64_t lastRevision_ = 0;
    UpdateCallback onThumbnailUpdated_;
};

}  // namespace qvt
