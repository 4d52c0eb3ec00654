/*
 * Checks a search through both ways it answers: the reply that query() returns at once, and the
 * events that reach the fixture's sent list later. A test scripts what the sources hold, sends one
 * or more queries and compares rows by id. Late application results appear once the simulated
 * runtime has run until idle, while late documents and web hits appear when the test calls a
 * completion that the scripted sources kept. The limits and queries recorded by the sources show
 * what was asked of them, including that a source was left alone.
 */
#include <gtest/gtest.h>

#include "app/search/SettingsSearchCatalogue.h"
#include "unit/app/search/SearchTestSupport.h"

namespace qvt {
namespace {

using test::application;
using test::document;
using test::SearchFixture;
using Ids = std::vector<std::string>;

// A "query" already present in more is replaced, so the first argument wins.
JSONValue::Object withQuery(std::string query, JSONValue::Object more = {}) {
    more.insert_or_assign("query", std::move(query));
    return more;
}

// The key must be present, because the result of find is dereferenced without a check. The
// reference points into the object, which has to outlive it.
const JSONValue& member(const JSONValue::Object& object, std::string_view key) {
    return object.find(key)->second;
}

// Expected settings rows come from the catalogue search itself, given the same documents folder as
// the fixture, so tests need not change when entries are added to the catalogue.
Ids settingsIdsMatching(std::string_view query, int limit) {
    Ids ids;
    for (const auto& item : settingsSearchResults(query, limit, std::string("/Users/user/Documents")))
        ids.push_back(item.id);
    return ids;
}

class SearchQuery : public SearchFixture, public ::testing::Test {};

TEST_F(SearchQuery, ACombinedQueryFillsTheLimitInSourceOrderAndKeepsPendingDocumentSlotsFree) {
    sources->applications = {application("Pages"), application("Preview"), application("Photos")};
    // No documents are at hand, so no document row can appear in the reply; the pending flag alone
    // must be enough to hold their places.
    sources->isDocumentSearchPending = true;
    auto reply = query(withQuery("p"));
    Ids got = ids(member(reply, "items"));
    // The iterator arithmetic below needs at least three rows, so a shorter reply has to end the
    // test here.
    ASSERT_GE(got.size(), 3u);
    EXPECT_EQ(Ids(got.begin(), got.begin() + 3),
              (Ids{"app:com.example.Pages", "app:com.example.Preview", "app:com.example.Photos"}));
    // 20 - 3 apps = 17 open; 12 are held for the documents, so 5 settings rows at most.
    EXPECT_EQ(sources->documentLimits, (std::vector<int>{12}));
    // The catalogue may match fewer than five rows for "p", so later positions and the web limit
    // are worked out from the size found. With all five present the web is asked for 20 - 3 - 5 =
    // 12.
    Ids settings = settingsIdsMatching("p", 5);
    EXPECT_EQ(Ids(got.begin() + 3, got.begin() + 3 + static_cast<long>(settings.size())), settings);
    // The web is sized from what is present, and with nothing cached its place is the web search itself.
    EXPECT_EQ(sources->webLimits, (std::vector<int>{20 - 3 - static_cast<int>(settings.size())}));
    EXPECT_EQ(got.back(), "web:https://www.google.com/search?q=p");
    // Only the document search is pending here; the application index and the web both report that
    // they are done, so one pending source is enough to set the flag.
    EXPECT_EQ(member(reply, "isIndexing"), JSONValue(true));
    EXPECT_EQ(member(reply, "recommended"), JSONValue(JSONValue::Array{}));
    EXPECT_EQ(member(reply, "history"), JSONValue(JSONValue::Array{}));
}

TEST_F(SearchQuery, AnEmptyQueryWithTwoPinsAndNoHistoryOffersThePinsAndAsksNothingElse) {
    sources->pinned = {application("Mail"), application("Notes")};
    // An application that could be offered but must not be: the pins alone fill the items.
    sources->applications = {application("Safari")};
    auto reply = query(JSONValue::Object{});
    Ids pins{"app:com.example.Mail", "app:com.example.Notes"};
    EXPECT_EQ(ids(member(reply, "items")), pins);
    EXPECT_EQ(ids(member(reply, "recommended")), pins);
    EXPECT_EQ(member(reply, "history"), JSONValue(JSONValue::Array{}));
    EXPECT_EQ(member(reply, "isIndexing"), JSONValue(false));
    // An empty record means the source was never called, which is stronger than its returning
    // nothing.
    EXPECT_TRUE(sources->documentLimits.empty());
    EXPECT_TRUE(sources->webLimits.empty());
}

TEST_F(SearchQuery, AnEmptyQueryWithoutHistoryOrPinsShowsAppsThenRecentDocumentsThenSettings) {
    // Eight applications and ten documents are more than the caps of 6 and 8, so the cut shows in
    // the counts.
    for (const char* name : {"A1", "A2", "A3", "A4", "A5", "A6", "A7", "A8"})
        sources->applications.push_back(application(name));
    for (int i = 0; i < 10; ++i) sources->documentsAtHand.push_back(document("doc" + std::to_string(i)));
    // A limit of 500 fills up to 60, while the caps still come from 500: 6 apps and 8 documents.
    auto reply = query(JSONValue::Object{{"limit", 500}});
    Ids got = ids(member(reply, "items"));
    // The two extra rows are not catalogue entries, and "finder:documents" is the last of them.
    // Since rows fill up to 60, the sum holds while the catalogue has at most 60 - 6 - 8 - 2 = 44
    // entries.
    ASSERT_EQ(got.size(), 6u + 8u + settingsSearchCatalogue().size() + 2u);
    EXPECT_EQ(got[5], "app:com.example.A6");
    EXPECT_EQ(got[6], "document:/Users/user/Documents/doc0");
    // Index 14 is the first row after 6 applications and 8 documents.
    EXPECT_EQ(got[14], "settings:dashboard");
    EXPECT_EQ(got.back(), "finder:documents");
    EXPECT_TRUE(sources->webLimits.empty());
}

TEST_F(SearchQuery, TheEmptyQueryListsOfferTheMostUsedThenTheMostRecentOpenedResults) {
    // Pairs a history entry with the time and the number of openings to record for it. The
    // subtitle is filled in on purpose, so that its absence from the reply can be seen.
    auto entry = [](std::string id, double when, long long count) {
        SearchHistoryEntry e;
        e.id = id;
        e.kind = "web";
        e.title = id;
        e.url = "https://example.com/" + id;
        e.subtitle = "dropped for web";
        return std::pair{e, std::pair{when, count}};
    };
    // Recording the same entry repeatedly at one time raises its count without making it more
    // recent: "often" ends with five openings, yet is the oldest of the three.
    for (auto [e, at] : {entry("often", 1000, 5), entry("newest", 5000, 1), entry("older", 3000, 1)}) {
        for (long long i = 0; i < at.second; ++i) history.record(e, at.first);
    }
    // Of three places, two go to recommended and one to history. "often" leads by its count;
    // "newest" and "older" tie at one opening each, so the later time, 5000 against 3000, decides.
    // History then takes what recommended left over, so no row appears twice.
    auto reply = query(JSONValue::Object{{"limit", 3}});
    EXPECT_EQ(ids(member(reply, "recommended")), (Ids{"often", "newest"}));
    EXPECT_EQ(ids(member(reply, "history")), (Ids{"older"}));
    EXPECT_EQ(ids(member(reply, "items")), (Ids{"often", "newest", "older"}));
    const auto& first = (*member(reply, "items").asArray())[0];
    EXPECT_TRUE(first.find("subtitle")->isNull());
    EXPECT_EQ(*first.find("timestamp"), JSONValue(1000.0));
}

TEST_F(SearchQuery, SingleCategoriesAskOneSourceWithEmptyListsBeside) {
    sources->applications = {application("Safari")};
    // The padding and capitals must not matter. A category that was not recognised and searched as
    // a combined query would have asked for documents too, which the empty record of limits rules
    // out.
    auto apps = query(JSONValue::Object{{"query", "Saf"}, {"category", " APPS "}});
    EXPECT_EQ(ids(member(apps, "items")), (Ids{"app:com.example.Safari"}));
    EXPECT_TRUE(sources->documentLimits.empty());

    // A query of blanks counts as empty, so even the fallback row for a web search is missing.
    auto web = query(JSONValue::Object{{"query", "  "}, {"category", "web"}});
    EXPECT_EQ(member(web, "items"), JSONValue(JSONValue::Array{}));
    EXPECT_EQ(member(web, "isIndexing"), JSONValue(false));
    EXPECT_TRUE(sources->webLimits.empty());

    auto more = query(JSONValue::Object{{"query", "term"}, {"category", "more"}});
    EXPECT_EQ(ids(member(more, "items")), (Ids{"terminal"}));

    // Set only now, so that the earlier queries in this test are not reported as indexing.
    sources->isDocumentSearchPending = true;
    auto documents = query(JSONValue::Object{{"query", "x"}, {"category", "documents"}});
    EXPECT_EQ(member(documents, "isIndexing"), JSONValue(true));
    EXPECT_EQ(member(documents, "recommended"), JSONValue(JSONValue::Array{}));
}

TEST_F(SearchQuery, LateApplicationsCarryTheTrimmedQueryItsLowerCaseAndTheCategory) {
    // Xcode is given to the live search only, not to the indexed applications, so the row can
    // arrive only through the late event.
    sources->liveApplications = {application("Xcode")};
    query(withQuery("  XCode  "));
    EXPECT_TRUE(sent.empty());  // the live search runs on its own queue
    runtime.runUntilIdle();
    auto late = events("search.appResults");
    ASSERT_EQ(late.size(), 1u);
    EXPECT_EQ(late[0].webView, view->identifier());
    // The text keeps its capitals and loses only the outer blanks; the lower-case form travels
    // beside it in a member of its own.
    EXPECT_EQ(member(late[0].payload, "query"), JSONValue("XCode"));
    EXPECT_EQ(member(late[0].payload, "queryNormalized"), JSONValue("xcode"));
    EXPECT_EQ(member(late[0].payload, "category"), JSONValue("all"));
    EXPECT_EQ(member(late[0].payload, "isIndexing"), JSONValue(false));
    EXPECT_EQ(ids(member(late[0].payload, "items")), (Ids{"app:com.example.Xcode"}));
}

TEST_F(SearchQuery, OnlyTheNewestLiveApplicationSearchOfAWebViewDelivers) {
    sources->liveApplications = {application("Xcode")};
    sources->isDocumentSearchPending = true;
    sources->isWebPending = true;
    query(withQuery("xc"));
    query(withQuery("xco"));
    runtime.runUntilIdle();
    // Both live searches did run. The older one is therefore discarded when its result is about to
    // be delivered, not removed from the queue beforehand.
    EXPECT_EQ(sources->liveQueries, (Ids{"xc", "xco"}));
    auto late = events("search.appResults");
    ASSERT_EQ(late.size(), 1u);
    EXPECT_EQ(member(late[0].payload, "query"), JSONValue("xco"));
    // Document and web answers carry no generation: both queries' arrive.
    for (auto& complete : sources->documentCompletions) complete({document("report")});
    for (auto& complete : sources->webCompletions)
        complete({{"Xcode", "https://developer.apple.com/xcode/"}});
    EXPECT_EQ(events("search.documentResults").size(), 2u);
    EXPECT_EQ(events("search.webResults").size(), 2u);
}

// An empty query must also advance the generation of its web view, or results for "xc" would turn
// up under a cleared field.
TEST_F(SearchQuery, ClearingTheFieldMakesTheEarlierLiveSearchStale) {
    sources->liveApplications = {application("Xcode")};
    query(withQuery("xc"));
    query(JSONValue::Object{{"query", ""}});
    runtime.runUntilIdle();
    EXPECT_TRUE(events("search.appResults").empty());
}

// Both views search for the same text. With one shared generation the second query would make the
// first stale, and a single event would arrive instead of two.
TEST_F(SearchQuery, TheStartMenuAndTheSearchPanelKeepGenerationsOfTheirOwn) {
    sources->liveApplications = {application("Xcode")};
    auto startMenu = std::make_shared<sim::SimWebView>();
    query(withQuery("xc"), view);
    query(withQuery("xc"), startMenu);
    runtime.runUntilIdle();
    auto late = events("search.appResults");
    ASSERT_EQ(late.size(), 2u);
    EXPECT_EQ(late[0].webView, view->identifier());
    EXPECT_EQ(late[1].webView, startMenu->identifier());
    EXPECT_EQ(search->generation(*view), 1);
    EXPECT_EQ(search->generation(*startMenu), 1);
}

TEST_F(SearchQuery, WithoutAWebViewNoLiveSearchIsQueued) {
    sources->liveApplications = {application("Xcode")};
    query(withQuery("xc"), nullptr);
    runtime.runUntilIdle();
    // Live queries are recorded when the search runs, so an empty list after the runtime is idle
    // shows that nothing was queued, not merely that nothing was sent.
    EXPECT_TRUE(sources->liveQueries.empty());
    EXPECT_TRUE(sent.empty());
}

TEST_F(SearchQuery, LateResultsOfAClosedWebViewOrAGoneSearchAreDropped) {
    sources->liveApplications = {application("Xcode")};
    sources->isDocumentSearchPending = true;
    auto closing = std::make_shared<sim::SimWebView>();
    query(withQuery("xc"), closing);
    // Gives up the test's only reference. The view can vanish only if neither the queued search
    // nor the stored completion keeps it alive.
    closing.reset();
    runtime.runUntilIdle();
    sources->documentCompletions.at(0)({document("report")});
    EXPECT_TRUE(sent.empty());

    query(withQuery("re"));
    // The completion lives in the scripted sources, which the fixture still owns, so it can be
    // called after the orchestrator is gone and has to cope with that.
    search.reset();
    runtime.runUntilIdle();
    sources->documentCompletions.at(1)({document("report")});
    EXPECT_TRUE(sent.empty());
}

TEST_F(SearchQuery, LateDocumentsAreCutToTheRequestsLimitAndWebResultsFallBackToTheWebSearch) {
    sources->isDocumentSearchPending = true;
    sources->isWebPending = true;
    query(JSONValue::Object{{"query", "Report"}, {"category", "documents"}, {"limit", 2}});
    // The completion hands over three documents for a limit of 2, so the cut has to happen on the
    // receiving side; the scripted source trims only the hits it returns at once.
    sources->documentCompletions.at(0)({document("a"), document("b"), document("c")});
    auto documents = events("search.documentResults");
    ASSERT_EQ(documents.size(), 1u);
    EXPECT_EQ(ids(member(documents[0].payload, "items")).size(), 2u);
    EXPECT_EQ(member(documents[0].payload, "category"), JSONValue("documents"));

    query(JSONValue::Object{{"query", "c++"}, {"category", "web"}});
    // An empty answer still produces an event, holding the one row that opens the web search. The
    // plus signs must be escaped as %2B, since a bare plus in a query string is read as a blank.
    sources->webCompletions.at(0)({});
    auto web = events("search.webResults");
    ASSERT_EQ(web.size(), 1u);
    EXPECT_EQ(ids(member(web[0].payload, "items")), (Ids{"web:https://www.google.com/search?q=c%2B%2B"}));
}

TEST_F(SearchQuery, TheSearchedTextNeverReachesTheLog) {
    sources->liveApplications = {application("Xcode")};
    sources->isWebPending = true;
    query(JSONValue::Object{{"query", "secret diagnosis"}, {"category", "web"}});
    sources->webCompletions.at(0)({});
    query(withQuery("secret diagnosis"));
    runtime.runUntilIdle();
    // Without this line the next check would pass on an empty log and prove nothing.
    ASSERT_FALSE(log.entries().empty());
    EXPECT_FALSE(log.contains("secret"));
}

}  // namespace
}  // namespace qvt
