/*
 * Turns raw contact frames into middle clicks in two stages joined by a one-frame buffer. On the
 * framework's thread, the static callback looks up the listening manager, decodes the records into
 * that buffer and queues a drain unless one is already scheduled. On the manager's serial queue,
 * the drain copies the frame out, feeds the recognizer and posts a click when a gesture completes.
 * Settings changes run on the same queue, so the settings, the recognizer and the device list need
 * no lock there; only the frame buffer and the process-wide listener are locked.
 */
#include "services/trackpad/TrackpadMiddleClickManager.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace qvt {

namespace {

// The one listening manager. The framework's thread reads it while the manager's queue may change
// it, so both go through the lock.
std::mutex listenerLock;
std::weak_ptr<TrackpadMiddleClickManager> listener;

// Copies the bytes instead of casting the pointer, because a field inside a raw record need not be
// aligned for T. T has to be trivially copyable, and the caller vouches that the offset lies
// inside the record.
template <typename T>
T readField(const std::uint8_t* record, std::size_t offset) {
    T value;
    std::memcpy(&value, record + offset, sizeof value);
    return value;
}

}  // namespace

std::size_t decodeTouchRecords(const std::uint8_t* records, std::int32_t count, std::span<TouchSample> out) {
    if (!records || count <= 0) return 0;
    // The smaller of the two sizes wins, so a frame of 20 touches decoded into 16 slots keeps the
    // first 16 and drops the rest.
    std::size_t n = std::min(static_cast<std::size_t>(count), out.size());
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint8_t* record = records + i * kMultitouchRecordStride;
        out[i] = TouchSample{readField<std::int32_t>(record, kMultitouchIdentifierOffset),
                             readField<std::int32_t>(record, kMultitouchFingerIdOffset),
                             readField<float>(record, kMultitouchXOffset),
                             readField<float>(record, kMultitouchYOffset),
                             readField<float>(record, kMultitouchPressureOffset)};
    }
    return n;
}

std::shared_ptr<TrackpadMiddleClickManager> TrackpadMiddleClickManager::create(Ports ports) {
    // The constructor is private, which rules out std::make_shared. A shared_ptr has to own the
    // object from the start, since weak_from_this feeds both the queue tasks and the listener
    // reference.
    return std::shared_ptr<TrackpadMiddleClickManager>(new TrackpadMiddleClickManager(ports));
}

TrackpadMiddleClickManager::TrackpadMiddleClickManager(Ports ports)
    : ports_(ports),
      logger_(ports.log, "TrackpadMiddleClick"),
      eventQueue_(ports.runtime.makeSerialQueue(kQueueLabel, QualityOfService::userInteractive)) {}

TrackpadMiddleClickManager::~TrackpadMiddleClickManager() {
    // A manager going away while listening unregisters, so no callback keeps reaching for it.
    if (isActive_) stopListening();
}

void TrackpadMiddleClickManager::applySettings(const TrackpadMiddleClickSettings& settings) {
    std::weak_ptr<TrackpadMiddleClickManager> weak = weak_from_this();
    // The task holds a copy of the settings and only a weak reference, so a queued change neither
    // depends on the caller's object nor keeps a discarded manager alive.
    eventQueue_->async([weak, settings] {
        auto self = weak.lock();
        if (!self) return;
        if (settings.enabled != self->settings_.enabled) {
            self->logger_.info(std::string("Trackpad middle click enabled=") +
                               (settings.enabled ? "1" : "0"));
        }
        if (settings.gesture != self->settings_.gesture) {
            self->logger_.info("Trackpad middle click gesture=" +
                               std::to_string(static_cast<int>(settings.gesture)));
        }
        // Stored after the comparisons above, which need the old values, and before listening
        // starts, so the first frame is judged by the new settings.
        self->settings_ = settings;
        if (settings.enabled) {
            self->startListening();
        } else {
            self->stopListening();
        }
    });
}

bool TrackpadMiddleClickManager::hasRequiredPermissions() {
    bool listen = ports_.windowServer.preflightListenEventAccess();
    bool post = ports_.windowServer.preflightPostEventAccess();
    if (listen && post) {
        // Clearing the flag once both permissions are present lets a later loss be logged again,
        // while repeated failures in between stay at one message.
        didLogMissingPermissions_ = false;
        return true;
    }
    if (!didLogMissingPermissions_) {
        didLogMissingPermissions_ = true;
        logger_.error(std::string("Missing permissions (inputMonitoring=") + (listen ? "1" : "0") +
                      ", postEvents=" + (post ? "1" : "0") + "); trackpad gestures disabled");
    }
    return false;
}

void TrackpadMiddleClickManager::startListening() {
    // Being active already makes this a no-op, so applying enabled settings again does not
    // register the devices twice. After a failed start the same call tries everything anew.
    if (isActive_ || !hasRequiredPermissions()) return;
    Multitouch& mt = ports_.multitouch;
    if (Result<void> loaded = mt.load(); !loaded) {
        // A missing symbol is named in a line of its own, then the general message follows as for
        // other load errors.
        if (loaded.error().code == "missing_symbol")
            logger_.error("Missing MultitouchSupport symbol: " + loaded.error().message);
        logger_.error("MultitouchSupport unavailable; trackpad gestures disabled");
        return;
    }
    devices_ = mt.devices();
    if (devices_.empty()) {
        logger_.error("No multitouch devices found; trackpad gestures disabled");
        return;
    }
    {
        // Published before any device starts, since a frame may arrive as soon as one does and
        // would otherwise find no manager.
        std::lock_guard lock(listenerLock);
        listener = weak_from_this();
    }
    for (MultitouchDevice device : devices_) {
        mt.registerContactFrameCallback(device, &contactFrameCallback);
        mt.startDevice(device, 0);
    }
    isActive_ = true;
    didLogMissingPermissions_ = false;
    logger_.info("Trackpad middle click listening started (devices=" + std::to_string(devices_.size()) + ")");
}

