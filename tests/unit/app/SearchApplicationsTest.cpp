// "search.query"'s applications on a launched shell: the start menu's index answers at once,
// Spotlight's search follows as "search.appResults" for the newest query of each web view, and the
// empty field lists the pins before the index.
#include <gtest/gtest.h>

#include <set>

#include "platform/sim/SimScenarioDocuments.h"
#include "unit/app/AppTestSupport.h"

namespace qvt {
namespace {

using Ids = std::vector<std::string>;

// Items must be an array whose entries all hold a string under the key, because the lookups are
// dereferenced unchecked. The order of the array is kept, so callers can compare ranking as well
// as membership.
Ids idsOf(const JSONValue& items, const char* key = "id") {
    Ids ids;
    for (const auto& item : *items.asArray()) ids.push_back(*item.find(key)->asString());
    return ids;
}

// The four applications are chosen so that "zeta" matches three of them and leaves Notes out. The
// shell is launched in the constructor, so a test body starts with a running shell whose
// application index has not been built yet.
class SearchApplications : public ::testing::Test {
protected:
    SearchApplications() {
        // Found by name or by identifier; listed by name.
        install("Zeta Draw", "com.example.zetadraw");
        // The name lacks "zeta" and the identifier has it, so finding this one proves that
        // identifiers are searched. Sorted by name it falls between Alpha Zeta and Zeta Draw,
        // which would not be so if the identifier were the sort key.
        install("Painter", "org.zeta.painter");
        install("Alpha Zeta", "com.example.alpha");
        install("Notes", "com.apple.Notes");
        harness.launch();
    }

    // An application goes to two places: the simulated workspace and the simulated Spotlight index
    // that the late results come from. A failed ASSERT leaves this function only; the constructor
    // carries on with the next installation and the launch.
    void install(const std::string& name, const std::string& identifier) {
        auto path = harness.mac.workspace.installApp({.name = name, .bundleIdentifier = identifier});
        ASSERT_TRUE(path.ok()) << name;
        sim::indexScenarioApplication(harness.mac, name, identifier, *path);
    }

    // A refused request is recorded as a failure and gives an empty object, so a caller's at()
    // throws instead of reading through an empty result.
    JSONValue::Object query(JSONValue::Object payload, const std::shared_ptr<sim::SimWebView>& view) {
        BridgeResponse response = harness.send("search.query", payload, view);
        EXPECT_TRUE(response.ok);
        return response.ok ? *response.result : JSONValue::Object{};
    }
    JSONValue::Object query(JSONValue::Object payload) { return query(std::move(payload), harness.view); }

    // The queries of the late application results each view got.
    static Ids lateQueries(const sim::SimWebView& view) {
        Ids queries;
        // Events are read in the order they were delivered. A payload must carry "query", since
        // the result of find is used without a check.
        for (const auto& event : test::events(view, "search.appResults"))
            queries.push_back(*event.payload->find("query")->second.asString());
        return queries;
    }

