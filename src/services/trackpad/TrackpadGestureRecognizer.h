// TrackpadGestureRecognizer: tells a configured multi-finger tap or press apart from everything else
// the fingers do, one contact frame at a time.
//
//   TrackpadGestureRecognizer recognizer(logger);
//   if (recognizer.processFrame(settings, touches, timestamp)) postMiddleClick();
//
// A candidate starts once the configured number of fingers is down; it is judged when every finger
// has lifted, by its duration, the most fingers seen, how far the fingers moved relative to the
// size of their cluster, their pressure (press gestures) and the time since the last click. Too
// many fingers, or holding too long, suppresses recognition until every finger has lifted.
// Thread affinity: one queue at a time (the manager's event queue).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "foundation/settings/SettingsPayload.h"
#include "platform/Geometry.h"
#include "platform/Log.h"

namespace qvt {

struct TouchSample {
    std::int32_t identifier = 0;
    std::int32_t fingerId = 0;
    float x = 0;
    float y = 0;
    float pressure = 0;
};

struct TapCandidate {
    double startTime = 0;
    int fingerCount = 0;
    int maxObservedCount = 0;
    std::vector<Point> startPositions;
    double movementScale = 1.0;
    double maxMovementNormalized = 0;
    double maxPressure = 0;
    bool cancelled = false;
};

class TrackpadGestureRecognizer {
public:
    static constexpr double kPressThreshold = 0.55;
    static constexpr double kTriggerCooldown = 0.12;
    static constexpr int kMaxExtraTouchesAllowed = 2;

    explicit TrackpadGestureRecognizer(const Logger& logger) : logger_(logger) {}

    // True when this frame completes an accepted gesture and a middle click is due.
    bool processFrame(const TrackpadMiddleClickSettings& settings, std::span<const TouchSample> touches,
                      double timestamp);
    // Drops the candidate and forgets any suppression (listening stopped or settings changed).
    void reset();

    const std::optional<TapCandidate>& candidate() const { return candidate_; }
    bool isSuppressed() const { return suppressUntilNoTouches_; }

    static int fingerCount(TrackpadMiddleClickGesture gesture);
    static bool isPress(TrackpadMiddleClickGesture gesture);
    // The diagonal of the positions' bounding box; 0 for none.
    static double movementScale(std::span<const Point> positions);
    // The tightest cluster of `target` positions (all of them when there are no more than that).
    static std::vector<Point> selectStartPositions(std::span<const Point> positions, int target);
    // The smallest, over all pairings of start positions with distinct current ones, of the largest
    // distance within the pairing; the largest double when there are fewer current positions.
    static double minimaxMovement(std::span<const Point> start, std::span<const Point> current);

private:
    void suppress(const char* reason);
    void startCandidate(std::span<const TouchSample> touches, int target, double timestamp);
    void updateCandidate(std::span<const TouchSample> touches);
    bool finalize(const TrackpadMiddleClickSettings& settings, double timestamp);

    const Logger& logger_;
    std::optional<TapCandidate> candidate_;
    bool suppressUntilNoTouches_ = false;
    double lastTriggerTime_ = 0;
};

}  // namespace qvt
