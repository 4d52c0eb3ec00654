/*
 * Searches screen lists front to back and returns copies, with an empty result when nothing fits.
 */
#include "panels/ScreenLookup.h"

namespace qvt {

std::optional<std::uint32_t> displayId(const Screen& screen) {
    return screen.displayNumber();
}

std::optional<Screen> screenForDisplayId(const std::vector<Screen>& screens, std::uint32_t id) {
    for (const auto& screen : screens) {
        // A screen without a display number yields an empty optional, which equals no id, so it is
        // passed over even for id 0.
        if (displayId(screen) == id) return screen;
    }
    return std::nullopt;
}

std::optional<Screen> screenContainingPoint(const std::vector<Screen>& screens, Point point) {
    for (const auto& screen : screens) {
        if (screen.frame.contains(point)) return screen;
    }
    return std::nullopt;
}

std::optional<Screen> mainOrFirstScreen(const Screens& screens) {
    if (auto main = screens.mainScreen()) return main;
    auto all = screens.screens();
    if (all.empty()) return std::nullopt;
    return all.front();
}

}  // namespace qvt
