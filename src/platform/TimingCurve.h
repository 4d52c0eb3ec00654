// TimingCurve: where an animation stands part-way through, along its cubic timing curve, and the
// panel values in between, the same for every platform's panels.
//
//   double p = timingCurveValue({0.2, 0, 0, 1}, 0.5);   // about 0.9: a fast start, a soft end
//   double alpha = interpolate(0.0, 1.0, p);
//   Rect frame = interpolate(startFrame, endFrame, p);
//
// Plain functions; no thread affinity.
#pragma once

#include "platform/Geometry.h"
#include "platform/Panels.h"

namespace qvt {

// The curve's progress (0 ... 1) at the fraction of the duration that has passed; fractions
// outside 0 ... 1 are clamped.
double timingCurveValue(const TimingFunction& timing, double fraction);

double interpolate(double from, double to, double progress);
Rect interpolate(const Rect& from, const Rect& to, double progress);

}  // namespace qvt
