// WindowSpec: how one kind of panel is made: the route its web view shows, its default content size,
// the level it floats at and how it behaves across Spaces.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/windows/WindowCase.h"
#include "platform/Geometry.h"
#include "platform/Panels.h"

namespace qvt {

// Raw window-level numbers, as the window server orders them.
using WindowLevel = std::int64_t;
inline constexpr WindowLevel kNormalWindowLevel = 0;
inline constexpr WindowLevel kFloatingWindowLevel = 3;

// Window collection-behaviour bits, as the platform numbers them (Panels.h).
using WindowCollectionBehavior = std::uint64_t;
inline constexpr WindowCollectionBehavior kCanJoinAllSpaces = CollectionBehavior::canJoinAllSpaces;
inline constexpr WindowCollectionBehavior kFullScreenAuxiliary = CollectionBehavior::fullScreenAuxiliary;

struct WindowSpec {
    WindowCase id = WindowCase::taskbar;
    std::string route;
    Size defaultSize;
    WindowLevel level = kNormalWindowLevel;
    WindowCollectionBehavior collectionBehavior = 0;

    bool operator==(const WindowSpec&) const = default;
};

}  // namespace qvt
