/*
 * Checks how tray applications are divided into a visible and an overflow group, and how that
 * division survives in the preferences. The store reads the saved layout, arranges the running
 * applications by it, and writes back only when a newcomer was placed and no icon is awaited. A
 * move works on the snapshot last shown and saves the result, so tests of the full path arrange,
 * move and arrange again. Most rules are rows in tables run by parameterized tests, each with
 * fresh in-memory preferences. Applications that are not running stay in the saved layout but not
 * in the snapshot.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "platform/sim/MemoryPreferences.h"
#include "platform/sim/SimLog.h"
#include "taskbar/tray/TrayLayoutStore.h"

namespace qvt {
namespace {

using Ids = std::vector<std::string>;

// Every field is derived from the identifier, so comparing a result with app(id) shows whether any
// field was lost or mixed up on the way.
TrayApp app(const std::string& id) {
    return {id, "App " + id, "/Applications/" + id + ".app", "icon-" + id};
}

std::vector<TrayApp> apps(const Ids& ids) {
    std::vector<TrayApp> result;
    for (const auto& id : ids) result.push_back(app(id));
    return result;
}

Ids idsOf(const std::vector<TrayApp>& group) {
    Ids ids;
    for (const auto& item : group) ids.push_back(item.bundleIdentifier);
    return ids;
}

class TrayLayoutStoreTest : public testing::Test {
protected:
    // Writes raw bytes under the store's key, past its encoder, so that a test can plant text the
    // store would never write itself.
    void storeText(const std::string& text) {
        ASSERT_TRUE(defaults_.setValue(kStandardDefaultsDomain, TrayLayoutStore::kStorageKey,
                                       PlistValue::data(PlistValue::Data(text.begin(), text.end()))));
    }
    void storeLayout(const TrayLayout& layout) { ASSERT_TRUE(store_.saveLayout(layout)); }
    // Gives nothing both when the key is absent and when its value is not data. Tests compare this
    // raw text to see whether a save took place.
    std::optional<std::string> storedText() const {
        auto value = defaults_.value(kStandardDefaultsDomain, TrayLayoutStore::kStorageKey);
        if (!value || !value->asData()) return std::nullopt;
        return std::string(value->asData()->begin(), value->asData()->end());
    }

    // Declared before the store, which is constructed from the preferences and the log.
    sim::MemoryPreferences defaults_;
    sim::SimLog log_;
    TrayLayoutStore store_{defaults_, log_};
};

struct ArrangeCase {
    const char* name;
    std::optional<TrayLayout> stored;  // nothing: no layout stored
    Ids running;                       // with their icons, in name order
    Ids awaitingIcons;
    Ids visible;
    Ids overflow;
    std::optional<TrayLayout> saved;  // nothing: the stored value is left as it was
};

// While any stored application is running or awaited, newcomers join the end of the overflow. If
// none is, they are placed as on a first run: the first four visible, the rest in the overflow.
// With A and B stored but absent, C to G give C, D, E, F visible and G in the overflow, saved
// behind the absent ones as A, C, D, E, F and B, G. An awaited icon holds back any save.
const ArrangeCase kArrangeCases[] = {
    {"FirstLayoutShowsFourAndOverflowsTheRest",
     std::nullopt,
     {"A", "B", "C", "D", "E", "F"},
     {},
     {"A", "B", "C", "D"},
     {"E", "F"},
     TrayLayout{{"A", "B", "C", "D"}, {"E", "F"}}},
    {"NewApplicationJoinsTheEndOfTheOverflow",
     TrayLayout{{"A", "B"}, {"C"}},
     {"A", "B", "C", "G"},
     {},
     {"A", "B"},
     {"C", "G"},
     TrayLayout{{"A", "B"}, {"C", "G"}}},
    {"KnownApplicationsOnlySaveNothing", TrayLayout{{"A", "B"}, {}}, {"B"}, {}, {"B"}, {}, std::nullopt},
    {"StoredOrderWinsOverTheNameOrder",
     TrayLayout{{"C", "A"}, {"B"}},
     {"A", "B", "C"},
     {},
     {"C", "A"},
     {"B"},
     std::nullopt},
    {"AnIdentifierStoredTwiceCountsAsVisible",
     TrayLayout{{"A"}, {"A", "B"}},
     {"A", "B"},
     {},
     {"A"},
     {"B"},
     std::nullopt},
    {"ApplicationsNotRunningKeepTheirPlacesWhenANewOneIsSaved",
     TrayLayout{{"A", "B"}, {"C"}},
     {"B", "G"},
     {},
     {"B"},
     {"G"},
     TrayLayout{{"A", "B"}, {"C", "G"}}},
    {"ANewApplicationAmongAbsentOnesIsShownAndTheAbsentKeepTheirPlaces",
     TrayLayout{{"A"}, {}},
     {"G"},
     {},
     {"G"},
     {},
     TrayLayout{{"A", "G"}, {}}},
    {"NewApplicationsAmongAbsentOnesArePlacedAsOnAFirstRun",
     TrayLayout{{"A"}, {"B"}},
     {"C", "D", "E", "F", "G"},
     {},
     {"C", "D", "E", "F"},
     {"G"},
     TrayLayout{{"A", "C", "D", "E", "F"}, {"B", "G"}}},
    {"AStoredApplicationRunningOnlyInTheOverflowSendsNewOnesThere",
     TrayLayout{{"A"}, {"B"}},
     {"B", "G"},
     {},
     {},
     {"B", "G"},
     TrayLayout{{"A"}, {"B", "G"}}},
    {"AStoredApplicationWaitingForItsIconCountsAsRunning",
     TrayLayout{{"A"}, {}},
     {"G"},
     {"A"},
     {},
     {"G"},
     std::nullopt},
    {"NoTrayApplicationsLeaveTheStoredLayoutAlone", TrayLayout{{"A"}, {"B"}}, {}, {}, {}, {}, std::nullopt},
    {"NoTrayApplicationsOnTheFirstLaunchSaveNothing", std::nullopt, {}, {}, {}, {}, std::nullopt},
    {"IconsStillRenderingAtLaunchLeaveTheLayoutAlone",
     TrayLayout{{"D", "C"}, {"B", "A"}},
     {},
     {"A", "B", "C", "D"},
     {},
     {},
     std::nullopt},
    {"SomeIconsReadyShowAtTheirStoredPlacesWithoutSaving",
     TrayLayout{{"D", "C"}, {"B", "A"}},
     {"A", "C", "G"},
     {"B", "D"},
     {"C"},
     {"A", "G"},
     std::nullopt},
    {"AFirstLayoutWaitsForEveryIconBeforeItIsSaved",
     std::nullopt,
     {"B", "C"},
     {"A"},
     {"B", "C"},
     {},
     std::nullopt},
};

class TrayArrangeTest : public TrayLayoutStoreTest, public testing::WithParamInterface<ArrangeCase> {};

TEST_P(TrayArrangeTest, ArrangesAndSavesAsTheRulesSay) {
    const ArrangeCase& c = GetParam();
    if (c.stored) storeLayout(*c.stored);
    // Taken after the stored layout is written and before arranging, so it is the exact text that
    // must survive when a case saves nothing. On a first run it is empty.
    auto before = storedText();

    TrayAppSnapshot snapshot = store_.arrange({apps(c.running), c.awaitingIcons});

    EXPECT_EQ(idsOf(snapshot.visible), c.visible);
    EXPECT_EQ(idsOf(snapshot.overflow), c.overflow);
    if (c.saved) {
        EXPECT_EQ(store_.loadLayout(), *c.saved);
    } else {
        // The raw text is compared and not the decoded layout, so a needless rewrite in another
        // form would show, as would saving an empty layout where there was none.
        EXPECT_EQ(storedText(), before);
    }
    // The applications come out whole, as they were given.
    for (const auto& shown : snapshot.visible) EXPECT_EQ(shown, app(shown.bundleIdentifier));
}

// The case names become parts of test names, where googletest accepts only letters, digits and
// underscores, each name once.
INSTANTIATE_TEST_SUITE_P(Rules, TrayArrangeTest, testing::ValuesIn(kArrangeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Treating awaited applications as gone would save C as the first icon and lose the user's order.
// Since each of the steps before the last has icons outstanding, none of them may write.
TEST_F(TrayLayoutStoreTest, ARestartWithIconsStillRenderingKeepsTheUsersLayout) {
    storeLayout({{"D", "B"}, {"A", "C"}});
    // At launch no icon is drawn yet, then they land one at a time, each followed by a refresh.
    store_.arrange({{}, {"A", "B", "C", "D"}});
    store_.arrange({apps({"C"}), {"A", "B", "D"}});
    store_.arrange({apps({"A", "C"}), {"B", "D"}});
    TrayAppSnapshot last = store_.arrange({apps({"A", "B", "C", "D"}), {}});

    EXPECT_EQ(idsOf(last.visible), (Ids{"D", "B"}));
    EXPECT_EQ(idsOf(last.overflow), (Ids{"A", "C"}));
    EXPECT_EQ(store_.loadLayout(), (TrayLayout{{"D", "B"}, {"A", "C"}}));
}

// Neither A nor B is running at first, so G and H are placed as on a first run and saved behind A
// in the visible group. When A and B return, each takes its old place ahead of the newcomers.
TEST_F(TrayLayoutStoreTest, AbsentApplicationsComeBackBeforeTheOnesPlacedWithoutThem) {
    storeLayout({{"A"}, {"B"}});
    store_.arrange({apps({"G", "H"}), {}});
    TrayAppSnapshot later = store_.arrange({apps({"A", "B", "G", "H"}), {}});

    EXPECT_EQ(idsOf(later.visible), (Ids{"A", "G", "H"}));
    EXPECT_EQ(idsOf(later.overflow), (Ids{"B"}));
}

// The stored layout is already full, with even numbers visible and odd ones in the overflow.
// Adding G and H goes two over the bound, and the two last absent applications in the overflow
// make room; the running ones are kept. The names absent63 and absent61 fit a bound of 64 and have
// to change with it.
TEST_F(TrayLayoutStoreTest, ASavedLayoutLetsGoOfTheLastAbsentApplicationsPastItsBound) {
    TrayLayout absent;
    for (std::size_t i = 0; i < TrayLayoutStore::maxStoredIdentifiers; ++i)
        (i % 2 ? absent.overflowOrder : absent.visibleOrder).push_back("absent" + std::to_string(i));
    storeLayout(absent);

    store_.arrange({apps({"G", "H"}), {}});

    TrayLayout saved = store_.loadLayout();
    EXPECT_EQ(saved.visibleOrder.size() + saved.overflowOrder.size(), TrayLayoutStore::maxStoredIdentifiers);
    EXPECT_EQ(saved.visibleOrder.front(), "absent0");
    EXPECT_EQ(saved.visibleOrder.back(), "H");
    EXPECT_EQ(std::find(saved.overflowOrder.begin(), saved.overflowOrder.end(), "absent63"),
              saved.overflowOrder.end());
    EXPECT_EQ(std::find(saved.overflowOrder.begin(), saved.overflowOrder.end(), "absent61"),
              saved.overflowOrder.end());
}

// The text is compared byte for byte: keys in alphabetical order, no spaces, and an empty group
// written as an empty array. Reading requires both keys, so leaving out an empty group would make
// the layout unreadable.
TEST_F(TrayLayoutStoreTest, StoresCompactJSONWithBothKeys) {
    store_.arrange({apps({"a.b", "c.d"}), {}});
    EXPECT_EQ(storedText(),
              std::optional<std::string>(R"({"overflowOrder":[],"visibleOrder":["a.b","c.d"]})"));
}

struct UnreadableCase {
    const char* name;
    std::string text;
};

// Each text fails at a different depth: parsing, the outer type, a missing key, the type of a
// group and the type of an identifier. One bad part rejects the whole layout; the readable group
// is not used by itself.
const UnreadableCase kUnreadableCases[] = {
    {"NotJSON", "{not json"},
    {"NotAnObject", "[1,2]"},
    {"MissingOverflowOrder", R"({"visibleOrder":["A"]})"},
    {"OrderIsNotAnArray", R"({"visibleOrder":"A","overflowOrder":[]})"},
    {"IdentifierIsNotAString", R"({"visibleOrder":[1],"overflowOrder":[]})"},
};

class TrayUnreadableLayoutTest : public TrayLayoutStoreTest,
                                 public testing::WithParamInterface<UnreadableCase> {};

// Loading alone gives an empty layout and logs, without touching the stored text. The arrangement
// that follows proceeds as a first run, four visible and E in the overflow, and its save would
// overwrite the only copy, so the old bytes are first put under a second key unchanged.
TEST_P(TrayUnreadableLayoutTest, IsLoggedTreatedAsNoLayoutAndKeptAsideBeforeItIsReplaced) {
    storeText(GetParam().text);
    EXPECT_EQ(store_.loadLayout(), TrayLayout{});
    EXPECT_TRUE(log_.contains("Failed to decode tray layout: "));

    TrayAppSnapshot snapshot = store_.arrange({apps({"A", "B", "C", "D", "E"}), {}});

    EXPECT_EQ(idsOf(snapshot.visible), (Ids{"A", "B", "C", "D"}));
    EXPECT_EQ(store_.loadLayout(), (TrayLayout{{"A", "B", "C", "D"}, {"E"}}));
    auto aside = defaults_.value(kStandardDefaultsDomain, TrayLayoutStore::kUnreadableKey);
    ASSERT_TRUE(aside && aside->asData());
    EXPECT_EQ(std::string(aside->asData()->begin(), aside->asData()->end()), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Values, TrayUnreadableLayoutTest, testing::ValuesIn(kUnreadableCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct MoveCase {
    const char* name;
    TrayLayout stored;
    Ids shownVisible;
    Ids shownOverflow;
    std::string moved;
    TrayTarget target;
    std::int64_t index;
    TrayLayout expected;
};

// The moved item is taken out first, and the index then counts the shown icons that remain. Moving
// A to 1 in A, B, C leaves B, C and puts A before C. Absent applications are not counted: with B
// and C shown, X at 1 also lands before C, and the stored order becomes A, B, X, C. An index below
// zero counts as zero, and one past the end appends.
const MoveCase kMoveCases[] = {
    {"ToTheFrontOfTheVisibleGroup",
     {{"A", "B"}, {"C"}},
     {"A", "B"},
     {"C"},
     "C",
     TrayTarget::visible,
     0,
     {{"C", "A", "B"}, {}}},
    {"PastTheEndAppends",
     {{"A", "B"}, {"C"}},
     {"A", "B"},
     {"C"},
     "C",
     TrayTarget::visible,
     9,
     {{"A", "B", "C"}, {}}},
    {"NegativeIndexCountsAsZero",
     {{"A"}, {"B", "C"}},
     {"A"},
     {"B", "C"},
     "A",
     TrayTarget::overflow,
     -3,
     {{}, {"A", "B", "C"}}},
    {"WithinItsGroup",
     {{"A", "B", "C"}, {}},
     {"A", "B", "C"},
     {},
     "A",
     TrayTarget::visible,
     1,
     {{"B", "A", "C"}, {}}},
    {"TheIndexIsAPlaceAmongTheShownIcons",
     {{"A", "B", "C"}, {"X"}},
     {"B", "C"},
     {"X"},
     "X",
     TrayTarget::visible,
     1,
     {{"A", "B", "X", "C"}, {}}},
    {"AbsentApplicationsKeepTheirPlaces",
     {{"A", "B", "C", "D"}, {}},
     {"B", "D"},
     {},
     "D",
     TrayTarget::visible,
     0,
     {{"A", "D", "B", "C"}, {}}},
    {"AnUnsavedFirstLayoutIsKeptAroundTheMove",
     {{}, {}},
     {"A", "B", "C", "D"},
     {"E", "F"},
     "F",
     TrayTarget::visible,
     1,
     {{"A", "F", "B", "C", "D"}, {"E"}}},
    {"ANewIconShownInTheOverflowKeepsItsPlace",
     {{"A"}, {}},
     {"A"},
     {"G", "H"},
     "A",
     TrayTarget::overflow,
     1,
     {{}, {"G", "A", "H"}}},
    {"AnApplicationThatIsNotRunning",
     {{"A"}, {"B"}},
     {"A"},
     {"B"},
     "Z",
     TrayTarget::visible,
     0,
     {{"Z", "A"}, {"B"}}},
};

class TrayMoveTest : public TrayLayoutStoreTest, public testing::WithParamInterface<MoveCase> {};

TEST_P(TrayMoveTest, MovesWithinTheShownGroupsAndSaves) {
    const MoveCase& c = GetParam();
    // An empty layout is not written, so the first-run case starts with nothing stored. Its order
    // can then come only from the snapshot passed to the move.
    if (!c.stored.isEmpty()) storeLayout(c.stored);
    // The snapshot tells the store what the user was looking at. Icons shown but not yet saved,
    // such as G and H, get their shown places saved along with the move.
    store_.moveItem(c.moved, c.target, c.index, {apps(c.shownVisible), apps(c.shownOverflow)});
    EXPECT_EQ(store_.loadLayout(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Rules, TrayMoveTest, testing::ValuesIn(kMoveCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A is stored but not running, so the drop at index 1 is saved as A, B, X, C and shown as B, X, C.
// Reading the index as a place in the stored order would have put X before B.
TEST_F(TrayLayoutStoreTest, AMovedApplicationShowsWhereItWasDropped) {
    storeLayout({{"A", "B", "C"}, {"X"}});
    RunningTrayApps running{apps({"B", "C", "X"}), {}};
    TrayAppSnapshot shown = store_.arrange(running);
    store_.moveItem("X", TrayTarget::visible, 1, shown);
    TrayAppSnapshot after = store_.arrange(running);
    EXPECT_EQ(idsOf(after.visible), (Ids{"B", "X", "C"}));
    EXPECT_TRUE(after.overflow.empty());
}

}  // namespace
}  // namespace qvt
