/*
 * Checks how notification banners are read from a simulated accessibility tree and how presses
 * reach them. The fixture starts a Notification Center process with one window; a test builds
 * elements from the leaves up, hangs them in that window with show(), and asks a provider for a
 * snapshot. The ids in the snapshot are what perform() takes to press a banner or its close
 * button. The tree is shared by all providers of a test, so a later show() changes what the next
 * snapshot sees.
 */
#include <gtest/gtest.h>

#include <map>

#include "foundation/icons/AppIconCache.h"
#include "notifications/NotificationCenterAXProvider.h"
#include "unit/notifications/NotificationFixture.h"

namespace qvt::test {
namespace {

using Candidate = NotificationCenterAXProvider::Candidate;

AXValue text(std::string value) {
    return AXValue{std::move(value)};
}

// Notification Center's process with a window whose elements the test lays out.
class NotificationCenterAXProviderTest : public ::testing::Test, protected NotificationFixture {
protected:
    // Accessibility has to be granted and a process with the expected bundle identifier has to run
    // before a snapshot can find anything; the test that takes both away relies on this setup.
    NotificationCenterAXProviderTest() {
        mac.privacy.grant(sim::PrivacyService::accessibility);
        RunningApplication app;
        app.bundleIdentifier = NotificationCenterAXProvider::kNotificationCenterBundleId;
        app.localizedName = "Notification Center";
        pid = mac.workspace.launchProcess(app).processIdentifier;
        window = tree().add({.attributes = {{kAXRole, text("AXWindow")}}});
        tree().setWindows(pid, {window});
    }
    sim::SimAXTree& tree() { return mac.accessibility.scriptedElements(); }
    // Adds the element first, because its frame and children are set through the handle that add()
    // returns. The role overwrites any kAXRole passed in more. An element that is not pressable
    // gets an empty action list, though its press handler is still set.
    AXElement element(const char* role, Rect frame, std::vector<AXElement> children = {},
                      bool pressable = false, std::map<std::string, AXValue> more = {}) {
        more[kAXRole] = text(role);
        auto made = tree().add(
            {.attributes = std::move(more),
             .actions = pressable ? std::vector<std::string>{kAXPress} : std::vector<std::string>{},
             .onPress = [this] { return pressResult; }});
        tree().setFrame(made, frame);
        tree().setChildren(made, children);
        return made;
    }
    AXElement label(std::string value) {
        return tree().add(
            {.attributes = {{kAXRole, text("AXStaticText")}, {kAXValue, text(std::move(value))}}});
    }
    // Builds a pressable group whose text children come first, in the given order, with extra
    // elements such as buttons after them. The order matters, as the texts are told apart by their
    // place: application, optional time, title, body.
    AXElement banner(Rect frame, std::vector<std::string> texts, std::vector<AXElement> extra = {}) {
        std::vector<AXElement> children;
        for (auto& t : texts) children.push_back(label(std::move(t)));
        children.insert(children.end(), extra.begin(), extra.end());
        return element("AXGroup", frame, children, true);
    }
    // Replaces the window's whole content, so banners from an earlier call are gone unless passed
    // again.
    void show(std::vector<AXElement> children) { tree().setChildren(window, children); }
    // Makes a new provider on each call, with no icon cache. Tests that press by id keep one in a
    // local variable, so that the snapshot and the press go through the same provider.
    NotificationCenterAXProvider provider() {
        return NotificationCenterAXProvider(
            {mac.accessibility, mac.workspace, mac.bundles, mac.runtime, nullptr});
    }

