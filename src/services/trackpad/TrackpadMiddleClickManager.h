// TrackpadMiddleClickManager: listens to the trackpads' contact frames while trackpad middle click
// is on, and posts a middle click at the pointer for each recognised gesture.
//
//   auto manager = TrackpadMiddleClickManager::create({runtime, log, multitouch, pointer, windowServer});
//   manager->applySettings(settings.trackpad.middleClick);   // starts or stops listening
//
// Frames arrive on the framework's thread; each is copied into a fixed buffer under a lock and one
// drain is scheduled on the manager's serial queue, where everything else happens. Frames that come
// faster than they are handled replace each other: only the newest is processed. The framework
// finds the listening manager through one process-wide reference, read and changed under its own
// lock, and the framework itself stays loaded once it was, since its thread may still be inside a
// callback when listening stops. Thread affinity: `applySettings` from any thread (it hops to the
// manager's queue); the frame callback on the framework's thread.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "foundation/settings/SettingsPayload.h"
#include "platform/Log.h"
#include "platform/Multitouch.h"
#include "platform/Runtime.h"
#include "platform/WindowServer.h"
#include "services/trackpad/TrackpadGestureRecognizer.h"

namespace qvt {

class TrackpadMiddleClickManager : public std::enable_shared_from_this<TrackpadMiddleClickManager> {
public:
    static constexpr const char* kQueueLabel = "com.quorvantile.trackpad.middleclick";
    static constexpr int kMaxTouchSamples = 16;

    struct Ports {
        Runtime& runtime;
        LogSink& log;
        Multitouch& multitouch;
        PointerEvents& pointer;
        WindowServer& windowServer;
    };

    static std::shared_ptr<TrackpadMiddleClickManager> create(Ports ports);
    ~TrackpadMiddleClickManager();

    void applySettings(const TrackpadMiddleClickSettings& settings);
    // One contact frame, on the framework's thread: copied, and a drain scheduled.
    void handleContactFrame(const std::uint8_t* records, std::int32_t count, double timestamp);

    bool isActive() const { return isActive_.load(); }
    std::uint64_t processedFrames() const { return processedFrames_.load(); }

    // The framework's callback: a plain function that finds the listening manager.
    static void contactFrameCallback(MultitouchDevice device, const std::uint8_t* records, std::int32_t count,
                                     double timestamp, std::int32_t frame);

private:
    explicit TrackpadMiddleClickManager(Ports ports);

    bool hasRequiredPermissions();
    void startListening();
    void stopListening();
    void drainPendingFrames();
    void processFrame(std::span<const TouchSample> touches, double timestamp);
    void postMiddleClick();

    Ports ports_;
    Logger logger_;
    std::shared_ptr<DispatchQueue> eventQueue_;
    TrackpadMiddleClickSettings settings_;
    TrackpadGestureRecognizer recognizer_{logger_};
    std::vector<MultitouchDevice> devices_;
    std::atomic<bool> isActive_ = false;
    bool didLogMissingPermissions_ = false;
    bool didLogMissingPostAccess_ = false;
    std::atomic<std::uint64_t> processedFrames_ = 0;

    std::mutex frameLock_;
    double pendingFrameTimestamp_ = 0;
    int pendingFrameCount_ = 0;
    std::unique_ptr<std::array<TouchSample, kMaxTouchSamples>> pendingFrameTouches_;
    bool hasPendingFrame_ = false;
    bool isFrameProcessingScheduled_ = false;
};

// Reads `count` touch records laid out as the framework hands them over (at most `out.size()`).
std::size_t decodeTouchRecords(const std::uint8_t* records, std::int32_t count, std::span<TouchSample> out);

}  // namespace qvt
