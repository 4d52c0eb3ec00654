#include <gtest/gtest.h>

#include "platform/sim/SimScenarioDocuments.h"
#include "unit/app/AppTestSupport.h"

namespace qvt {
namespace {

std::vector<std::string> itemIds(const BridgeResponse& response) {
    std::vector<std::string> ids;
    for (const auto& item : *response.result->find("items")->second.asArray())
        ids.push_back(*item.find("id")->asString());
    return ids;
}

class SearchRequests : public ::testing::Test {
protected:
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
    BridgeResponse first =
        harness.send("search.query", JSONValue::Object{{"query", "safari"}, {"category", "apps"}});
    ASSERT_TRUE(first.ok);
    EXPECT_EQ(first.result->find("isIndexing")->second, JSONValue(true));
    harness.mac.runtime.runUntilIdle();
    EXPECT_EQ(test::events(*harness.view, "start.appsIndexChanged").size(), 1u);

    BridgeResponse second = harness.send("search.query", JSONValue::Object{{"query", "safari"}});
    auto ids = itemIds(second);
    ASSERT_GE(ids.size(), 2u);
    EXPECT_EQ(ids[0], "app:com.apple.Safari");
    const std::string documentPath = harness.mac.files.homeDirectory() + "/Documents/Safari notes.txt";
    EXPECT_EQ(ids[1], "document:" + documentPath);
    // The live search of the file index follows as an event to the asking view.
    harness.mac.runtime.runUntilIdle();
    auto late = test::events(*harness.view, "search.appResults");
    ASSERT_FALSE(late.empty());
    EXPECT_EQ(late.back().payload->find("category")->second, JSONValue("all"));

    BridgeResponse opened =
        harness.send("search.open", JSONValue::Object{{"kind", "document"}, {"path", documentPath}});
    ASSERT_TRUE(opened.ok);
    BridgeResponse recent = harness.send("search.query", JSONValue::Object{});
    EXPECT_EQ(itemIds(recent), (std::vector<std::string>{"document:" + documentPath}));
}

TEST_F(SearchRequests, OpeningAnApplicationQueuesItsActivation) {
    BridgeResponse response = harness.send(
        "search.open",
        JSONValue::Object{{"kind", "app"}, {"bundleId", "com.apple.Safari"}, {"title", "Safari"}});
    ASSERT_TRUE(response.ok);
    EXPECT_EQ(response.result->find("state")->second, JSONValue("queued"));
    harness.mac.runtime.runUntilIdle();
    EXPECT_EQ(harness.mac.workspace.openedURLs().size(), 1u);
    EXPECT_FALSE(harness.send("search.open", JSONValue::Object{{"kind", "app"}}).ok);
}

}  // namespace
}  // namespace qvt
