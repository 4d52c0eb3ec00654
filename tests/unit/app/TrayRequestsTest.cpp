/*
 * Tests the tray requests of the taskbar page, "tray.items" and "tray.reorder", together with the
 * "tray.itemsChanged" event and the stored layout. Five accessory applications run before the
 * launch, one more than the visible group takes by default, so the fifth lands in the overflow.
 * Replies, events and the layout read back from the preferences are compared as lists of bundle
 * identifiers. Icons are drawn over simulated time, so most tests let that finish first, while the
 * last two look at what happens before it does.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/TrayRequestHandlers.h"
#include "unit/app/AppTestSupport.h"

namespace qvt::test {
namespace {

using Ids = std::vector<std::string>;

constexpr sim::SimBitmap::Pixel kGreen{0, 160, 0, 255};

// The bundle identifiers of one group of a tray payload.
Ids idsIn(const std::optional<JSONValue::Object>& payload, std::string_view group) {
    // A missing payload, a missing group and an empty group give the same empty list. An item
    // without a string bundleId becomes "?", so that it spoils the comparison instead of
    // vanishing.
    Ids ids;
    if (!payload) return ids;
    auto found = payload->find(group);
    if (found == payload->end() || !found->second.asArray()) return ids;
    for (const JSONValue& item : *found->second.asArray()) {
        const JSONValue* id = item.find("bundleId");
        ids.push_back(id && id->asString() ? *id->asString() : "?");
    }
    return ids;
}

class TrayRequestsTest : public testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"Alpha", "Bravo", "Charlie", "Delta", "Echo"}) {
            // Each application gets a real icon file, so that its drawn icon can be told from the
            // placeholder.
            ASSERT_TRUE(harness_.mac.workspace.installApp(
                {.name = name,
                 .bundleIdentifier = std::string("com.example.") + name,
                 .iconFile = "AppIcon",
                 .resources = {{"AppIcon.icns", sim::SimImages::solidPNG(16, kGreen)}},
                 .activationPolicy = ActivationPolicy::accessory}));
            ASSERT_TRUE(harness_.mac.workspace.launchApp(std::string("com.example.") + name));
        }
    }

    // Launches with the taskbar loaded, and lets every icon be drawn and the tray refreshed.
    void launchWithIcons() {
        harness_.launch();
        // Loading the taskbar view is what makes the application follow the tray; after a bare
        // launch no change is announced.
        harness_.app->services().webViewDidLoad(WindowCase::taskbar, harness_.view);
        drawIcons();
    }
    // Running the queue lets the icons be drawn; the clock then moves just past the debouncer's
    // delay, so that the refresh it holds back takes place.
    void drawIcons() {
        harness_.mac.runtime.runUntilIdle();
        harness_.mac.runtime.advance(IconRefreshDebouncer::kDelay + 0.05);
    }
    // Reads through a new store on the same preferences, so it sees what was really saved and not
    // what the application holds in memory.
    TrayLayout storedLayout() {
        return TrayLayoutStore(harness_.mac.preferences, harness_.mac.log).loadLayout();
    }

    AppHarness harness_;
};

TEST_F(TrayRequestsTest, ItemsAnswersBothGroupsOfFourKeyApplicationsWithoutAnEvent) {
    launchWithIcons();
    auto eventsBefore = events(*harness_.view, "tray.itemsChanged").size();
    BridgeResponse response = harness_.send("tray.items");

    ASSERT_TRUE(response.ok);
    EXPECT_EQ(idsIn(response.result, "visible"),
              (Ids{"com.example.Alpha", "com.example.Bravo", "com.example.Charlie", "com.example.Delta"}));
    EXPECT_EQ(idsIn(response.result, "overflow"), (Ids{"com.example.Echo"}));
    const JSONValue& echo = (*response.result->find("overflow")->second.asArray())[0];
    std::string path = harness_.mac.files.applicationsDirectory() + "/Echo.app";
    // Compared as a whole object, so a key added to the payload fails here too.
    EXPECT_EQ(echo, JSONValue(JSONValue::Object{{"bundleId", "com.example.Echo"},
                                                {"name", "Echo"},
                                                {"path", path},
                                                {"icon", harness_.app->iconCache()->iconBase64(path)}}));
    // Without this check the comparison above would also pass for an icon never drawn, since the
    // cache would return the same placeholder.
    EXPECT_NE(*echo.find("icon")->asString(), std::string(AppIconCache::placeholderBase64));
    // Asking is not a change: the answer goes to the asker and no event is sent.
    EXPECT_EQ(events(*harness_.view, "tray.itemsChanged").size(), eventsBefore);
    ASSERT_TRUE(harness_.app->events().lastTraySnapshot());
    EXPECT_EQ(harness_.app->events().lastTraySnapshot()->overflow.size(), 1u);
}

struct RefusedReorder {
    const char* name;
    JSONValue::Object payload;
    // The message expected together with the code "invalid_payload".
    const char* message;
};

TEST_F(TrayRequestsTest, ReorderRefusesAPayloadWithoutABundleIdOrAKnownTarget) {
    launchWithIcons();
    TrayLayout before = storedLayout();
    // Wrong types are reported just like absent keys, and the target must match exactly:
    // "Overflow" with a capital is as good as none.
    const RefusedReorder cases[] = {
        {"NoBundleId", {{"target", "visible"}}, "Missing bundleId"},
        {"BundleIdNotAString", {{"bundleId", 3}, {"target", "visible"}}, "Missing bundleId"},
        {"NoTarget", {{"bundleId", "com.example.Echo"}}, "Missing target"},
        {"CapitalisedTarget", {{"bundleId", "com.example.Echo"}, {"target", "Overflow"}}, "Missing target"},
        {"TargetNotAString", {{"bundleId", "com.example.Echo"}, {"target", true}}, "Missing target"},
    };
    for (const auto& c : cases) {
        BridgeResponse response = harness_.send("tray.reorder", c.payload);
        EXPECT_FALSE(response.ok) << c.name;
        EXPECT_EQ(response.error, (BridgeError{"invalid_payload", c.message})) << c.name;
    }
    EXPECT_FALSE(harness_.send("tray.reorder").ok);
    // A refused request leaves the saved layout as it was.
    EXPECT_EQ(storedLayout(), before);
}

struct IndexCase {
    const char* name;
    // Without a value the key is left out of the request, which is a different case from sending
    // an unusable one.
    std::optional<JSONValue> targetIndex;
    Ids visible;
};

TEST_F(TrayRequestsTest, ReorderTakesTheIndexAsAPlaceAmongTheShownIcons) {
    launchWithIcons();
    // Only a usable number moves Echo away from the front. Missing, negative, non-numeric and
    // oversized values all count as 0, while 1.9 is cut to 1 and puts Echo between Alpha and
    // Bravo.
    const IndexCase cases[] = {
        {"Missing", std::nullopt, {"com.example.Echo", "com.example.Alpha", "com.example.Bravo"}},
        {"Negative", JSONValue(-3), {"com.example.Echo", "com.example.Alpha", "com.example.Bravo"}},
        {"NotANumber", JSONValue("2"), {"com.example.Echo", "com.example.Alpha", "com.example.Bravo"}},
        {"TooLarge", JSONValue(1e300), {"com.example.Echo", "com.example.Alpha", "com.example.Bravo"}},
        {"Fraction", JSONValue(1.9), {"com.example.Alpha", "com.example.Echo", "com.example.Bravo"}},
    };
    for (const auto& c : cases) {
        // Sends Echo back to the overflow before each case, so that the result of one does not
        // become the starting point of the next.
        ASSERT_TRUE(harness_
                        .send("tray.reorder", JSONValue::Object{{"bundleId", "com.example.Echo"},
                                                                {"target", "overflow"},
                                                                {"targetIndex", 0}})
                        .ok);
        JSONValue::Object payload{{"bundleId", "com.example.Echo"}, {"target", "visible"}};
        if (c.targetIndex) payload.emplace("targetIndex", *c.targetIndex);
        BridgeResponse response = harness_.send("tray.reorder", payload);
        ASSERT_TRUE(response.ok) << c.name;
        Ids visible = idsIn(response.result, "visible");
        // The first three places are enough to show where Echo went.
        visible.resize(3);
        EXPECT_EQ(visible, c.visible) << c.name;
    }
}

TEST_F(TrayRequestsTest, AfterAReorderEveryWebViewIsToldWhatTheReplySays) {
    launchWithIcons();
    // A second page that did not ask, to show that the event reaches more than the sender.
    auto other = harness_.addWebView();
    BridgeResponse response = harness_.send(
        "tray.reorder",
        JSONValue::Object{{"bundleId", "com.example.Alpha"}, {"target", "overflow"}, {"targetIndex", 1}});
    ASSERT_TRUE(response.ok);
    EXPECT_EQ(idsIn(response.result, "overflow"), (Ids{"com.example.Echo", "com.example.Alpha"}));
    for (const auto& view : {harness_.view, other}) {
        auto told = events(*view, "tray.itemsChanged");
        ASSERT_FALSE(told.empty());
        // The last event must equal the reply, so the asking page and the others end up with the
        // same tray.
        EXPECT_EQ(told.back().payload, response.result);
    }
    // Alpha leaves the visible group and nothing moves up to fill its place: three remain, in
    // their old order.
    EXPECT_EQ(storedLayout(), (TrayLayout{{"com.example.Bravo", "com.example.Charlie", "com.example.Delta"},
                                          {"com.example.Echo", "com.example.Alpha"}}));
}

TEST_F(TrayRequestsTest, APageThatAskedBeforeTheTrayWasFollowedIsToldWhatChangedSince) {
    harness_.launch();
    // Asked before any icon is drawn, the request succeeds with an empty visible group. The page
    // therefore depends on a later event to learn of the applications.
    BridgeResponse early = harness_.send("tray.items");
    ASSERT_TRUE(early.ok);
    EXPECT_TRUE(idsIn(early.result, "visible").empty());
    drawIcons();
    // The icons are ready by now, but the tray is not yet followed, so nothing has been announced.
    EXPECT_TRUE(events(*harness_.view, "tray.itemsChanged").empty());

    harness_.app->services().webViewDidLoad(WindowCase::taskbar, harness_.view);

    auto told = events(*harness_.view, "tray.itemsChanged");
    // Loading the view brings the page up to date at once, with a single event and no further turn
    // of the queue.
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(idsIn(told[0].payload, "overflow"), (Ids{"com.example.Echo"}));
}

TEST_F(TrayRequestsTest, ARestartWhileIconsAreStillDrawnKeepsTheStoredLayout) {
    // Charlie and Alpha were moved to the overflow, and Missing is not installed. Bravo and Delta
    // run but are not in the layout.
    TrayLayout earlier{{"com.example.Echo", "com.example.Missing"},
                       {"com.example.Charlie", "com.example.Alpha"}};
    ASSERT_TRUE(TrayLayoutStore(harness_.mac.preferences, harness_.mac.log).saveLayout(earlier));

    harness_.launch();
    harness_.app->services().webViewDidLoad(WindowCase::taskbar, harness_.view);
    // At this point the tray is still incomplete; saving it now would wipe out the user's
    // arrangement.
    EXPECT_EQ(storedLayout(), earlier);
    drawIcons();

    auto told = events(*harness_.view, "tray.itemsChanged");
    // One event for the finished tray, not one for each icon.
    ASSERT_EQ(told.size(), 1u);
    // Missing is not running, so it is left out of what the page is shown, though the saved layout
    // keeps it. Bravo and Delta join the overflow even though the visible group has room.
    EXPECT_EQ(idsIn(told[0].payload, "visible"), (Ids{"com.example.Echo"}));
    EXPECT_EQ(idsIn(told[0].payload, "overflow"),
              (Ids{"com.example.Charlie", "com.example.Alpha", "com.example.Bravo", "com.example.Delta"}));
    // The new ones are saved after the known ones; the application that is not running keeps its place.
    EXPECT_EQ(
        storedLayout(),
        (TrayLayout{{"com.example.Echo", "com.example.Missing"},
                    {"com.example.Charlie", "com.example.Alpha", "com.example.Bravo", "com.example.Delta"}}));
}

}  // namespace
}  // namespace qvt::test
