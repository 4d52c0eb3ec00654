// BackdropColors: the tints behind the panels' web views, and the levels of the context-menu panels.
#pragma once

#include <cstdint>

#include "platform/Panels.h"

namespace qvt {

// The tint a TaskbarTintView has when made without a colour: a dark slate.
inline constexpr Color taskbarTintDefaultColor() {
    return sRGB255(15, 23, 42, 0.8);
}
// The taskbar's tint in the theme "islandDock".
inline constexpr Color islandDockTintColor() {
    return sRGB255(28, 28, 28, 0.9);
}
// The taskbar's tint in the theme "macosDock".
inline constexpr Color darkTintColor() {
    return sRGB255(12, 12, 12, 0.75);
}
// The top layer of the quick-settings placeholder.
inline constexpr Color quickSettingsOverlayColor() {
    return sRGB255(32, 32, 32, 0.75);
}

// The context menus float just above the taskbar's popups (28).
inline constexpr std::int64_t kTrayMenuLevel = 29;
inline constexpr std::int64_t kTaskbarContextMenuLevel = 29;

}  // namespace qvt
