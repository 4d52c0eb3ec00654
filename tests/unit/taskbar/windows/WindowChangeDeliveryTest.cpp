/*
 * Checks that the polled window list is delivered once for each real change and not again while
 * nothing changes. The parameterised tests let the list settle, note how many deliveries there
 * were, change one fact of the simulated desktop and count deliveries over the following polls. A
 * separate test follows an icon that is drawn only after the first list has gone out. Polls come
 * every 0.75 s of simulated time, so advancing by multiples of that runs a known number of them.
 */
#include <gtest/gtest.h>

#include <functional>

#include "WindowsFixture.h"
#include "platform/sim/SimImages.h"

namespace qvt {
namespace {

// One way to change the desktop. The function receives both window numbers, and a case that needs
// only one leaves the other unnamed.
struct ChangeCase {
    const char* name;
    std::function<void(sim::SimMac& mac, std::uint32_t first, std::uint32_t second)> change;
};

// Two windows of one application, polled until the list has settled; each case changes one fact
// of the desktop, and the list must follow it exactly once.
class WindowChangeDelivery : public WindowsFixture, public ::testing::WithParamInterface<ChangeCase> {
protected:
    void SetUp() override {
        int safari = launch("Safari", "com.apple.Safari");
        first = open(safari, "Start Page", {{100, 100}, {800, 600}});
        second = open(safari, "Downloads", {{300, 200}, {800, 600}});
        start();
        // Two polls give late results, such as icons, time to arrive; otherwise one of them could
        // be counted as the change under test.
        mac.runtime.advance(0.75 * 2);
        settled = delivered.size();
    }

    std::uint32_t first = 0;
    std::uint32_t second = 0;
    std::size_t settled = 0;
};

TEST_P(WindowChangeDelivery, DeliversTheChangedListOnceAndThenNothing) {
    auto before = delivered.back();
    GetParam().change(mac, first, second);
    mac.runtime.advance(0.75);
    // Stops the test here on a wrong count, before the contents are compared.
    ASSERT_EQ(delivered.size(), settled + 1);
    EXPECT_NE(delivered.back(), before);
    // The delivered list is compared with one built afresh, so it must show the present desktop
    // and not merely differ from the old list.
    EXPECT_EQ(delivered.back().windows, provider->buildSnapshot(std::nullopt).windows);
    EXPECT_EQ(provider->currentSnapshot(), delivered.back());
    // Three more polls of the unchanged desktop must stay silent.
    mac.runtime.advance(0.75 * 3);
    EXPECT_EQ(delivered.size(), settled + 1);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, WindowChangeDelivery,
    ::testing::Values(
        ChangeCase{"titleOnly",
                   [](auto& mac, auto first, auto) { mac.desktop.setTitle(first, "Favourites"); }},
        // The same titles on other windows: the list differs although its texts, taken together, do not.
        ChangeCase{"titlesSwapped",
                   [](auto& mac, auto first, auto second) {
                       // For a moment both windows are called "Downloads", but no time passes
                       // before the next line, so no poll sees that state and one delivery is
                       // still right.
                       mac.desktop.setTitle(first, "Downloads");
                       mac.desktop.setTitle(second, "Start Page");
                   }},
        ChangeCase{"minimised", [](auto& mac, auto, auto second) { mac.desktop.setMinimized(second, true); }},
        ChangeCase{"activeOnly", [](auto& mac, auto first, auto) { mac.desktop.focusWindow(first); }},
        ChangeCase{"displayOnly",
                   [](auto& mac, auto, auto) {
                       mac.desktop.setDisplays({{9, {{0, 0}, {1440, 900}}}});
                   }},
        ChangeCase{"windowClosed", [](auto& mac, auto, auto second) { mac.desktop.closeWindow(second); }}),
    [](const auto& info) { return std::string(info.param.name); });

class IconChangeDelivery : public WindowsFixture {};

TEST_F(IconChangeDelivery, AnIconDrawnAfterTheFirstListIsDeliveredAsAChangeOfTheIconAlone) {
    mac.workspace.installApp(
        {.name = "Mail",
         .bundleIdentifier = "com.apple.mail",
         .iconFile = "AppIcon",
         .resources = {{"AppIcon.icns", sim::SimImages::solidPNG(64, {20, 90, 200, 255})}}});
    int mail = mac.workspace.launchApp("com.apple.mail")->processIdentifier;
    open(mail, "Inbox");
    start();
    // Both assertions guard the indexing below, which would be invalid on an empty list.
    ASSERT_EQ(delivered.size(), 1u);
    ASSERT_EQ(delivered[0].windows.size(), 1u);
    // The first list doesn't wait for the drawing: it goes out with a placeholder, and the next
    // poll brings the real icon.
    EXPECT_EQ(delivered[0].windows[0].iconBase64, AppIconCache::placeholderBase64);
    mac.runtime.advance(0.75);
    ASSERT_EQ(delivered.size(), 2u);
    auto drawn = delivered[1].windows.at(0);
    EXPECT_NE(drawn.iconBase64, AppIconCache::placeholderBase64);
    // Puts the placeholder back into the copy, so that the comparison of whole items proves that
    // no other field changed.
    drawn.iconBase64 = delivered[0].windows[0].iconBase64;
    EXPECT_EQ(drawn, delivered[0].windows[0]);
}

}  // namespace
}  // namespace qvt
