/*
 * Watches touch frames and decides, once all fingers have lifted, whether the contact was a middle
 * click. processFrame is the entry point and relies on frames in time order, including the one
 * without touches, because finalize judges the candidate there. Between frames, candidate_ holds
 * the start positions and the greatest movement, pressure and touch count so far. A candidate that
 * breaks the touch or duration limit is dropped, and no other starts until a frame without touches
 * has arrived.
 */
#include "services/trackpad/TrackpadGestureRecognizer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>

namespace qvt {

namespace {

// Output beyond 255 characters is cut off, so a long list of touches may lose its end in the log.
// The values go through C varargs: they must match the pattern, and strings must be passed as
// c_str().
std::string format(const char* pattern, auto... values) {
    char text[256];
    std::snprintf(text, sizeof text, pattern, values...);
    return text;
}

std::vector<Point> positionsOf(std::span<const TouchSample> touches) {
    std::vector<Point> positions;
    positions.reserve(touches.size());
    for (const auto& t : touches) positions.push_back({t.x, t.y});
    return positions;
}

template <typename T, typename Print>
std::string bracketed(std::span<const T> items, Print print) {
    std::string text = "[";
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i) text += ", ";
        text += print(items[i]);
    }
    return text + "]";
}

}  // namespace

// Depends on the numeric order of the enumerators: 0 to 3 mean 2 to 5 fingers, and 4 to 7 repeat
// those counts as presses. Value 5 gives 2 + 5 % 4 = 3 fingers, and isPress is true for it.
int TrackpadGestureRecognizer::fingerCount(TrackpadMiddleClickGesture gesture) {
    return 2 + static_cast<int>(gesture) % 4;
}

bool TrackpadGestureRecognizer::isPress(TrackpadMiddleClickGesture gesture) {
    return static_cast<int>(gesture) >= 4;
}

// The diagonal of the box around the points, used as a measure of how far the fingers are spread.
// Points (0,0) and (30,40) give 50; a single point gives 0.
double TrackpadGestureRecognizer::movementScale(std::span<const Point> positions) {
    if (positions.empty()) return 0;
    auto [minX, maxX] = std::minmax_element(positions.begin(), positions.end(),
                                            [](const Point& a, const Point& b) { return a.x < b.x; });
    auto [minY, maxY] = std::minmax_element(positions.begin(), positions.end(),
                                            [](const Point& a, const Point& b) { return a.y < b.y; });
    return std::hypot(maxX->x - minX->x, maxY->y - minY->y);
}

// Picks the `target` touches that lie closest together, so that a stray contact such as a resting
// thumb is likely to be left out of the start positions. With no more touches than `target`, all
// are returned.
std::vector<Point> TrackpadGestureRecognizer::selectStartPositions(std::span<const Point> positions,
                                                                   int target) {
    auto count = static_cast<std::size_t>(std::max(target, 0));
    if (positions.size() <= count) return {positions.begin(), positions.end()};
    std::vector<std::size_t> indices(count);
    for (std::size_t i = 0; i < count; ++i) indices[i] = i;
    std::vector<Point> best(positions.begin(), positions.begin() + static_cast<std::ptrdiff_t>(count));
    double bestScale = movementScale(best);
    std::vector<Point> trial(count);
    // Every combination in lexicographic order of indices; the first of equal diagonals is kept.
    while (true) {
        // Finds the rightmost index that can still grow, raises it and resets those after it to
        // follow on. Choosing 3 of 4 runs through 012, 013, 023, 123; from 013 the last index is
        // at its limit, so the middle one becomes 2. When i reaches 0, every index is at its
        // limit.
        std::size_t i = count;
        while (i > 0 && indices[i - 1] == positions.size() - count + i - 1) --i;
        if (i == 0) break;
        ++indices[i - 1];
        for (std::size_t j = i; j < count; ++j) indices[j] = indices[j - 1] + 1;
        for (std::size_t j = 0; j < count; ++j) trial[j] = positions[indices[j]];
        double scale = movementScale(trial);
        if (scale < bestScale) {
            bestScale = scale;
            best = trial;
        }
    }
    return best;
}

// Pairs each start with a different current touch so that the longest distance is as short as
// possible, which makes the order of touches in a frame irrelevant. Starts (0,0), (10,0) and
// touches (10,0), (1,0) give 10 when paired in order but 1 when swapped, so the result is 1. The
// search tries the pairings recursively and abandons a branch once it is no better than the best
// found.
double TrackpadGestureRecognizer::minimaxMovement(std::span<const Point> start,
                                                  std::span<const Point> current) {
    if (start.empty()) return 0;
    if (current.size() < start.size()) return std::numeric_limits<double>::max();
    double best = std::numeric_limits<double>::max();
    std::vector<bool> used(current.size(), false);
    std::function<void(std::size_t, double)> search = [&](std::size_t index, double running) {
        if (running >= best) return;
        if (index == start.size()) {
            best = running;
            return;
        }
        for (std::size_t j = 0; j < current.size(); ++j) {
            if (used[j]) continue;
            used[j] = true;
            double distance = std::hypot(current[j].x - start[index].x, current[j].y - start[index].y);
            search(index + 1, std::max(running, distance));
            used[j] = false;
        }
    };
    search(0, 0);
    return best;
}

