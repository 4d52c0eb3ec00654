/*
 * Eases an animation: timingCurveValue takes the elapsed fraction as the curve's x, solves for the
 * parameter that yields it, and evaluates y there. The interpolate overloads then apply such a
 * progress to numbers or rectangles. Nothing is kept between calls.
 */
#include "platform/TimingCurve.h"

#include <algorithm>
#include <cmath>

namespace qvt {

namespace {

// One coordinate of the cubic Bézier curve from 0 through the two control values to 1.
double bezier(double first, double second, double t) {
    const double u = 1 - t;
    return 3 * u * u * t * first + 3 * u * t * t * second + t * t * t;
}

// Derivative of bezier in t, the divisor of Newton's step; the two formulas must change together.
double bezierSlope(double first, double second, double t) {
    const double u = 1 - t;
    return 3 * u * u * first + 6 * u * t * (second - first) + 3 * t * t * (1 - second);
}

// The curve parameter whose x is the fraction: Newton's steps, then halving where they stall.
double parameterFor(const TimingFunction& timing, double fraction) {
    double t = fraction;
    for (int step = 0; step < 8; ++step) {
        double error = bezier(timing.c1x, timing.c2x, t) - fraction;
        if (std::abs(error) < 1e-7) return t;
        double slope = bezierSlope(timing.c1x, timing.c2x, t);
        // Dividing by a near-zero slope would throw t far off, so halving takes over.
        if (std::abs(slope) < 1e-6) break;
        t = std::clamp(t - error / slope, 0.0, 1.0);
    }
    // Halving needs x to rise with t, which holds while c1x and c2x lie in 0..1.
    double low = 0, high = 1;
    t = fraction;
    for (int step = 0; step < 60; ++step) {
        double x = bezier(timing.c1x, timing.c2x, t);
        if (std::abs(x - fraction) < 1e-7) break;
        (x < fraction ? low : high) = t;
        t = (low + high) / 2;
    }
    return t;
}

}  // namespace

double timingCurveValue(const TimingFunction& timing, double fraction) {
    // Written negated so that NaN also gives 0.
    if (!(fraction > 0)) return 0;
    if (fraction >= 1) return 1;
    return bezier(timing.c1y, timing.c2y, parameterFor(timing, fraction));
}

// Progress isn't clamped: 10 to 20 at 1.1 gives 21.
double interpolate(double from, double to, double progress) {
    return from + (to - from) * progress;
}

Rect interpolate(const Rect& from, const Rect& to, double progress) {
    return {{interpolate(from.origin.x, to.origin.x, progress), interpolate(from.origin.y, to.origin.y, progress)},
            {interpolate(from.size.width, to.size.width, progress),
             interpolate(from.size.height, to.size.height, progress)}};
}

}  // namespace qvt
