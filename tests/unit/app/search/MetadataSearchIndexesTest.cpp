/*
 * Checks two search indexes built from the simulated Mac's metadata, one of applications and one
 * of documents. Each is filled in the background: a test adds its apps or documents, asks for a
 * build, sees the index report that it is indexing, and finds the results once the runtime has run
 * until idle. The application index then answers from memory without building again. The last test
 * covers the reader of the scenario's document list, which accepts only paths inside the home
 * folder.
 */
#include <gtest/gtest.h>

#include "app/search/MetadataSearchIndexes.h"
#include "platform/sim/SimMac.h"
#include "platform/sim/SimScenarioDocuments.h"
#include "search/documents/DocumentSearchProvider.h"

namespace qvt {
namespace {

class MetadataIndexes : public ::testing::Test {
protected:
    // The path is relative to the home folder, and the age sets the time of the last change. A
    // failed assertion leaves only this helper, not the test that called it.
    void addDocument(const std::string& relativePath, double hoursAgo) {
        ASSERT_TRUE(sim::applyScenarioDocuments({{relativePath, hoursAgo, "public.data"}}, mac).ok());
    }
    std::vector<std::string> names(const std::vector<SearchApplication>& applications) {
        std::vector<std::string> found;
        for (const auto& application : applications) found.push_back(application.name);
        return found;
    }

    sim::SimMac mac;
};

TEST_F(MetadataIndexes, ApplicationsAreIndexedOnceOffTheMainQueueAndSearchedFromMemory) {
    sim::indexScenarioApplication(mac, "Safari", "com.apple.Safari", "/Applications/Safari.app");
    sim::indexScenarioApplication(mac, "Notes", "com.apple.Notes", "/System/Applications/Notes.app");
    // Lies inside Safari's own bundle, so it must not be listed as an application; the lists
    // expected below leave it out.
    sim::indexScenarioApplication(mac, "Helper", "com.apple.Safari.helper",
                                  "/Applications/Safari.app/Contents/Helper.app");
    auto index = MetadataApplicationIndex::create(mac.runtime, mac.metadata,
                                                  [](const std::string& path) { return "icon of " + path; });
    int built = 0;
    index->refreshIfNeeded([&] { ++built; });
    // The build is queued but has not run yet.
    EXPECT_TRUE(index->search(std::nullopt, 0, 10).isIndexing);
    mac.runtime.runUntilIdle();
    EXPECT_EQ(built, 1);
    index->refreshIfNeeded([&] { ++built; });  // built and not empty: nothing to do
    mac.runtime.runUntilIdle();
    EXPECT_EQ(built, 1);

    auto all = index->search(std::nullopt, 0, 10);
    EXPECT_FALSE(all.isIndexing);
    // Ordered by name, although Safari was added first.
    EXPECT_EQ(names(all.applications), (std::vector<std::string>{"Notes", "Safari"}));
    EXPECT_EQ(all.applications[1].iconBase64, "icon of /Applications/Safari.app");
    // The query is trimmed and its case ignored.
    EXPECT_EQ(names(index->search(std::string(" SAF "), 0, 10).applications),
              (std::vector<std::string>{"Safari"}));
    // Found through the bundle identifier, as the name "Notes" does not contain this text.
    EXPECT_EQ(names(index->search(std::string("apple.notes"), 0, 10).applications),
              (std::vector<std::string>{"Notes"}));
    // The second argument skips results: leaving out one of the two keeps Safari.
    EXPECT_EQ(names(index->search(std::nullopt, 1, 10).applications), (std::vector<std::string>{"Safari"}));
    EXPECT_EQ(names(index->searchLive("sa", 5)), (std::vector<std::string>{"Safari"}));
    // Although "sa" alone finds Safari, no single application matches the whole text.
    EXPECT_TRUE(index->searchLive("sa notes", 5).empty());
}

TEST_F(MetadataIndexes, ScenarioDocumentsReachTheDocumentIndexMostRecentlyChangedFirst) {
    // Added out of order, at 30, 1 and 5 hours old, so that the order expected below can only come
    // from sorting by age.
    addDocument("Documents/Old notes.txt", 30);
    addDocument("Desktop/New plan.key", 1);
    addDocument("Downloads/Middle report.pdf", 5);
    // An application in the home folder must not turn up among the documents.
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
    // One hour is 3600 seconds; the clock counts in seconds and the hit in milliseconds.
    EXPECT_EQ(recent[0].timestampMs, (mac.runtime.wallClockNow() - 3600) * 1000);
    std::vector<DocumentSearchHit> found;
    // The flag returned at once says that the search is still under way. The hits come through the
    // callback, so the runtime has to run before they are read.
    EXPECT_TRUE(index->search(std::string("REPORT"), 10, [&](auto hits) { found = std::move(hits); }).second);
    mac.runtime.runUntilIdle();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].path, mac.files.homeDirectory() + "/Downloads/Middle report.pdf");
}

TEST_F(MetadataIndexes, AnIndexGoneBeforeItsBuildRanBuildsNothing) {
    sim::indexScenarioApplication(mac, "Safari", "com.apple.Safari", "/Applications/Safari.app");
    auto index = MetadataApplicationIndex::create(mac.runtime, mac.metadata, nullptr);
    bool called = false;
    index->refreshIfNeeded([&] { called = true; });
    // The queued build must not keep the index alive: once the last owner lets go, neither the
    // callback nor a metadata query may happen.
    index.reset();
    mac.runtime.runUntilIdle();
    EXPECT_FALSE(called);
    EXPECT_TRUE(mac.metadata.queryTexts().empty());
}

TEST(ScenarioDocuments, StayInsideTheHomeFolder) {
    // The third path enters one folder and climbs two, so it ends outside the home folder although
    // it does not begin with "..". The other texts are refused for an absolute path, a leading
    // climb, an empty path, an unknown key and a missing outer array.
    for (const char* text :
         {R"([{"path": "/etc/passwd"}])", R"([{"path": "../x"}])", R"([{"path": "a/../../x"}])",
          R"([{"path": ""}])", R"([{"path": "a", "extra": 1}])", R"({"path": "a"})"}) {
        // The parsed value points into the parser's memory, so the parser has to outlive its use.
        simdjson::dom::parser parser;
        auto parsed = parser.parse(std::string(text));
        // The text is valid JSON, so the refusal below comes from the reader and not from the
        // parser.
        ASSERT_FALSE(parsed.error());
        EXPECT_FALSE(sim::readScenarioDocuments(parsed.value()).ok()) << text;
    }
    simdjson::dom::parser parser;
    auto documents = sim::readScenarioDocuments(
        parser.parse(std::string(R"([{"path": "Documents/a.txt", "hoursAgo": 2}])")).value());
    ASSERT_TRUE(documents.ok());
    // The type was left out of the text and falls back to "public.data".
    EXPECT_EQ(*documents, (std::vector<sim::ScenarioDocument>{{"Documents/a.txt", 2, "public.data"}}));
}

}  // namespace
}  // namespace qvt