    int pid = 0;
    AXElement window;
    // What the press handler of elements made by element() returns. The handler captures the
    // fixture and reads this field when it runs, so a change also affects elements already in the
    // tree.
    int pressResult = kAXErrorSuccess;
};

TEST_F(NotificationCenterAXProviderTest, ABannerGivesAnItemWithItsTexts) {
    // The second text is a time and must not be taken for the title, which is the third text here.
    show({banner({{100, 100}, {344, 64}}, {"Mail", "12:45", "Alice", "Lunch?"})});
    auto items = provider().snapshot();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].appName, "Mail");
    EXPECT_EQ(items[0].title, "Alice");
    EXPECT_EQ(items[0].body, "Lunch?");
    EXPECT_FALSE(items[0].isRead);
    // A literal pins the way ids are derived: "ax_" and twenty hex digits. Comparing with a
    // computed id would let a change in the derivation pass.
    EXPECT_EQ(items[0].id, "ax_7b4a3277e81248474903");
    EXPECT_EQ(items[0].bundleIdentifier, std::optional<std::string>("com.apple.mail")) << "Mail is installed";
    EXPECT_EQ(items[0].timestamp, mac.runtime.wallClockNow());
}

TEST_F(NotificationCenterAXProviderTest, OnlyPressableElementsOfBannerSizeAreCandidates) {
    struct Case {
        const char* name;
        const char* role;
        Size size;
        bool pressable;
        bool isBanner;
    };
    // Rows sit on both sides of each limit: a group passes at 220 by 44 but fails at 219 wide or
    // 43 high, and a button 300 wide fails at 59 high but passes at 60.
    const Case cases[] = {
        {"group", "AXGroup", {220, 44}, true, true},
        {"narrow", "AXGroup", {219, 44}, true, false},
        {"short", "AXGroup", {300, 43}, true, false},
        {"not pressable", "AXGroup", {300, 60}, false, false},
        {"menu item", "AXMenuItem", {300, 60}, true, false},
        {"low button", "AXButton", {300, 59}, true, false},
        {"tall button", "AXButton", {300, 60}, true, true},
    };
    for (const auto& c : cases) {
        // The same two texts go into each element, so only role, size and press action can decide
        // the outcome.
        std::vector<AXElement> kids{label("App"), label("Title")};
        show({element(c.role, {{0, 0}, c.size}, kids, c.pressable)});
        EXPECT_EQ(provider().snapshot().size(), c.isBanner ? 1u : 0u) << c.name;
    }
}

TEST_F(NotificationCenterAXProviderTest, AContainerFlushWithItsBannerIsDroppedAndEqualFramesBothStay) {
    // The banner shares the container's right and bottom edges.
    AXElement inner = banner({{20, 20}, {340, 64}}, {"Mail", "Alice"});
    // 20 + 340 = 360 and 20 + 64 = 84, so containment has to count touching edges. The container
    // is pressable and large enough to be a candidate itself; without the rule one banner would
    // give two items.
    AXElement container = element("AXGroup", {{0, 0}, {360, 84}}, {inner}, true);
    show({container});
    auto items = provider().snapshot();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].title, "Alice");
    // Two equal frames contain each other, so dropping whatever contains another candidate would
    // remove both.
    auto kept = NotificationCenterAXProvider::arrange(
        {{AXElement{1}, {{0, 0}, {300, 60}}}, {AXElement{2}, {{0, 0}, {300, 60}}}});
    EXPECT_EQ(kept.size(), 2u);
}

