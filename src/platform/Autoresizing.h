// Autoresizing: how the platform moves and resizes a subview when its superview changes size,
// following the subview's autoresizing mask (Panels.h). Every window-system adapter lays views out
// with this one rule, so a view tree behaves the same on all of them.
//
//   Rect laidOut = autoresizedFrame(child->frame(), child->autoresizingMask(), oldSize, newSize);
//
// On each axis the change of the superview's length is shared among the flexible parts (the
// margin before, the length, the margin after) in proportion to their current sizes; when all
// flexible parts are zero it is shared equally. A length never becomes negative.
// A plain function; no thread affinity.
#pragma once

#include <algorithm>

#include "platform/Geometry.h"
#include "platform/Panels.h"

namespace qvt {

namespace detail {
inline void resizeAxis(double& origin, double& length, double oldSuper, double newSuper, bool minFlexible,
                       bool lengthFlexible, bool maxFlexible) {
    double delta = newSuper - oldSuper;
    if (delta == 0) return;
    double before = origin;
    double after = oldSuper - origin - length;
    double total = (minFlexible ? before : 0) + (lengthFlexible ? length : 0) + (maxFlexible ? after : 0);
    int count = int(minFlexible) + int(lengthFlexible) + int(maxFlexible);
    if (count == 0) return;
    auto share = [&](bool flexible, double size) {
        if (!flexible) return 0.0;
        return total > 0 ? delta * size / total : delta / count;
    };
    origin += share(minFlexible, before);
    length = std::max(0.0, length + share(lengthFlexible, length));
}
}  // namespace detail

inline Rect autoresizedFrame(Rect frame, unsigned mask, Size oldSuper, Size newSuper) {
    detail::resizeAxis(frame.origin.x, frame.size.width, oldSuper.width, newSuper.width,
                       mask & Autoresizing::minXMargin, mask & Autoresizing::widthSizable,
                       mask & Autoresizing::maxXMargin);
    detail::resizeAxis(frame.origin.y, frame.size.height, oldSuper.height, newSuper.height,
                       mask & Autoresizing::minYMargin, mask & Autoresizing::heightSizable,
                       mask & Autoresizing::maxYMargin);
    return frame;
}

}  // namespace qvt
