/*
 * Checks text searches, which DocumentSearchProvider passes to Spotlight. A search returns at once
 * with the hits it already has and a flag that says whether a newer answer is coming; only then is
 * the callback run, later, from the runtime. Answers are cached by query, so the tests count the
 * queries sent to tell a shared or cached answer from a new one. No test here calls
 * prepareIfNeeded, since text searches do not depend on the index.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/sim/SimMac.h"
#include "search/documents/DocumentSearchProvider.h"

namespace qvt {
namespace {

using Hits = std::vector<DocumentSearchHit>;

class DocumentSpotlightSearchTest : public ::testing::Test {
protected:
    void SetUp() override {
        home = mac.files.homeDirectory();
        // All three share one date, so the order of the matches cannot come from their age.
        for (const char* name : {"report.txt", "Report 2024.pdf", "notes.md"}) {
            mac.metadata.addItem({{kMDItemPath, home + "/Documents/" + name},
                                  {kMDItemFSName, std::string(name)},
                                  {kMDItemFSContentChangeDate, MetadataDate{1000}}});
        }
        // Matches "report" by name but is a movie, so no answer may contain it.
        mac.metadata.addItem({{kMDItemPath, home + "/Movies/report.mov"},
                              {kMDItemFSName, std::string("report.mov")},
                              {kMDItemContentType, std::string("com.apple.quicktime-movie")}});
        // Matches by name too, but lies outside the home folder that the queries are limited to.
        mac.metadata.addItem({{kMDItemPath, std::string("/Library/report-elsewhere.txt")},
                              {kMDItemFSName, std::string("report-elsewhere.txt")}});
    }
    std::shared_ptr<DocumentSearchProvider> makeProvider() {
        return DocumentSearchProvider::create(
            {mac.runtime, mac.log, mac.metadata, mac.fileCatalog, mac.fileEvents, mac.files});
    }
    static std::vector<std::string> names(const Hits& hits) {
        std::vector<std::string> result;
        for (const auto& hit : hits) result.push_back(hit.name);
        return result;
    }
    // Counts the queries that reached Spotlight, so a search answered from the cache or joined to
    // a running query does not raise it.
    std::size_t queriesAsked() const { return mac.metadata.queryTexts().size(); }

    sim::SimMac mac;
    std::string home;
};

TEST_F(DocumentSpotlightSearchTest, ConcurrentAskersOfOneQueryShareOneSpotlightQuery) {
    auto provider = makeProvider();
    std::vector<std::pair<int, Hits>> calls;
    auto first =
        provider->search("  Report ", 10, [&](Hits hits) { calls.emplace_back(1, std::move(hits)); });
    // Differs from the first text only in case and surrounding spaces, so it joins the query
    // already under way.
    auto second = provider->search("report", 10, [&](Hits hits) { calls.emplace_back(2, std::move(hits)); });
    EXPECT_EQ(first, std::make_pair(Hits{}, true));
    EXPECT_EQ(second, std::make_pair(Hits{}, true));
    // Callbacks never run inside search itself, so a caller can finish handling the returned pair
    // first.
    EXPECT_TRUE(calls.empty());

    mac.runtime.runUntilIdle();
    EXPECT_EQ(queriesAsked(), 1u);
    EXPECT_EQ(mac.metadata.lastScopes(), std::vector<MetadataScope>{MetadataScope::path(home)});
    ASSERT_EQ(calls.size(), 2u);
    // Askers are answered in the order in which they asked.
    EXPECT_EQ(calls[0].first, 1);
    EXPECT_EQ(calls[1].first, 2);
    EXPECT_EQ(names(calls[0].second), (std::vector<std::string>{"report.txt", "Report 2024.pdf"}));
    EXPECT_EQ(calls[0].second, calls[1].second);
    // The item's date of 1000 s becomes 1,000,000 ms.
    EXPECT_EQ(calls[0].second[0].timestampMs, 1'000'000.0);
}

TEST_F(DocumentSpotlightSearchTest, AnswersAreFreshForAMinuteThenServedWhileRefreshed) {
    auto provider = makeProvider();
    provider->search("report", 10, [](Hits) {});
    mac.runtime.runUntilIdle();

    mac.runtime.advance(59);
    bool called = false;
    // The limit is applied when the cache is read: the answer fetched for 10 hits is cut to 1
    // here, and the later call with 100 still gets both.
    auto fresh = provider->search("report", 1, [&](Hits) { called = true; });
    EXPECT_FALSE(fresh.second);
    EXPECT_EQ(names(fresh.first), (std::vector<std::string>{"report.txt"}));
    mac.runtime.runUntilIdle();
    EXPECT_FALSE(called);
    EXPECT_EQ(queriesAsked(), 1u);

    // 59 + 1 = 60 s, which already counts as stale, so an answer is fresh only while it is younger
    // than a minute.
    mac.runtime.advance(1);
    Hits later;
    auto stale = provider->search("report", 100, [&](Hits hits) { later = std::move(hits); });
    EXPECT_TRUE(stale.second);
    EXPECT_EQ(stale.first.size(), 2u);  // the old answer at once
    mac.runtime.runUntilIdle();
    EXPECT_EQ(queriesAsked(), 2u);
    EXPECT_EQ(later.size(), 2u);
}

TEST_F(DocumentSpotlightSearchTest, TheSeventeenthQueryEvictsTheOldest) {
    auto provider = makeProvider();
    for (int i = 0; i < 17; ++i) {
        provider->search("q" + std::to_string(i), 5, [](Hits) {});
        mac.runtime.runUntilIdle();
        // Gives each answer its own age, so that q0 is clearly the oldest. The 17 s in total stay
        // well below a minute, so a miss can only come from eviction and not from staleness.
        mac.runtime.advance(1);
    }
    ASSERT_EQ(queriesAsked(), 17u);
    // Checked before q0, because asking for q0 again starts a query whose answer needs room in the
    // cache.
    EXPECT_FALSE(provider->search("q1", 5, [](Hits) {}).second);  // still cached
    EXPECT_TRUE(provider->search("q0", 5, [](Hits) {}).second);   // evicted: asked again
}

TEST_F(DocumentSpotlightSearchTest, AFailedQueryIsAnEmptyAnswerForEveryAskerAndNeverLogsTheText) {
    auto provider = makeProvider();
    mac.metadata.failQueries(true);
    // The optional tells a callback that never ran from one that ran with no hits.
    std::optional<Hits> answer;
    provider->search("secret plans", 10, [&](Hits hits) { answer = std::move(hits); });
    mac.runtime.runUntilIdle();
    ASSERT_TRUE(answer.has_value());
    EXPECT_TRUE(answer->empty());
    EXPECT_TRUE(mac.log.contains(LogLevel::error, "Spotlight doc search failed to execute for query:"));
    for (const auto& entry : mac.log.entries()) EXPECT_EQ(entry.message.find("secret"), std::string::npos);
    // Queries are still set to fail, yet nothing is pending: for the next minute a failure is
    // treated like any other answer and not retried.
    EXPECT_FALSE(provider->search("secret plans", 10, [](Hits) {}).second);  // the empty answer is cached
}

TEST_F(DocumentSpotlightSearchTest, BlankQueriesReadTheIndexAndNeverCallBack) {
    auto provider = makeProvider();
    bool called = false;
    // A missing query and one made only of white space are treated alike.
    for (const std::optional<std::string>& query :
         {std::optional<std::string>{}, std::optional<std::string>{" \n"}}) {
        auto [hits, indexing] = provider->search(query, 5, [&](Hits) { called = true; });
        EXPECT_TRUE(hits.empty());
        // The index was never prepared, so it is empty and not being built either, and the caller
        // has nothing to wait for.
        EXPECT_FALSE(indexing);
    }
    mac.runtime.runUntilIdle();
    EXPECT_FALSE(called);
    EXPECT_EQ(queriesAsked(), 0u);
}

TEST_F(DocumentSpotlightSearchTest, DuplicatePathsAreAnsweredOnce) {
    // Repeats the path of an item from SetUp, this time without a date.
    mac.metadata.addItem(
        {{kMDItemPath, home + "/Documents/report.txt"}, {kMDItemFSName, std::string("report.txt")}});
    auto provider = makeProvider();
    Hits hits;
    // The limit is far above the number of matches, so a duplicate could not be hidden by cutting
    // the list.
    provider->search("report", 60, [&](Hits answer) { hits = std::move(answer); });
    mac.runtime.runUntilIdle();
    EXPECT_EQ(names(hits), (std::vector<std::string>{"report.txt", "Report 2024.pdf"}));
}

}  // namespace
}  // namespace qvt
