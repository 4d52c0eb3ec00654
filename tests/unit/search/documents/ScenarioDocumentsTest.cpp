/*
 * Checks that documents described in a scenario behave like real ones and that their descriptions
 * are read strictly. The fixture applies them to a simulated Mac, after which both the document
 * index and a text search must find them. The separate test below feeds JSON to the reader and
 * needs no Mac at all.
 */
#include <gtest/gtest.h>

#include "platform/sim/SimMac.h"
#include "platform/sim/SimScenarioDocuments.h"
#include "search/documents/DocumentSearchProvider.h"

namespace qvt {
namespace {

class ScenarioDocuments : public ::testing::Test {
protected:
    // A failed ASSERT leaves only this helper, not the calling test, which then goes on without
    // the document.
    void addDocument(const std::string& relativePath, double hoursAgo) {
        ASSERT_TRUE(sim::applyScenarioDocuments({{relativePath, hoursAgo, "public.data"}}, mac).ok());
    }

    sim::SimMac mac;
};

TEST_F(ScenarioDocuments, ReachTheDocumentIndexMostRecentlyChangedFirst) {
    addDocument("Documents/Old notes.txt", 30);
    addDocument("Desktop/New plan.key", 1);
    addDocument("Downloads/Middle report.pdf", 5);
    // An application lies in the same simulated Spotlight and must not turn up among the
    // documents.
    sim::indexScenarioApplication(mac, "Tool", "com.example.tool",
                                  mac.files.homeDirectory() + "/Applications/Tool.app");
    auto index = DocumentSearchProvider::create(
        {mac.runtime, mac.log, mac.metadata, mac.fileCatalog, mac.fileEvents, mac.files});
    index->prepareIfNeeded();
    EXPECT_TRUE(index->searchIndex(10).second);
    mac.runtime.runUntilIdle();
    auto [recent, indexing] = index->searchIndex(10);
    EXPECT_FALSE(indexing);
    std::vector<std::string> names;
    for (const auto& hit : recent) names.push_back(hit.name);
    EXPECT_EQ(names, (std::vector<std::string>{"New plan.key", "Middle report.pdf", "Old notes.txt"}));
    // Changed one hour ago: 3600 s before now, times 1000 for milliseconds. The exact comparison
    // works because the wall clock has not moved since addDocument.
    EXPECT_EQ(recent[0].timestampMs, (mac.runtime.wallClockNow() - 3600) * 1000);
    std::vector<DocumentSearchHit> found;
    // The upper-case text must match the lower-case "report" in the file name.
    EXPECT_TRUE(index->search(std::string("REPORT"), 10, [&](auto hits) { found = std::move(hits); }).second);
    mac.runtime.runUntilIdle();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].path, mac.files.homeDirectory() + "/Downloads/Middle report.pdf");
}

TEST(ScenarioDocumentPaths, StayInsideTheHomeFolder) {
    // In order: an absolute path, a step above home, a path that enters a folder but then climbs
    // out past home, an empty path, an unknown key, and an object where a list is expected.
    for (const char* text :
         {R"([{"path": "/etc/passwd"}])", R"([{"path": "../x"}])", R"([{"path": "a/../../x"}])",
          R"([{"path": ""}])", R"([{"path": "a", "extra": 1}])", R"({"path": "a"})"}) {
        // The parser owns the memory behind the parsed value, so it has to live until the value
        // has been read.
        simdjson::dom::parser parser;
        auto parsed = parser.parse(std::string(text));
        ASSERT_FALSE(parsed.error());
        EXPECT_FALSE(sim::readScenarioDocuments(parsed.value()).ok()) << text;
    }
    simdjson::dom::parser parser;
    auto documents = sim::readScenarioDocuments(
        parser.parse(std::string(R"([{"path": "Documents/a.txt", "hoursAgo": 2}])")).value());
    ASSERT_TRUE(documents.ok());
    // The JSON names no type, so "public.data" is the default.
    EXPECT_EQ(*documents, (std::vector<sim::ScenarioDocument>{{"Documents/a.txt", 2, "public.data"}}));
}

}  // namespace
}  // namespace qvt
