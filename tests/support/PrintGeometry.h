// Readable gtest output for geometry values.
#pragma once

#include <ostream>

#include "platform/Geometry.h"

namespace qvt {

// Lets gtest print geometry in failure messages; the overloads sit in the types' own namespace
// because gtest finds them by argument-dependent lookup.
inline void PrintTo(const Rect& r, std::ostream* os) {
    *os << "(" << r.origin.x << ", " << r.origin.y << ", " << r.size.width << ", " << r.size.height << ")";
}
inline void PrintTo(const Point& p, std::ostream* os) {
    *os << "(" << p.x << ", " << p.y << ")";
}
inline void PrintTo(const Size& s, std::ostream* os) {
    *os << s.width << " x " << s.height;
}

}  // namespace qvt