TEST_F(NotificationCenterAXProviderTest, ScreenOrderIsLowestRowFirstThenLeftToRight) {
    // The top at 300 is lowest on the screen and comes first. Tops 100 and 100.5 count as one row,
    // so the left edge decides there: 100 goes before 500, although its top differs by half a
    // point.
    std::vector<Candidate> candidates{{AXElement{1}, {{500, 100}, {300, 60}}},
                                      {AXElement{2}, {{100, 100.5}, {300, 60}}},
                                      {AXElement{3}, {{100, 300}, {300, 60}}}};
    auto ordered = NotificationCenterAXProvider::arrange(candidates);
    ASSERT_EQ(ordered.size(), 3u);
    EXPECT_EQ(ordered[0].element.identity, 3u);
    EXPECT_EQ(ordered[1].element.identity, 2u);
    EXPECT_EQ(ordered[2].element.identity, 1u);
    // Tops 0, 0.8 and 1.6 chain "same row" pairs that are not transitive; the order stays defined.
    std::vector<Candidate> chain{{AXElement{1}, {{0, 1.6}, {300, 60}}},
                                 {AXElement{2}, {{400, 0.8}, {300, 60}}},
                                 {AXElement{3}, {{800, 0}, {300, 60}}}};
    // A plain "within tolerance" comparison is no strict weak ordering, which std::sort requires
    // for defined behaviour. The check covers the number of candidates, not their order.
    EXPECT_EQ(NotificationCenterAXProvider::arrange(chain).size(), 3u);
}

TEST_F(NotificationCenterAXProviderTest, TheCloseButtonNearestInWordsAndPlaceIsTheDismissButton) {
    // Three buttons compete: one without words, one described as Close, and one as tall as a
    // banner titled Clear All. They overlap the banner's right side, so place alone does not
    // settle the choice.
    AXElement untitled = element("AXButton", {{400, 110}, {30, 30}}, {}, true);
    AXElement close =
        element("AXButton", {{410, 110}, {20, 20}}, {}, true, {{kAXDescription, text("Close")}});
    AXElement tall = element("AXButton", {{300, 100}, {60, 60}}, {}, true, {{kAXTitle, text("Clear All")}});
    AXElement target = banner({{100, 100}, {344, 64}}, {"Mail", "Alice"}, {untitled, close, tall});
    show({target});
    auto p = provider();
    auto items = p.snapshot();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_TRUE(p.perform(AXAction::dismiss, items[0].id));
    EXPECT_TRUE(p.perform(AXAction::dismissStack, items[0].id));
    // Which element was pressed shows through a failing press on that element only.
    mac.accessibility.failAction(close, kAXPress, true);
    // Dismiss fails once the Close button does, which shows that it was the one pressed and that
    // no other button is tried instead. The plain press still succeeds because it goes to the
    // banner itself.
    EXPECT_FALSE(p.perform(AXAction::dismiss, items[0].id));
    EXPECT_TRUE(p.perform(AXAction::press, items[0].id));
}

TEST_F(NotificationCenterAXProviderTest, ABannerKeepsItsIdWhileItsTimeTicks) {
    // Only the time text differs between the two layouts, and each snapshot comes from a new
    // provider, so equal ids must follow from the remaining content rather than from a remembered
    // banner.
    show({banner({{100, 100}, {344, 64}}, {"Mail", "now", "Alice", "Lunch?"})});
    auto first = provider().snapshot();
    show({banner({{100, 100}, {344, 64}}, {"Mail", "1m", "Alice", "Lunch?"})});
    auto second = provider().snapshot();
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(first[0].id, second[0].id);
}