    test::AppHarness harness;
};

// The first query is answered before the runtime has run, so it gets no items and isIndexing true.
// Running the runtime completes the build, announced by one event, and the same question then
// finds its three matches.
TEST_F(SearchApplications, TheIndexAnswersInItsOwnOrderWithItsIndexingFlag) {
    auto first = query({{"query", "zeta"}, {"category", "apps"}});
    EXPECT_EQ(first.at("items"), JSONValue(JSONValue::Array{}));
    EXPECT_EQ(first.at("isIndexing"), JSONValue(true));
    harness.mac.runtime.runUntilIdle();
    EXPECT_EQ(test::events(*harness.view, "start.appsIndexChanged").size(), 1u);

    // The capitals and the surrounding spaces show that the text is trimmed and compared without
    // regard to case: " ZETA " has to give what "zeta" gives.
    auto built = query({{"query", " ZETA "}, {"category", "apps"}});
    EXPECT_EQ(idsOf(built.at("items")),
              (Ids{"app:com.example.alpha", "app:org.zeta.painter", "app:com.example.zetadraw"}));
    EXPECT_EQ(built.at("isIndexing"), JSONValue(false));
    // The combined search takes the same matches first.
    auto combined = idsOf(query({{"query", "zeta"}}).at("items"));
    // Without three entries, begin() + 3 below would run past the end, so this has to stop the
    // test.
    ASSERT_GE(combined.size(), 3u);
    // The comparison covers the first three entries alone, because a search without a category may
    // add results of other kinds after the applications.
    EXPECT_EQ(Ids(combined.begin(), combined.begin() + 3),
              (Ids{"app:com.example.alpha", "app:org.zeta.painter", "app:com.example.zetadraw"}));
}

TEST_F(SearchApplications, SpotlightsLateResultsReachOnlyTheNewestQueryOfEachView) {
    auto startMenu = harness.addWebView();
    // This round is run to the end before the next begins, so its answer counts as delivered and
    // stays in the list that later checks compare against.
    query({{"query", "notes"}});
    harness.mac.runtime.runUntilIdle();
    ASSERT_EQ(lateQueries(*harness.view), (Ids{"notes"}));
    auto late = test::events(*harness.view, "search.appResults").back().payload;
    EXPECT_EQ(idsOf(late->at("items")), (Ids{"app:com.apple.Notes"}));
    // The request named no category, and the late event reports that as "all".
    EXPECT_EQ(late->at("category"), JSONValue("all"));

    // A second text before the first search has answered makes the first stale; the other view's
    // query does not.
    query({{"query", "zeta"}});
    query({{"query", "Zeta Draw"}});
    query({{"query", "painter"}}, startMenu);
    harness.mac.runtime.runUntilIdle();
    // "zeta" is missing from the list because "Zeta Draw" replaced it before the runtime ran.
    // "painter" was sent last of all, yet it did not displace "Zeta Draw", since staleness is
    // judged per web view.
    EXPECT_EQ(lateQueries(*harness.view), (Ids{"notes", "Zeta Draw"}));
    EXPECT_EQ(lateQueries(*startMenu), (Ids{"painter"}));
    EXPECT_EQ(idsOf(test::events(*startMenu, "search.appResults").back().payload->at("items")),
              (Ids{"app:org.zeta.painter"}));
}

// The expected list is put together from the replies of taskbar.items and start.apps rather than
// written out, so the test does not depend on which applications are pinned by default.
TEST_F(SearchApplications, TheEmptyFieldListsThePinsThenTheIndexWithoutRepeatingAPin) {
    ASSERT_TRUE(harness.send("taskbar.pin", JSONValue::Object{{"bundleId", "org.zeta.painter"}}).ok);
    // This query comes before the index is built; running the runtime afterwards finishes the
    // build, so the reply checked below can say isIndexing false.
    query({{"category", "apps"}});
    harness.mac.runtime.runUntilIdle();

    Ids pins;
    for (const auto& id : idsOf(harness.send("taskbar.items").result->at("pinned"), "bundleId"))
        pins.push_back("app:" + id);
    ASSERT_FALSE(pins.empty());
    // The limit counts pins and index entries together. With two pins it is 5, which leaves room
    // for at most three applications from the index.
    const int limit = static_cast<int>(pins.size()) + 3;
    Ids indexed;
    for (const auto& id : idsOf(harness.send("start.apps").result->at("apps"), "bundleId"))
        indexed.push_back("app:" + id);

    Ids expected = pins;
    const std::set<std::string> pinned(pins.begin(), pins.end());
    // The rule under test is repeated here: pins first, then the index in its own order, passing
    // over what is pinned and stopping at the limit.
    for (const auto& id : indexed) {
        if (expected.size() < static_cast<std::size_t>(limit) && !pinned.contains(id)) expected.push_back(id);
    }
    auto reply = query({{"category", "apps"}, {"limit", limit}});
    Ids got = idsOf(reply.at("items"));
    EXPECT_EQ(got, expected);
    // A set drops duplicates, so the sizes agree only when no identifier was listed twice.
    EXPECT_EQ(std::set<std::string>(got.begin(), got.end()).size(), got.size());
    EXPECT_EQ(reply.at("isIndexing"), JSONValue(false));
    // Painter is both pinned and indexed, and stands once, among the pins.
    EXPECT_EQ(std::count(got.begin(), got.end(), "app:org.zeta.painter"), 1);
}

struct WarmUpCase {
    const char* name;
    bool warms;
};

// Both cases run the same steps and differ in the eager indexing switch alone, so whatever differs
// in the outcome comes from the warm-up.
TEST(SearchIndexWarmUp, BuildsBothIndexesTwoSecondsAfterTheCoreServicesStartWhenAsked) {
    for (const WarmUpCase& c : std::vector<WarmUpCase>{{"on", true}, {"off", false}}) {
        test::AppHarness harness({.isEagerIndexingEnabled = c.warms});
        ASSERT_TRUE(
            harness.mac.workspace.installApp({.name = "Zeta Draw", .bundleIdentifier = "com.example.zeta"})
                .ok());
        ASSERT_TRUE(
            sim::applyScenarioDocuments({{"Documents/Plan.txt", 1, "public.plain-text"}}, harness.mac).ok());
        harness.launch();
        harness.app->services().webViewDidLoad(WindowCase::taskbar, harness.view);
        // The clock is moved by hand to just before and just after the two-second mark: 1.9
        // seconds must show no index yet, and 0.2 more makes 2.1, by which time the warmed shell
        // has announced its index once.
        harness.mac.runtime.advance(1.9);
        EXPECT_TRUE(test::events(*harness.view, "start.appsIndexChanged").empty()) << c.name;
        harness.mac.runtime.advance(0.2);
        EXPECT_EQ(test::events(*harness.view, "start.appsIndexChanged").size(), c.warms ? 1u : 0u) << c.name;
        EXPECT_EQ(harness.app->startAppProvider()->indexedItems().empty(), !c.warms) << c.name;

        // A warmed shell answers its first searches from built indexes.
        BridgeResponse apps = harness.send("start.apps");
        // With the switch off, this is the first request for the applications, so it finds the
        // index unbuilt and says so.
        EXPECT_EQ(apps.result->at("isIndexing"), JSONValue(!c.warms)) << c.name;
        BridgeResponse documents = harness.send("search.query", JSONValue::Object{{"category", "documents"}});
        EXPECT_EQ(documents.result->at("isIndexing"), JSONValue(!c.warms)) << c.name;
        // The one document installed above is found straight away by the warmed shell; the other
        // has nothing to list yet.
        EXPECT_EQ(documents.result->at("items").asArray()->size(), c.warms ? 1u : 0u) << c.name;
    }
}

}  // namespace
}  // namespace qvt
