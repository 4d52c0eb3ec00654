/*
 * Feeds made-up finger frames to the trackpad middle-click manager and checks when a click is
 * posted. Applying settings starts listening if the permissions, the multitouch framework and a
 * device are there. Frames are then handled when the runtime runs, so a frame has no effect until
 * runUntilIdle. Once the fingers lift, the gesture is either clicked or rejected with a logged
 * reason. Listening ends when the settings turn it off, a post is refused or the manager is
 * released. The recognizer's geometry helpers are also called directly, without frames.
 */
#include <gtest/gtest.h>

#include "platform/sim/SimMac.h"
#include "services/trackpad/TrackpadMiddleClickManager.h"

namespace qvt {
namespace {

using sim::SimTouch;
using Touches = std::vector<SimTouch>;

TrackpadMiddleClickSettings enabled(
    TrackpadMiddleClickGesture gesture = TrackpadMiddleClickGesture::threeFingerTap) {
    TrackpadMiddleClickSettings s;
    s.enabled = true;
    s.gesture = gesture;
    return s;
}

// Three fingers close together around (0.5, 0.5), in the framework's normalised units.
Touches three(float dx = 0, float pressure = 0.2f) {
    // dx shifts the three fingers alike, so the distance each one moves between two frames is just
    // the difference of their dx.
    return {
        {1, 0.40f + dx, 0.50f, pressure}, {2, 0.45f + dx, 0.53f, pressure}, {3, 0.50f + dx, 0.50f, pressure}};
}

class TrackpadMiddleClick : public ::testing::Test {
protected:
    void SetUp() override {
        mac.privacy.grant(sim::PrivacyService::listenEvent);
        mac.privacy.grant(sim::PrivacyService::postEvent);
    }
    void apply(const TrackpadMiddleClickSettings& settings) {
        manager->applySettings(settings);
        mac.runtime.runUntilIdle();
    }
    // Each frame is handled before the next arrives, as at a trackpad's pace.
    void frames(std::initializer_list<std::pair<double, Touches>> sequence) {
        for (const auto& [at, touches] : sequence) {
            mac.system.multitouch.touch(at, touches);
            mac.runtime.runUntilIdle();
        }
    }
    std::size_t clicks() const { return mac.system.pointer.clicks.size(); }

