/*
 * Drives search requests through the bridge of a launched shell in which Safari and a text file
 * named after it are installed. A first query meets unbuilt indexes, the simulated runtime is run
 * to build them, and the same search then answers from them, with live results following as
 * events. Opening a result goes through "search.open": a document shows up in the next empty
 * search, an application comes to the front. Replies arrive at once, but events and activations
 * need the runtime to run before they can be checked.
 */
#include <gtest/gtest.h>

#include "platform/sim/SimScenarioDocuments.h"
#include "unit/app/AppTestSupport.h"

namespace qvt {
namespace {

// The response must have succeeded and hold an "items" array, as everything here is dereferenced
// unchecked. The order of the reply is kept.
std::vector<std::string> itemIds(const BridgeResponse& response) {
    std::vector<std::string> ids;
    for (const auto& item : *response.result->find("items")->second.asArray())
        ids.push_back(*item.find("id")->asString());
    return ids;
}

class SearchRequests : public ::testing::Test {
protected:
    // The applications and documents have to be in place before the launch at the end. A failed
    // ASSERT here makes GoogleTest skip the test body.
    void SetUp() override {
        auto safari =
            harness.mac.workspace.installApp({.name = "Safari", .bundleIdentifier = "com.apple.Safari"});
        ASSERT_TRUE(safari.ok());
        sim::indexScenarioApplication(harness.mac, "Safari", "com.apple.Safari", *safari);
        ASSERT_TRUE(
            sim::applyScenarioDocuments({{"Documents/Safari notes.txt", 1, "public.plain-text"}}, harness.mac)
                .ok());
        harness.launch();
    }

    test::AppHarness harness;
};

TEST_F(SearchRequests, AQueryFindsTheIndexedApplicationsAndDocumentsOnceTheIndexesAreBuilt) {
    // Asked before the runtime has run, so the answer can only say that indexing is under way.
    BridgeResponse first =
        harness.send("search.query", JSONValue::Object{{"query", "safari"}, {"category", "apps"}});
    ASSERT_TRUE(first.ok);
    EXPECT_EQ(first.result->find("isIndexing")->second, JSONValue(true));
    harness.mac.runtime.runUntilIdle();
    EXPECT_EQ(test::events(*harness.view, "start.appsIndexChanged").size(), 1u);

    BridgeResponse second = harness.send("search.query", JSONValue::Object{{"query", "safari"}});
    auto ids = itemIds(second);
    // Guards the access to ids[0] below.
    ASSERT_GE(ids.size(), 1u);
    EXPECT_EQ(ids[0], "app:com.apple.Safari");
    const std::string documentPath = harness.mac.files.homeDirectory() + "/Documents/Safari notes.txt";
    // The live searches of the file index follow as events to the asking view: the applications
    // and the documents, whose typed search is Spotlight's.
    harness.mac.runtime.runUntilIdle();
    auto late = test::events(*harness.view, "search.appResults");
    ASSERT_FALSE(late.empty());
    EXPECT_EQ(late.back().payload->find("category")->second, JSONValue("all"));
    auto documents = test::events(*harness.view, "search.documentResults");
    ASSERT_FALSE(documents.empty());
    // The payload is searched as encoded text, so the check holds wherever in the results the
    // document stands.
    EXPECT_NE(JSONValue::encode(*documents.back().payload).value().find("document:" + documentPath),
              std::string::npos);

    // Opening the document is what makes it recent: the query with an empty payload that follows
    // has to list it first.
    BridgeResponse opened =
        harness.send("search.open", JSONValue::Object{{"kind", "document"}, {"path", documentPath}});
    ASSERT_TRUE(opened.ok);
    BridgeResponse recent = harness.send("search.query", JSONValue::Object{});
    // The opened document first, then the taskbar's pins as recommendations (Safari among them).
    auto recentIds = itemIds(recent);
    ASSERT_FALSE(recentIds.empty());
    EXPECT_EQ(recentIds[0], "document:" + documentPath);
}

TEST_F(SearchRequests, OpeningAnApplicationQueuesItsActivation) {
    BridgeResponse response = harness.send(
        "search.open",
        JSONValue::Object{{"kind", "app"}, {"bundleId", "com.apple.Safari"}, {"title", "Safari"}});
    ASSERT_TRUE(response.ok) << response.error->message;
    // The reply confirms the queueing alone. The activation happens once the runtime runs, so the
    // frontmost application is read after that.
    EXPECT_EQ(response.result->find("state")->second, JSONValue("queued"));
    harness.mac.runtime.runUntilIdle();
    auto front = harness.mac.workspace.frontmostApplication();
    ASSERT_TRUE(front);
    EXPECT_EQ(front->bundleIdentifier, "com.apple.Safari");
    // An application cannot be opened without its bundleId, so the request is refused.
    EXPECT_FALSE(harness.send("search.open", JSONValue::Object{{"kind", "app"}}).ok);
}

}  // namespace
}  // namespace qvt
