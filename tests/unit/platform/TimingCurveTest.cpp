/*
 * Checks the easing of animations: a curve turns the fraction of time passed into a fraction of
 * the way, and interpolation applies such a fraction to numbers and rectangles.
 */
#include <gtest/gtest.h>

#include "platform/TimingCurve.h"

namespace qvt {
namespace {

TEST(TimingCurve, RunsFromZeroToOneAlongItsCurve) {
    const TimingFunction menu{0.2, 0, 0, 1};
    const TimingFunction linear{0, 0, 1, 1};
    struct Case {
        double fraction;
        double linear;
    };
    // Fractions outside 0 to 1 are held at the ends: -1 gives 0 and 2 gives 1.
    for (const Case c : {Case{-1, 0}, Case{0, 0}, Case{0.25, 0.25}, Case{0.5, 0.5}, Case{1, 1}, Case{2, 1}}) {
        EXPECT_NEAR(timingCurveValue(linear, c.fraction), c.linear, 1e-6) << c.fraction;
    }
    EXPECT_EQ(timingCurveValue(menu, 0), 0);
    EXPECT_EQ(timingCurveValue(menu, 1), 1);
    double last = 0;
    for (int step = 1; step < 20; ++step) {
        double value = timingCurveValue(menu, step / 20.0);
        EXPECT_GT(value, last) << "rising at " << step / 20.0;
        last = value;
    }
    // Most of the way is covered early and the end comes softly.
    EXPECT_GT(timingCurveValue(menu, 0.5), 0.85);
    // Compares the second quarter of the time with the last one.
    EXPECT_GT(timingCurveValue(menu, 0.5) - timingCurveValue(menu, 0.25),
              timingCurveValue(menu, 1.0) - timingCurveValue(menu, 0.75));
}

TEST(TimingCurve, InterpolatesPanelValues) {
    EXPECT_DOUBLE_EQ(interpolate(0.0, 1.0, 0.25), 0.25);
    // Halfway, x goes from 0 to 10, y from 10 to 5 and the height from 50 to 60.
    EXPECT_EQ(interpolate(Rect{{0, 10}, {100, 50}}, Rect{{20, 0}, {100, 70}}, 0.5), (Rect{{10, 5}, {100, 60}}));
}

}  // namespace
}  // namespace qvt
