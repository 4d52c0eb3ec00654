/*
 * Works out the taskbar's rectangle from a screen's full frame, a theme and a size, with y growing
 * upward from the bottom edge. Height depends on the size alone and gap on the theme alone, and
 * their sum is the reserved band.
 */
#include "panels/TaskbarGeometry.h"

#include <algorithm>

namespace qvt {

namespace {

constexpr double kMacosDockMaxWidth = 920;
constexpr double kRevealStripHeight = 2;

}  // namespace

double taskbarHeight(TaskbarSize size) {
    switch (size) {
        case TaskbarSize::small: return 40;
        case TaskbarSize::medium: return 48;
        case TaskbarSize::large: return 56;
    }
    return 48;
}

double taskbarBottomGap(TaskbarTheme theme) {
    switch (theme) {
        case TaskbarTheme::islandDock: return 16;
        case TaskbarTheme::macosDock: return 14;
        case TaskbarTheme::win11:
        case TaskbarTheme::retro:
        case TaskbarTheme::productivityDock: return 0;
    }
    return 0;
}

double taskbarReservedHeight(TaskbarTheme theme, TaskbarSize size) {
    return taskbarHeight(size) + taskbarBottomGap(theme);
}

Rect taskbarFrame(const Rect& screen, TaskbarTheme theme, TaskbarSize size) {
    double height = taskbarHeight(size);
    switch (theme) {
        case TaskbarTheme::macosDock: {
            // On a 1440-point screen starting at x 0 this gives 1412, capped to 920, so x is 720 -
            // 460 = 260; at 800 points the width is 772.
            double width = std::min(std::max(screen.width() - 28, 0.0), kMacosDockMaxWidth);
            // The 14 here and the 16 below repeat taskbarBottomGap; change them together, or the
            // reserved band no longer ends at the panel's top edge.
            return {{screen.midX() - width / 2, screen.minY() + 14}, {width, height}};
        }
        case TaskbarTheme::islandDock:
            return {{screen.minX() + 16, screen.minY() + 16}, {std::max(screen.width() - 32, 0.0), height}};
        case TaskbarTheme::win11:
        case TaskbarTheme::retro:
        case TaskbarTheme::productivityDock: break;
    }
    return {{screen.minX(), screen.minY()}, {screen.width(), height}};
}

Rect taskbarRevealStrip(const Rect& screen) {
    return {{screen.minX(), screen.minY()}, {screen.width(), kRevealStripHeight}};
}

}  // namespace qvt
