/*
 * Checks the calculations behind keeping windows clear of the taskbar. A display's bounds and the
 * taskbar's height give a constraint, which holds the bounds and the y where the taskbar's band
 * begins; the other functions take such constraints to find a window's display, to tell whether
 * the window reaches into the band, and to work out a shorter height or a higher origin. Y grows
 * downwards, so a window's bottom is its y plus its height.
 */
#include <gtest/gtest.h>

#include "taskbar/overlap/OverlapGeometry.h"

namespace qvt {
namespace {

const Rect kDisplay{{0, 0}, {1440, 900}};
// Both displays have a 48-point taskbar: 900 - 48 = 852 here and 1080 - 48 = 1032 on the right
// one, which begins at x = 1440 where this one ends.
const ScreenConstraint kMain{kDisplay, 852};
const ScreenConstraint kRight{{{1440, 0}, {1920, 1080}}, 1032};

TEST(OverlapGeometry, TheBandIsScaledToTheDisplayAndMustBeSensible) {
    struct Case {
        const char* name;
        Rect bounds;
        double frameHeight;
        double taskbarHeight;
        std::optional<double> topY;
    };
    // With bounds 1800 high for a frame of 900 the scale is 2, so 48 points become 96 and the band
    // begins at 1800 - 96 = 1704. The limit of 0.55 is itself allowed: 550 of 1000 gives 450,
    // while 550.5 gives no constraint.
    const std::vector<Case> cases = {
        {"same scale", kDisplay, 900, 48, 852},
        {"bounds twice the frame", {{0, 0}, {2880, 1800}}, 900, 48, 1704},
        {"exactly 0.55 of the display", {{0, 0}, {1000, 1000}}, 1000, 550, 450},
        {"just above 0.55", {{0, 0}, {1000, 1000}}, 1000, 550.5, std::nullopt},
        {"no taskbar", kDisplay, 900, 0, std::nullopt},
        {"no display bounds", {}, 900, 48, std::nullopt},
        {"no frame height", kDisplay, 0, 48, std::nullopt},
    };
    for (const Case& c : cases) {
        std::optional<ScreenConstraint> constraint =
            screenConstraint(c.bounds, c.frameHeight, c.taskbarHeight);
        EXPECT_EQ(constraint.has_value(), c.topY.has_value()) << c.name;
        if (constraint && c.topY) {
            EXPECT_DOUBLE_EQ(constraint->taskbarTopY, *c.topY) << c.name;
        }
    }
}

TEST(OverlapGeometry, AWindowBelongsToTheDisplayUnderItsBottomMiddleElseTheOneItOverlapsMost) {
    struct Case {
        const char* name;
        Rect frame;
        std::optional<ScreenConstraint> expected;
    };
    // The first window's bottom middle is (1600, 900), on the right display. The second's is
    // (1250, 1300), below both, so area decides: 440 x 200 = 88000 on the main display against 60
    // x 380 = 22800 on the right.
    const std::vector<Case> cases = {
        {"bottom middle on the right", {{1300, 500}, {600, 400}}, kRight},
        {"bottom middle below every display, more on the main", {{1000, 700}, {500, 600}}, kMain},
        {"outside every display", {{4000, 0}, {100, 100}}, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(constraintForWindow(c.frame, {kMain, kRight}), c.expected) << c.name;
    }
}

TEST(OverlapGeometry, OnlyLargeWindowsThatReachMoreThanOnePointIntoABandCount) {
    struct Case {
        const char* name;
        Rect frame;
        bool overlaps;
    };
    // The band begins at 852. A bottom at 453 + 400 = 853 is one point in and still tolerated;
    // 853.5 is not. The 39-point windows reach well into the band and fail on size alone. The last
    // window is 3 points off the display's origin, just too far to pass as full screen.
    const std::vector<Case> cases = {
        {"bottom at top + 1", {{100, 453}, {600, 400}}, false},
        {"bottom at top + 1.5", {{100, 453.5}, {600, 400}}, true},
        {"39 points high", {{100, 840}, {600, 39}}, false},
        {"39 points wide", {{100, 500}, {39, 400}}, false},
        {"full screen", kDisplay, false},
        {"full screen within 2 points", {{1, -2}, {1441, 901}}, false},
        {"nearly full screen", {{0, 3}, {1440, 900}}, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(overlappingConstraint(c.frame, {kMain}).has_value(), c.overlaps) << c.name;
    }
}

TEST(OverlapGeometry, ShorteningKeepsFortyPointsElseTheWindowMovesUpWithinTheDisplay) {
    // The height left is 852 minus the window's top: 452, then exactly 40, which is still allowed,
    // then 39, which is not. A top at 870 is already below the band's start and leaves nothing.
    EXPECT_EQ(shortenedHeight({{100, 400}, {600, 500}}, kMain), 452);
    EXPECT_EQ(shortenedHeight({{100, 812}, {600, 80}}, kMain), 40);
    EXPECT_EQ(shortenedHeight({{100, 813}, {600, 80}}, kMain), std::nullopt);
    EXPECT_EQ(shortenedHeight({{100, 870}, {600, 80}}, kMain), std::nullopt);
    // The bottom is put on the band's start, 852 - 80 = 772. The taller window would land at 852 -
    // 880 = -28 and is held at the display's top, 0.
    EXPECT_EQ(movedOrigin({{100, 870}, {600, 80}}, kMain), (Point{100, 772}));
    EXPECT_EQ(movedOrigin({{100, 100}, {600, 880}}, kMain), (Point{100, 0}));
}

}  // namespace
}  // namespace qvt