    sim::SimMac mac;
    std::shared_ptr<TrackpadMiddleClickManager> manager = TrackpadMiddleClickManager::create(
        {mac.runtime, mac.log, mac.system.multitouch, mac.system.pointer, mac.windowServer});
};

TEST_F(TrackpadMiddleClick, AQuickThreeFingerTapClicksOnceAtThePointer) {
    apply(enabled());
    ASSERT_TRUE(mac.system.multitouch.isListening());
    EXPECT_TRUE(mac.log.contains(LogLevel::info, "Trackpad middle click listening started (devices=1)"));
    // The tap lasts 0.15 s and the fingers drift by 0.002, both within the limits; the empty frame
    // is the lift that ends it.
    frames({{100.00, three()}, {100.05, three(0.002f)}, {100.15, {}}});
    ASSERT_EQ(clicks(), 1u);
    EXPECT_EQ(mac.system.pointer.clicks[0], (Point{640, 400}));
    EXPECT_TRUE(mac.log.contains(LogLevel::info, "Candidate accepted; posting middle click"));
}

TEST_F(TrackpadMiddleClick, GesturesAreJudgedByCountDurationMovementPressureAndCooldown) {
    using G = TrackpadMiddleClickGesture;
    // A row plays frames as pairs of time in seconds and touches, where an empty list means that
    // all fingers are lifted. It gives the total of clicks and a piece of text that the log must
    // contain.
    struct Case {
        const char* name;
        G gesture;
        std::vector<std::pair<double, Touches>> frames;
        std::size_t clicks;
        const char* log;
    };
    Touches two{{1, 0.40f, 0.50f}, {2, 0.45f, 0.53f}};
    Touches six = three();
    // Fingers 4 to 6 land at x = 0.4, 0.5 and 0.6, making six in all, one more than the 3 + 2 that
    // a three-finger gesture tolerates.
    for (int i = 4; i <= 6; ++i) six.push_back({i, 0.1f * i, 0.2f});
    // The rows bracket the limits. A hold of 0.32 s is too long where the 0.15 s tap above passed.
    // Pressure 0.3 alone is too light for a press, but 0.3 followed by 0.7 is accepted, so a later
    // frame can supply the force. A second tap lifted at 10.12, 0.07 s after the first, falls in
    // the cooldown; one lifted at 10.35, 0.30 s after it, clicks again.
    const Case cases[] = {
        {"two then a third finger",
         G::threeFingerTap,
         {{10.0, two}, {10.03, three()}, {10.1, {}}},
         1,
         "accepted"},
        {"never enough fingers", G::threeFingerTap, {{10.0, two}, {10.1, {}}}, 0, ""},
        {"six fingers suppress until all lift",
         G::threeFingerTap,
         {{10.0, three()}, {10.02, six}, {10.1, {}}},
         0,
         "reason=extraTouches"},
        {"held too long",
         G::threeFingerTap,
         {{10.0, three()}, {10.3, three()}, {10.32, {}}},
         0,
         "reason=duration"},
        {"moved too far",
         G::threeFingerTap,
         {{10.0, three()}, {10.05, three(20.0f)}, {10.1, {}}},
         0,
         "Candidate rejected: movement"},
        {"press too light",
         G::threeFingerPress,
         {{10.0, three(0, 0.3f)}, {10.1, {}}},
         0,
         "Candidate rejected: pressure"},
        {"firm press",
         G::threeFingerPress,
         {{10.0, three(0, 0.3f)}, {10.05, three(0, 0.7f)}, {10.1, {}}},
         1,
         "accepted"},
        {"a tap ignores pressure", G::threeFingerTap, {{10.0, three(0, 0.0f)}, {10.1, {}}}, 1, "accepted"},
        {"second tap within the cooldown",
         G::threeFingerTap,
         {{10.0, three()}, {10.05, {}}, {10.08, three()}, {10.12, {}}},
         1,
         "Candidate rejected: cooldown"},
        {"two taps apart",
         G::threeFingerTap,
         {{10.0, three()}, {10.05, {}}, {10.3, three()}, {10.35, {}}},
         2,
         "accepted"},
    };
    for (const auto& c : cases) {
        sim::SimMac fresh;
        fresh.privacy.grant(sim::PrivacyService::listenEvent);
        fresh.privacy.grant(sim::PrivacyService::postEvent);
        auto m = TrackpadMiddleClickManager::create(
            {fresh.runtime, fresh.log, fresh.system.multitouch, fresh.system.pointer, fresh.windowServer});
        m->applySettings(enabled(c.gesture));
        fresh.runtime.runUntilIdle();
        for (const auto& [at, touches] : c.frames) {
            fresh.system.multitouch.touch(at, touches);
            fresh.runtime.runUntilIdle();
        }
        EXPECT_EQ(fresh.system.pointer.clicks.size(), c.clicks) << c.name;
        EXPECT_TRUE(fresh.log.contains(c.log)) << c.name;
    }
}

TEST_F(TrackpadMiddleClick, TheTightestClusterOfFingersStartsTheGesture) {
    std::vector<Point> positions{{0, 0}, {10, 10}, {10.5, 10}, {10, 10.5}};
    // The three fingers near (10, 10) are at most about 0.71 apart, while a choice that includes
    // (0, 0) spans more than 14.
    EXPECT_EQ(TrackpadGestureRecognizer::selectStartPositions(positions, 3),
              (std::vector<Point>{{10, 10}, {10.5, 10}, {10, 10.5}}));
    // Ties keep the first combination.
    std::vector<Point> square{{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    EXPECT_EQ(TrackpadGestureRecognizer::selectStartPositions(square, 2),
              (std::vector<Point>{{0, 0}, {1, 0}}));
    EXPECT_EQ(TrackpadGestureRecognizer::movementScale(std::vector<Point>{}), 0.0);
    // Movement pairs each start with a distinct finger, minimising the largest distance.
    std::vector<Point> start{{0, 0}, {1, 0}};
    std::vector<Point> swapped{{1.1, 0}, {0.1, 0}};
    // Pairing by list position would give distances of 1.1 and 0.9, hence a result of 1.1;
    // crossing the pairs gives 0.1 twice. The order in which a frame lists its fingers therefore
    // does not count as movement.
    EXPECT_NEAR(TrackpadGestureRecognizer::minimaxMovement(start, swapped), 0.1, 1e-9);
    // Different numbers of fingers cannot be paired, so the result is the largest double, which
    // reads as too much movement for a smaller limit.
    EXPECT_EQ(TrackpadGestureRecognizer::minimaxMovement(start, std::vector<Point>{{0, 0}}),
              std::numeric_limits<double>::max());
}

TEST_F(TrackpadMiddleClick, DisablingMidGestureDropsItAndStopsListening) {
    apply(enabled());
    frames({{20.0, three()}});
    // Default settings have the feature off, so this stops the manager with three fingers still
    // down; the lift at 20.1 would otherwise have completed a 0.1 s tap.
    apply(TrackpadMiddleClickSettings{});
    EXPECT_FALSE(mac.system.multitouch.isListening());
    frames({{20.1, {}}});
    EXPECT_EQ(clicks(), 0u);
    EXPECT_TRUE(mac.log.contains(LogLevel::info, "Trackpad middle click listening stopped"));
}

TEST_F(TrackpadMiddleClick, MissingPermissionsFrameworkOrDevicesLeaveItIdleWithOneLogLine) {
    mac.privacy.revoke(sim::PrivacyService::listenEvent);
    apply(enabled());
    // Even with a changed gesture, the same missing permission must not be logged a second time.
    apply(enabled(TrackpadMiddleClickGesture::fourFingerTap));
    EXPECT_FALSE(manager->isActive());
    int lines = 0;
    for (const auto& e : mac.log.entries())
        lines += e.message.find("Missing permissions (inputMonitoring=0, postEvents=1)") == 0;
    EXPECT_EQ(lines, 1);

    mac.privacy.grant(sim::PrivacyService::listenEvent);
    mac.system.multitouch.missingRequiredSymbol = "MTDeviceStart";
    apply(enabled());
    EXPECT_TRUE(mac.log.contains(LogLevel::error, "Missing MultitouchSupport symbol: MTDeviceStart"));
    EXPECT_TRUE(
        mac.log.contains(LogLevel::error, "MultitouchSupport unavailable; trackpad gestures disabled"));
    mac.system.multitouch.missingRequiredSymbol.reset();
    mac.system.multitouch.deviceList.clear();
    // These settings equal the ones applied just before. Applying them again still retries the
    // start, which is how the next obstacle, the empty device list, gets noticed.
    apply(enabled());
    EXPECT_TRUE(mac.log.contains(LogLevel::error, "No multitouch devices found; trackpad gestures disabled"));
    EXPECT_FALSE(manager->isActive());
}

TEST_F(TrackpadMiddleClick, ARefusedPostStopsListening) {
    apply(enabled());
    // The permission goes away after listening has begun, so the refusal surfaces only when the
    // finished tap tries to post its click.
    mac.privacy.revoke(sim::PrivacyService::postEvent);
    frames({{30.0, three()}, {30.1, {}}});
    EXPECT_EQ(clicks(), 0u);
    EXPECT_FALSE(mac.system.multitouch.isListening());
    EXPECT_TRUE(mac.log.contains(LogLevel::error, "Missing Accessibility permission to post events"));
}

TEST_F(TrackpadMiddleClick, FramesArrivingFasterThanTheyAreHandledKeepOnlyTheNewest) {
    apply(enabled());
    std::vector<SimTouch> seventeen;
    for (int i = 0; i < 17; ++i) seventeen.push_back({i, 0.01f * i, 0.5f});
    // The runtime does not run between these calls, so the frames pile up before the first is
    // handled and a newer one replaces the one waiting.
    mac.system.multitouch.touch(40.0, three());
    mac.system.multitouch.touch(40.01, three(0.001f));
    mac.system.multitouch.touch(40.02, seventeen);
    mac.runtime.runUntilIdle();
    EXPECT_EQ(manager->processedFrames(), 1u) << "one drain for three frames";
    // Sixteen records at most are read: more than 3 + 2 fingers suppresses the gesture.
    EXPECT_TRUE(mac.log.contains("reason=extraTouches"));
    // A count with no records counts as no touches, and a timestamp of 0 takes the uptime.
    mac.runtime.advance(50.0);
    mac.system.multitouch.touch(0, {}, 3);
    mac.runtime.runUntilIdle();
    EXPECT_EQ(manager->processedFrames(), 2u);
}

TEST_F(TrackpadMiddleClick, AManagerGoneFromUnderTheFrameworkIsNotCalled) {
    apply(enabled());
    // Releasing the manager must end listening, since the framework's callback would otherwise
    // reach a destroyed object at the touch below.
    manager.reset();
    EXPECT_FALSE(mac.system.multitouch.isListening());
    mac.system.multitouch.touch(50.0, three());
    mac.runtime.runUntilIdle();
    EXPECT_EQ(clicks(), 0u);
}

}  // namespace
}  // namespace qvt