void TrackpadMiddleClickManager::stopListening() {
    if (!isActive_) return;
    {
        std::lock_guard lock(listenerLock);
        // During destruction the weak reference has already expired, so lock() yields null even
        // when it referred to this manager; that case is cleared too. A different manager that is
        // still alive keeps its place.
        auto current = listener.lock();
        if (!current || current.get() == this) listener.reset();
    }
    Multitouch& mt = ports_.multitouch;
    for (MultitouchDevice device : devices_) {
        // Unregistering and stopping are each used only if the framework offers them. A callback
        // that still arrives finds the listener cleared above and does nothing.
        if (mt.hasUnregister()) mt.unregisterContactFrameCallback(device, &contactFrameCallback);
        if (mt.hasStop()) mt.stopDevice(device);
    }
    devices_.clear();
    recognizer_.reset();
    isActive_ = false;
    {
        // With no frame pending, a drain that is already queued ends without processing. The same
        // holds for a drain that is running when a failed post stops listening from inside its
        // loop.
        std::lock_guard lock(frameLock_);
        pendingFrameTimestamp_ = 0;
        pendingFrameCount_ = 0;
        hasPendingFrame_ = false;
        isFrameProcessingScheduled_ = false;
    }
    logger_.info("Trackpad middle click listening stopped");
}

void TrackpadMiddleClickManager::contactFrameCallback(MultitouchDevice, const std::uint8_t* records,
                                                      std::int32_t count, double timestamp, std::int32_t) {
    // Declared outside the locked block so the frame is handled, and the reference released,
    // without the listener lock. Were this the last reference, the destructor could need that same
    // non-recursive lock. Holding it also keeps the manager alive through the call.
    std::shared_ptr<TrackpadMiddleClickManager> target;
    {
        std::lock_guard lock(listenerLock);
        target = listener.lock();
    }
    if (target) target->handleContactFrame(records, count, timestamp);
}

void TrackpadMiddleClickManager::handleContactFrame(const std::uint8_t* records, std::int32_t count,
                                                    double timestamp) {
    // A missing time is filled in on arrival, so the wait in the queue does not distort gesture
    // durations.
    if (timestamp <= 0) timestamp = ports_.runtime.monotonicNow();
    bool scheduleDrain = false;
    {
        std::lock_guard lock(frameLock_);
        if (!pendingFrameTouches_)
            pendingFrameTouches_ = std::make_unique<std::array<TouchSample, kMaxTouchSamples>>();
        pendingFrameTimestamp_ = timestamp;
        // A frame claiming touches without records counts as no touches.
        pendingFrameCount_ = static_cast<int>(decodeTouchRecords(records, count, *pendingFrameTouches_));
        hasPendingFrame_ = true;
        // The flag stays set while a drain is queued or running, so a burst costs one task. If
        // frames 2 and 3 arrive while frame 1 is being processed, 3 overwrites 2 and the running
        // loop picks up 3 next.
        if (!isFrameProcessingScheduled_) {
            isFrameProcessingScheduled_ = true;
            scheduleDrain = true;
        }
    }
    if (!scheduleDrain) return;
    std::weak_ptr<TrackpadMiddleClickManager> weak = weak_from_this();
    eventQueue_->async([weak] {
        if (auto self = weak.lock()) self->drainPendingFrames();
    });
}

void TrackpadMiddleClickManager::drainPendingFrames() {
    std::array<TouchSample, kMaxTouchSamples> touches;
    std::unique_lock lock(frameLock_);
    while (hasPendingFrame_) {
        double timestamp = pendingFrameTimestamp_;
        int count = pendingFrameCount_;
        // The buffer exists whenever a frame is pending, because it is allocated before the flag
        // is set, and the count cannot exceed its 16 slots.
        std::copy_n(pendingFrameTouches_->begin(), count, touches.begin());
        hasPendingFrame_ = false;
        // Processing runs unlocked so the framework's thread can store the next frame meanwhile.
        // It is also required because a failed post calls stopListening, which takes this lock
        // itself and would deadlock.
        lock.unlock();
        processFrame(std::span<const TouchSample>(touches.data(), static_cast<std::size_t>(count)),
                     timestamp);
        lock.lock();
    }
    // Cleared under the same lock hold that found nothing pending, so a frame arriving just
    // afterwards sees false and schedules its own drain instead of being stranded.
    isFrameProcessingScheduled_ = false;
}

void TrackpadMiddleClickManager::processFrame(std::span<const TouchSample> touches, double timestamp) {
    ++processedFrames_;
    if (timestamp <= 0) timestamp = ports_.runtime.monotonicNow();
    if (recognizer_.processFrame(settings_, touches, timestamp)) postMiddleClick();
}

void TrackpadMiddleClickManager::postMiddleClick() {
    // Access is checked again for each click, because it can be withdrawn after listening started.
    // Without it listening stops, and enabled settings have to be applied again to restart it.
    if (!ports_.windowServer.preflightPostEventAccess()) {
        if (!didLogMissingPostAccess_) {
            didLogMissingPostAccess_ = true;
            logger_.error("Missing Accessibility permission to post events; middle click disabled");
        }
        stopListening();
        return;
    }
    Point at = ports_.pointer.location().value_or(Point{0, 0});
    char text[96];
    std::snprintf(text, sizeof text, "Firing middle click at x=%f, y=%f", at.x, at.y);
    logger_.debug(text);
    ports_.pointer.postMiddleClick(at);
}

}  // namespace qvt