TEST_F(NotificationCenterAXProviderTest, AnApplicationIsFoundByItsNameAmongTheInstalledOnesWhileItIsNotRunning) {
    auto cache = AppIconCache::create({mac.runtime, mac.log, mac.bundles, mac.files, mac.images});
    auto tempo = mac.workspace.installApp({.name = "Tempo",
                                           .bundleIdentifier = "com.example.tempo",
                                           .iconFile = "AppIcon",
                                           .resources = {{"AppIcon.icns", sim::SimImages::solidPNG(64, {255, 0, 0, 255})}}});
    ASSERT_TRUE(tempo.ok());
    // Portable runs from the Downloads folder without being installed, Tempo is installed but not
    // running, and Unknown is neither, so each banner needs a different outcome of the lookup by
    // name.
    RunningApplication elsewhere;
    elsewhere.bundleIdentifier = "com.example.portable";
    elsewhere.localizedName = "Portable";
    elsewhere.bundlePath = mac.files.homeDirectory() + "/Downloads/Portable.app";
    (void)mac.workspace.launchProcess(elsewhere);
    show({banner({{100, 100}, {344, 64}}, {"Tempo", "now", "Stand up", "Time for a walk"}),
          banner({{100, 180}, {344, 64}}, {"Portable", "now", "Synced"}),
          banner({{100, 260}, {344, 64}}, {"Unknown", "now", "Hello"})});
    NotificationCenterAXProvider p({mac.accessibility, mac.workspace, mac.bundles, mac.runtime, cache});
    (void)p.snapshot();
    // Lets work queued by the first snapshot finish, so that the second one is judged on settled
    // names and icons.
    mac.runtime.runUntilIdle();

    std::map<std::string, NotificationItem> byName;
    for (auto& item : p.snapshot()) byName[item.appName] = item;

    ASSERT_EQ(byName.size(), 3u);
    EXPECT_EQ(byName["Tempo"].bundleIdentifier, std::optional<std::string>("com.example.tempo"));
    EXPECT_EQ(byName["Tempo"].iconBase64, std::optional<std::string>(cache->iconBase64(*tempo)));
    // The comparison above would also hold if the cache answered with the generic icon for Tempo;
    // this rules that out.
    EXPECT_NE(byName["Tempo"].iconBase64, std::optional<std::string>(cache->genericAppIconBase64()));
    EXPECT_EQ(byName["Portable"].bundleIdentifier, std::optional<std::string>("com.example.portable"));
    EXPECT_EQ(byName["Unknown"].bundleIdentifier, std::nullopt);
    EXPECT_EQ(byName["Unknown"].iconBase64, std::optional<std::string>(cache->genericAppIconBase64()));
}

TEST_F(NotificationCenterAXProviderTest, WithoutNotificationCenterOrTrustThereIsNothingToPress) {
    show({banner({{100, 100}, {344, 64}}, {"Mail", "Alice"})});
    auto p = provider();
    auto items = p.snapshot();
    ASSERT_EQ(items.size(), 1u);
    mac.privacy.revoke(sim::PrivacyService::accessibility);
    EXPECT_TRUE(p.snapshot().empty());
    // The id was valid a moment ago, so the refusal comes from the lost permission and not from an
    // unknown item.
    EXPECT_FALSE(p.perform(AXAction::press, items[0].id));
    EXPECT_FALSE(p.performOnAll());
    // Permission is given back first, so that the empty snapshot below can only be due to the
    // process having quit.
    mac.privacy.grant(sim::PrivacyService::accessibility);
    mac.workspace.quitApp(NotificationCenterAXProvider::kNotificationCenterBundleId);
    EXPECT_TRUE(p.snapshot().empty());
}

TEST_F(NotificationCenterAXProviderTest, PressingAnUnknownIdTakesOneFreshSnapshot) {
    auto p = provider();
    AXElement close =
        element("AXButton", {{410, 110}, {20, 20}}, {}, true, {{kAXDescription, text("Close")}});
    show({banner({{100, 100}, {344, 64}}, {"Mail", "Alice"}, {close})});
    // Computes the id from the banner's texts without a snapshot. The provider has taken none so
    // far, so the dismissal can succeed only if perform() looks at the tree itself.
    auto id = NotificationCenterAXProvider::accessibilityItemId("com.apple.mail",
                                                                {"Mail", "Alice", "", std::nullopt}, "");
    EXPECT_TRUE(p.perform(AXAction::dismiss, id));
    EXPECT_FALSE(p.perform(AXAction::press, "ax_00000000000000000000"));
    // Makes the banner and button already on screen fail, then succeed again, without rebuilding
    // them.
    pressResult = kAXErrorCannotComplete;
    EXPECT_FALSE(p.performOnAll());
    pressResult = kAXErrorSuccess;
    EXPECT_TRUE(p.performOnAll());
}

}  // namespace
}  // namespace qvt::test
