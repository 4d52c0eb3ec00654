/*
 * Runs DocumentSearchProvider on a simulated Mac whose clock moves only when a test moves it. A
 * test seeds Spotlight items or files, calls prepareIfNeeded and then runs the runtime, because
 * the index is filled by queued work and not by the call itself. A first Spotlight answer with
 * items keeps a live query that feeds the index. An empty one switches the provider to scanning
 * folders and watching them through a file event stream. Rebuilds in that mode are counted through
 * the log.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/sim/SimMac.h"
#include "search/documents/DocumentSearchProvider.h"

namespace qvt {
namespace {

using Hits = std::vector<DocumentSearchHit>;

class DocumentSearchProviderTest : public ::testing::Test {
protected:
    // The provider works on the fixture's own services, so items, files and faults that a test
    // adds through mac after this call still reach it.
    std::shared_ptr<DocumentSearchProvider> makeProvider() {
        return DocumentSearchProvider::create(
            {mac.runtime, mac.log, mac.metadata, mac.fileCatalog, mac.fileEvents, mac.files});
    }
    std::string documents() const { return mac.files.homeDirectory() + "/Documents"; }
    // The date is in seconds, while hits report milliseconds. An omitted type or size leaves its
    // attribute out of the item altogether, so calls without them also cover items that Spotlight
    // knows little about.
    void spotlightItem(const std::string& path, double date, std::optional<std::string> type = std::nullopt,
                       std::optional<double> size = std::nullopt) {
        // The name is what follows the last slash. For a path without a slash, npos + 1 wraps to 0
        // and the whole path becomes the name.
        sim::SimMetadata::Item item{{kMDItemPath, path},
                                    {kMDItemFSName, path.substr(path.rfind('/') + 1)},
                                    {kMDItemFSContentChangeDate, MetadataDate{date}}};
        if (type) item[kMDItemContentType] = *type;
        if (size) item[kMDItemFSSize] = *size;
        mac.metadata.addItem(std::move(item));
    }
    static std::vector<std::string> names(const Hits& hits) {
        std::vector<std::string> result;
        for (const auto& hit : hits) result.push_back(hit.name);
        return result;
    }
    // Each rebuild is recognised by the start of its log message, so rewording that message makes
    // this return 0. The entries are copied first so that begin and end belong to the same
    // container.
    int buildCount() const {
        auto entries = mac.log.entries();
        return static_cast<int>(std::count_if(entries.begin(), entries.end(), [](const auto& e) {
            return e.message.starts_with("Indexed documents: ");
        }));
    }

    // Outlives the providers, which are locals of the test bodies.
    sim::SimMac mac;
};

TEST_F(DocumentSearchProviderTest, SpotlightFeedsTheIndexWithEligibleDocumentsNewestFirst) {
    spotlightItem(documents() + "/Old.txt", 100);
    spotlightItem(documents() + "/Film.mov", 500, "com.apple.quicktime-movie");
    // One byte more than 50 MiB (50 * 1024 * 1024 = 52,428,800), which is enough to be left out
    // although the type is accepted for New.pdf.
    spotlightItem(documents() + "/Huge.pdf", 400, "com.adobe.pdf", 52'428'801.0);
    spotlightItem(documents() + "/New.pdf", 300, "com.adobe.pdf");
    spotlightItem(mac.files.homeDirectory() + "/Library/Elsewhere.txt", 900);  // outside the roots
    auto provider = makeProvider();

    provider->prepareIfNeeded();
    // Nothing has run yet, so the index is empty, and the flag tells the caller that this is not
    // the final answer.
    auto [before, indexingBefore] = provider->searchIndex(10);
    EXPECT_TRUE(before.empty());
    EXPECT_TRUE(indexingBefore);

    mac.runtime.runUntilIdle();
    auto [hits, indexing] = provider->searchIndex(10);
    EXPECT_FALSE(indexing);
    EXPECT_FALSE(provider->isScanMode());
    // Date 300 comes before date 100; the film, the oversized file and the item under Library are
    // gone.
    EXPECT_EQ(names(hits), (std::vector<std::string>{"New.pdf", "Old.txt"}));
    EXPECT_EQ(hits[0].timestampMs, 300'000.0);
    EXPECT_TRUE(hits[0].iconBase64.has_value());
}

TEST_F(DocumentSearchProviderTest, LaterSpotlightUpdatesReplaceTheIndexButAnEmptyOneKeepsIt) {
    spotlightItem(documents() + "/First.txt", 100);
    auto provider = makeProvider();
    provider->prepareIfNeeded();
    mac.runtime.runUntilIdle();

    // The query stays live after its first answer, so a new item reaches the index without another
    // prepareIfNeeded.
    spotlightItem(documents() + "/Second.txt", 200);
    mac.runtime.runUntilIdle();
    EXPECT_EQ(names(provider->searchIndex(10).first), (std::vector<std::string>{"Second.txt", "First.txt"}));

    // An empty update after a filled one is ignored: both hits stay and the provider does not
    // switch to scanning. Only an empty first answer does that.
    mac.metadata.clearItems();
    mac.runtime.runUntilIdle();
    auto [hits, indexing] = provider->searchIndex(10);
    EXPECT_EQ(hits.size(), 2u);
    EXPECT_FALSE(indexing);
    EXPECT_FALSE(provider->isScanMode());
}

TEST_F(DocumentSearchProviderTest, EmptySpotlightFallsBackToScanningTheFoldersForGood) {
    auto home = mac.files.homeDirectory();
    ASSERT_TRUE(mac.files.writeFile(documents() + "/Notes.txt", "n").ok());
    ASSERT_TRUE(mac.files.writeFile(home + "/Desktop/Plan.pdf", "p").ok());
    // Four of the seven files must not be found: this archive with an upper-case extension, the
    // file below Node_Modules, the one inside a folder named like a Keynote document, and the dot
    // file. Sub/Deep.md shows that ordinary subfolders are searched.
    ASSERT_TRUE(mac.files.writeFile(home + "/Downloads/Setup.ZIP", "z").ok());
    ASSERT_TRUE(mac.files.writeFile(documents() + "/Node_Modules/lib/index.txt", "x").ok());
    ASSERT_TRUE(mac.files.writeFile(documents() + "/Deck.key/Index.txt", "x").ok());
    ASSERT_TRUE(mac.files.writeFile(documents() + "/.hidden.txt", "x").ok());
    ASSERT_TRUE(mac.files.writeFile(documents() + "/Sub/Deep.md", "x").ok());
    auto provider = makeProvider();

    provider->prepareIfNeeded();
    mac.runtime.runUntilIdle();

    EXPECT_TRUE(provider->isScanMode());
    EXPECT_TRUE(mac.log.contains(LogLevel::error, "Spotlight returned 0 items, falling back to file scan"));
    // The two sources exclude each other: the query is gone once the event stream has taken over.
    EXPECT_EQ(mac.metadata.liveQueryCount(), 0);
    EXPECT_EQ(mac.fileEvents.liveStreamCount(), 1);
    auto [hits, indexing] = provider->searchIndex(60);
    EXPECT_FALSE(indexing);
    auto found = names(hits);
    // Sorting makes the check independent of the order in which the scan ranks the files.
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<std::string>{"Deep.md", "Notes.txt", "Plan.pdf"}));

    // Spotlight finding things later changes nothing: the fall-back is for the rest of the process.
    spotlightItem(documents() + "/Late.txt", 1);
    provider->prepareIfNeeded();
    mac.runtime.runUntilIdle();
    EXPECT_EQ(mac.metadata.liveQueryCount(), 0);
}

TEST_F(DocumentSearchProviderTest, ScanModeRebuildsOnceAfterABurstAndNeverSoonerThanAMinuteApart) {
    auto provider = makeProvider();
    provider->prepareIfNeeded();
    mac.runtime.runUntilIdle();
    ASSERT_TRUE(provider->isScanMode());
    // The fall-back scan counts as the first build even though it finds no files.
    ASSERT_EQ(buildCount(), 1);

    // A burst 90 s after the last rebuild: one rebuild, 2 s after the stream reports it.
    mac.runtime.advance(90);
    ASSERT_TRUE(mac.files.writeFile(documents() + "/a.txt", "a").ok());
    // The reports come at 0, 0.2, 0.4, 0.6 and 0.8 s, and the loop ends at 1.0 s.
    for (int i = 0; i < 5; ++i) {
        mac.fileEvents.reportChange(documents() + "/a.txt");
        mac.runtime.advance(0.2);
    }
    mac.runtime.advance(2.0 + 1.9 - 1.0);  // stream latency, then just short of the quiet period
    EXPECT_EQ(buildCount(), 1);
    // The rebuild is due 4.0 s after the first report, 2 s of stream latency plus 2 s of quiet.
    // The previous check stood at 1.0 + 2.9 = 3.9 s, and this step moves to 4.1 s.
    mac.runtime.advance(0.2);
    EXPECT_EQ(buildCount(), 2);
    // Two more minutes outlast the one-minute gap, so a second rebuild left over from the burst
    // would show up here.
    mac.runtime.advance(120);
    EXPECT_EQ(buildCount(), 2);
    EXPECT_EQ(names(provider->searchIndex(10).first), (std::vector<std::string>{"a.txt"}));
}

TEST_F(DocumentSearchProviderTest, AChangeSoonAfterARebuildWaitsForTheMinute) {
    auto provider = makeProvider();
    provider->prepareIfNeeded();
    mac.runtime.runUntilIdle();
    ASSERT_EQ(buildCount(), 1);

    mac.runtime.advance(8);
    // No file is written: the report alone is enough to cause a rebuild.
    mac.fileEvents.reportChange(documents() + "/b.txt");
    mac.runtime.advance(2);  // the stream reports it 10 s after the rebuild
    // The quiet period would end at about 12 s, but the minute since the last rebuild holds the
    // next one back until 60 s. This step stops at 10 + 49.9 = 59.9 s and the next one reaches
    // 60.1 s.
    mac.runtime.advance(49.9);
    EXPECT_EQ(buildCount(), 1);
    mac.runtime.advance(0.2);
    EXPECT_EQ(buildCount(), 2);
}

TEST_F(DocumentSearchProviderTest, IndexReadsClampTheLimit) {
    // The dates run from 0 to 69, so d69.txt is the newest. Seventy items exceed the upper limit
    // of 60, which lets the clamp show.
    for (int i = 0; i < 70; ++i) spotlightItem(documents() + "/d" + std::to_string(i) + ".txt", i);
    auto provider = makeProvider();
    provider->prepareIfNeeded();
    mac.runtime.runUntilIdle();
    EXPECT_EQ(provider->searchIndex(0).first.size(), 1u);
    EXPECT_EQ(provider->searchIndex(500).first.size(), 60u);
    EXPECT_EQ(provider->searchIndex(500).first.front().name, "d69.txt");
}

TEST_F(DocumentSearchProviderTest, IconsAreCachedUntilTheCacheOverflowsAndFailuresAreNotCached) {
    auto provider = makeProvider();
    mac.fileCatalog.failIcons(true);
    EXPECT_FALSE(provider->iconBase64("/x/first.txt").has_value());
    mac.fileCatalog.failIcons(false);
    EXPECT_TRUE(provider->iconBase64("/x/first.txt").has_value());
    // The failed attempt is not counted as a render, and it left nothing in the cache that could
    // have answered the second call.
    EXPECT_EQ(mac.fileCatalog.iconRenderCount(), 1);
    provider->iconBase64("/x/first.txt");
    EXPECT_EQ(mac.fileCatalog.iconRenderCount(), 1);
    // With first.txt these make 512 entries and 512 renders, which just fits.
    for (int i = 0; i < 511; ++i) provider->iconBase64("/x/" + std::to_string(i) + ".txt");
    provider->iconBase64("/x/first.txt");
    EXPECT_EQ(mac.fileCatalog.iconRenderCount(), 512);  // 512 entries: still cached
    provider->iconBase64("/x/one-more.txt");            // the 513th empties the cache
    provider->iconBase64("/x/first.txt");
    // Render 513 was one-more.txt. Render 514 is first.txt again, because the overflow dropped
    // every older entry and not just one.
    EXPECT_EQ(mac.fileCatalog.iconRenderCount(), 514);
}

TEST_F(DocumentSearchProviderTest, DestroyingTheProviderStopsItsStreamAndQuery) {
    {
        auto provider = makeProvider();
        provider->prepareIfNeeded();
        mac.runtime.runUntilIdle();  // falls back to scanning: a stream
        EXPECT_EQ(mac.fileEvents.liveStreamCount(), 1);
    }
    EXPECT_EQ(mac.fileEvents.liveStreamCount(), 0);
    // With an item to find, the second provider stays on its Spotlight query instead of falling
    // back.
    spotlightItem(documents() + "/a.txt", 1);
    {
        auto provider = makeProvider();
        provider->prepareIfNeeded();
        mac.runtime.runUntilIdle();
        EXPECT_EQ(mac.metadata.liveQueryCount(), 1);
    }
    // Lets queued work finish before the query is counted, whereas the stream above must be gone
    // as soon as its provider is.
    mac.runtime.runUntilIdle();
    EXPECT_EQ(mac.metadata.liveQueryCount(), 0);
}

}  // namespace
}  // namespace qvt