// lastTriggerTime_ is left alone, so switching the feature off and on does not shorten the
// cooldown.
void TrackpadGestureRecognizer::reset() {
    candidate_.reset();
    suppressUntilNoTouches_ = false;
}

void TrackpadGestureRecognizer::suppress(const char* reason) {
    if (!suppressUntilNoTouches_) {
        logger_.debug(format("Suppressing candidate until all touches released (reason=%s)", reason));
    }
    suppressUntilNoTouches_ = true;
    candidate_.reset();
}

bool TrackpadGestureRecognizer::processFrame(const TrackpadMiddleClickSettings& settings,
                                             std::span<const TouchSample> touches, double timestamp) {
    if (!settings.enabled) {
        reset();
        return false;
    }
    int target = fingerCount(settings.gesture);
    int count = static_cast<int>(touches.size());
    if (suppressUntilNoTouches_) {
        // The frame that lifts the suppression still returns false; a new candidate can start with
        // the next frame at the earliest.
        if (count == 0) suppressUntilNoTouches_ = false;
        candidate_.reset();
        return false;
    }
    if (count == 0) return candidate_ ? finalize(settings, timestamp) : false;
    if (count > target + kMaxExtraTouchesAllowed) {
        suppress("extraTouches");
        return false;
    }
    if (!candidate_) {
        if (count < target) return false;
        startCandidate(touches, target, timestamp);
    } else {
        if ((timestamp - candidate_->startTime) * 1000.0 > static_cast<double>(settings.maxDurationMs)) {
            suppress("duration");
            return false;
        }
        candidate_->maxObservedCount = std::max(candidate_->maxObservedCount, count);
    }
    // A new candidate passes through here in its first frame too, so that frame's pressure counts.
    // Its movement is 0 then, because the start positions are among the touches.
    updateCandidate(touches);
    return false;
}

void TrackpadGestureRecognizer::startCandidate(std::span<const TouchSample> touches, int target,
                                               double timestamp) {
    std::vector<Point> positions = positionsOf(touches);
    TapCandidate c;
    c.startTime = timestamp;
    c.fingerCount = target;
    c.maxObservedCount = static_cast<int>(touches.size());
    c.startPositions = selectStartPositions(positions, target);
    // The floor of 1.0 keeps the division in updateCandidate away from zero when the touches
    // coincide.
    c.movementScale = std::max(movementScale(c.startPositions), 1.0);
    std::string ids = bracketed(touches, [](const TouchSample& t) { return std::to_string(t.identifier); });
    std::string pos = bracketed(std::span<const Point>(positions),
                                [](const Point& p) { return format("(%.3f,%.3f)", p.x, p.y); });
    logger_.debug(format("Candidate started (target=%d, touchCount=%zu, scale=%f, ids=%s, pos=%s)", target,
                         touches.size(), c.movementScale, ids.c_str(), pos.c_str()));
    candidate_ = std::move(c);
}

void TrackpadGestureRecognizer::updateCandidate(std::span<const TouchSample> touches) {
    TapCandidate& c = *candidate_;
    // Fingers rarely lift in the same frame. With fewer touches than starts, minimaxMovement
    // returns the largest double, which would spoil the tap, so such frames add only their
    // pressure.
    if (static_cast<int>(touches.size()) >= c.fingerCount) {
        std::vector<Point> current = positionsOf(touches);
        double movement = minimaxMovement(c.startPositions, current) / c.movementScale;
        c.maxMovementNormalized = std::max(c.maxMovementNormalized, movement);
    }
    for (const auto& t : touches) c.maxPressure = std::max(c.maxPressure, static_cast<double>(t.pressure));
}

bool TrackpadGestureRecognizer::finalize(const TrackpadMiddleClickSettings& settings, double timestamp) {
    TapCandidate c = std::move(*candidate_);
    // Cleared before the checks, so an accepted and a rejected candidate alike leave room for the
    // next one.
    candidate_.reset();
    double durationMs = (timestamp - c.startTime) * 1000.0;
    logger_.debug(
        format("Candidate finalize (count0) durationMs=%f maxCount=%d movement=%f scale=%f pressure=%f "
               "cancelled=%d",
               durationMs, c.maxObservedCount, c.maxMovementNormalized, c.movementScale, c.maxPressure,
               c.cancelled ? 1 : 0));
    const char* rejection = nullptr;
    // Checked again here because the frame without touches may be the first to arrive after the
    // limit. The first test that fails names the reason in the log.
    if (durationMs > static_cast<double>(settings.maxDurationMs))
        rejection = "duration";
    else if (c.maxObservedCount < c.fingerCount)
        rejection = "maxCount";
    else if (c.maxMovementNormalized > settings.maxMovement)
        rejection = "movement";
    else if (isPress(settings.gesture) && c.maxPressure < kPressThreshold)
        rejection = "pressure";
    else if (timestamp - lastTriggerTime_ < kTriggerCooldown)
        rejection = "cooldown";
    if (rejection) {
        logger_.debug(std::string("Candidate rejected: ") + rejection);
        return false;
    }
    logger_.info("Candidate accepted; posting middle click");
    // Set only on acceptance, so rejected attempts do not prolong the cooldown.
    lastTriggerTime_ = timestamp;
    return true;
}

}  // namespace qvt
