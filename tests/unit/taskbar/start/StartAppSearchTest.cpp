/*
 * Covers the two ways of finding applications: paging and filtering the provider's in-memory
 * index, and asking Spotlight through a predicate built from the query. The first group shares one
 * index of 253 applications, made in the fixture's constructor, and only reads it. The Spotlight
 * group builds no index; what it installs is found through the simulated metadata store. Both
 * paths trim the query and clamp the limit, but a blank query lists everything in the index and
 * finds nothing in Spotlight.
 */
#include <gtest/gtest.h>

#include "taskbar/start/StartAppSpotlight.h"
#include "unit/taskbar/start/StartAppFixture.h"

namespace qvt {
namespace {

using test::StartAppFixture;

// 250 applications "App 000" ... "App 249", plus a few with names to look for.
class StartAppSearchTest : public StartAppFixture {
protected:
    // Everything is installed before built() runs, since later additions would not enter a
    // non-empty index. The zero-padded numbers make name order equal number order; unpadded, "App
    // 10" would sort before "App 2" and the expected first names would be wrong.
    StartAppSearchTest() {
        char name[16];
        for (int i = 0; i < 250; ++i) {
            std::snprintf(name, sizeof name, "App %03d", i);
            install(name, "test.app" + std::to_string(i));
        }
        install("Safari", "com.apple.Safari");
        install("Calculator", "com.apple.calculator", system("/System/Applications"));
        install("Café Menu", "org.example.menu");
        provider = built();
    }

    std::shared_ptr<StartAppProvider> provider;
};

// The total counts all matches before paging, so it stays 253 even when the offset is past the
// end. A negative offset is taken as 0 and the limit is held between 1 and 200.
TEST_F(StartAppSearchTest, PagesAndTotals) {
    struct Case {
        const char* name;
        std::optional<std::string> query;
        std::int64_t offset;
        std::int64_t limit;
        std::size_t pageSize;
        std::size_t total;
        const char* first;  // nullptr: an empty page
    };
    // Some rows worked out: offset 240 of 253 leaves 13. "App 1" matches App 100 to App 199, which
    // is 100 names, and offset 5 among them starts at App 105. "com.apple" occurs only in two
    // identifiers, and Calculator leads by name. "CAFÉ" and the form with a separate combining
    // accent both match, so text is normalised, yet "cafe" does not, so accents count.
    const Case cases[] = {
        {"no query", std::nullopt, 0, 60, 60, 253, "App 000"},
        {"blank query", "  \t\n ", 0, 60, 60, 253, "App 000"},
        {"second page", std::nullopt, 60, 60, 60, 253, "App 060"},
        {"last partial page", std::nullopt, 240, 60, 13, 253, "App 240"},
        {"offset past the end", std::nullopt, 1000, 60, 0, 253, nullptr},
        {"negative offset", std::nullopt, -3, 2, 2, 253, "App 000"},
        {"limit 0 gives one", std::nullopt, 0, 0, 1, 253, "App 000"},
        {"negative limit gives one", std::nullopt, 0, -5, 1, 253, "App 000"},
        {"limit 1000 gives 200", std::nullopt, 0, 1000, 200, 253, "App 000"},
        {"by name, any case", " SAF ", 0, 60, 1, 1, "Safari"},
        {"by identifier", "com.apple", 0, 60, 2, 2, "Calculator"},
        {"name in the middle", "fari", 0, 60, 1, 1, "Safari"},
        {"accented", "CAFÉ", 0, 60, 1, 1, "Café Menu"},
        {"accents count", "cafe", 0, 60, 0, 0, nullptr},
        {"decomposed accent", "cafe\xcc\x81", 0, 60, 1, 1, "Café Menu"},
        {"filter and page", "App 1", 5, 3, 3, 100, "App 105"},
        {"no match", "zzz", 0, 60, 0, 0, nullptr},
    };
    for (const auto& row : cases) {
        auto page = provider->search(row.query, row.offset, row.limit);
        EXPECT_EQ(page.apps.size(), row.pageSize) << row.name;
        EXPECT_EQ(page.total, row.total) << row.name;
        EXPECT_FALSE(page.isIndexing) << row.name;
        // The emptiness test keeps front() from being called on an empty page when the size check
        // above has already failed without stopping the test.
        if (row.first && !page.apps.empty()) EXPECT_EQ(page.apps.front().name, row.first) << row.name;
    }
}

// The shared provider is created without an icon cache, so this test makes a second one with a
// cache and must build that one's index too. The icon expected on this first request is the
// cache's placeholder.
TEST_F(StartAppSearchTest, APageCarriesIdentifierPathAndTheIconCachesAnswer) {
    auto icons = AppIconCache::create({mac.runtime, mac.log, mac.bundles, mac.files, mac.images});
    auto withIcons =
        StartAppProvider::create({mac.runtime, mac.log, mac.files, mac.bundles, mac.metadata, icons});
    withIcons->refreshIndexIfNeeded([] {});
    mac.runtime.runUntilIdle();
    auto page = withIcons->search("safari", 0, 60);
    ASSERT_EQ(page.apps.size(), 1u);
    EXPECT_EQ(page.apps[0], (TaskbarApp{"com.apple.Safari", "Safari", system("/Applications/Safari.app"),
                                        std::string(AppIconCache::placeholderBase64)}));
}

// Both are found by identifier, as no name contains "apple". Calculator comes first although
// Safari was installed earlier, because matches keep the index's name order.
TEST_F(StartAppSearchTest, TheSearchPanelsTrimmedQueryRanksLikeTheStartMenu) {
    auto found = provider->search("  apple ", 0, 8);
    EXPECT_EQ(names(found.apps), (std::vector<std::string>{"Calculator", "Safari"}));
    EXPECT_EQ(found.total, 2u);
}

// The application type condition is always present, and each word of the query adds one clause
// joined with &&. Within a clause the word may match the display name, the file name or the
// identifier.
TEST(StartAppSpotlightPredicate, ExactText) {
    const std::string apps = "(kMDItemContentTypeTree == 'com.apple.application-bundle')";
    auto clause = [](const std::string& word) {
        return "((kMDItemDisplayName == '*" + word + "*'cd) || (kMDItemFSName == '*" + word +
               "*'cd) || (kMDItemCFBundleIdentifier == '*" + word + "*'cd))";
    };
    struct Case {
        const char* name;
        std::string query;
        std::string expected;
    };
    // Words are split at any blank, including the em space and the no-break space, before
    // escaping. Backslashes and quotes each gain a backslash: x\' becomes x\\\' because the
    // backslash is doubled and the quote gets its own. Wildcards typed by the user are dropped, so
    // "*?" leaves an empty word that still yields a clause. Words after the sixth are ignored.
    const Case cases[] = {
        {"no words", "", apps},
        {"blanks only", " \t\xe2\x80\x83 ", apps},
        {"one word", "safari", apps + " && " + clause("safari")},
        {"two words, runs of blanks", "  visual\t\xc2\xa0 studio ",
         apps + " && " + clause("visual") + " && " + clause("studio")},
        {"quote escaped", "o'brien", apps + " && " + clause("o\\'brien")},
        {"backslash doubled", "a\\b", apps + " && " + clause("a\\\\b")},
        {"backslash before a quote", "x\\'", apps + " && " + clause("x\\\\\\'")},
        {"trailing backslash", "end\\", apps + " && " + clause("end\\\\")},
        {"wildcards removed", "s*f?ri", apps + " && " + clause("sfri")},
        {"a word of wildcards only", "*?", apps + " && " + clause("")},
        {"injection attempt", "x') || (kMDItemFSName == '*",
         apps + " && " + clause("x\\')") + " && " + clause("||") + " && " + clause("(kMDItemFSName") +
             " && " + clause("==") + " && " + clause("\\'")},
        {"seven words use six", "a b c d e f g",
         apps + " && " + clause("a") + " && " + clause("b") + " && " + clause("c") + " && " + clause("d") +
             " && " + clause("e") + " && " + clause("f")},
    };
    for (const auto& row : cases) EXPECT_EQ(spotlightPredicate(row.query), row.expected) << row.name;
}

class StartAppSpotlightTest : public StartAppFixture {
protected:
    // Runs without an icon cache, so results carry an empty icon string.
    std::vector<TaskbarApp> find(const std::string& query, std::int64_t limit = 60) {
        return searchSpotlightApps({mac.metadata, mac.bundles, nullptr, "com.quorvantile.macos"}, query,
                                   limit);
    }
};

// Each of the other two applications matches only one of the words and is left out, which shows
// that the words are combined with "and". The query text recorded equals the predicate for the
// trimmed query, and the search is scoped to the indexed computer.
TEST_F(StartAppSpotlightTest, InstalledApplicationsAreFoundByEveryWordWithTheQueryRecorded) {
    auto code = install("Visual Studio Code", "com.microsoft.VSCode");
    install("Visual Paradigm", "com.vp.app", home() + "/Applications");
    install("Studio One", "com.presonus.studio");
    auto found = find("  visual STUDIO ");
    EXPECT_EQ(found, (std::vector<TaskbarApp>{{"com.microsoft.VSCode", "Visual Studio Code", code, ""}}));
    EXPECT_EQ(mac.metadata.queryTexts().back(), spotlightPredicate("visual STUDIO"));
    ASSERT_EQ(mac.metadata.lastScopes().size(), 1u);
    EXPECT_TRUE(mac.metadata.lastScopes()[0].isComputerIndexed);
}

// Of everything matching "alpha", only two entries survive. The second copy of test.alpha, the
// helper nested inside another bundle, the program itself and a path that does not end in .app are
// each dropped, the last despite claiming the application type.
TEST_F(StartAppSpotlightTest, ResultsAreFilteredAndLimited) {
    install("Alpha", "test.alpha");
    install("Alpha", "test.alpha", home() + "/Applications");  // the same identifier twice
    install("Alpha Helper", "test.helper", system("/Applications/Alpha.app/Contents/Library"));
    install("Quorvantile Alpha", "com.quorvantile.macos");  // the program itself
    mac.metadata.addItem(
        {{kMDItemPath, system("/Applications/Alpha Notes.txt")},
         {kMDItemFSName, std::string("Alpha Notes.txt")},
         {kMDItemContentTypeTree, std::vector<std::string>{"com.apple.application-bundle"}}});
    // No identifier in the index: read from the bundle.
    auto beta = install("Alpha Beta", "test.beta");
    // The item that installing created is replaced by one without an identifier attribute, so
    // test.beta can only come from reading the bundle.
    mac.metadata.removeItemsAt(beta);
    mac.metadata.addItem(
        {{kMDItemPath, beta},
         {kMDItemFSName, std::string("Alpha Beta.app")},
         {kMDItemContentTypeTree, std::vector<std::string>{"com.apple.application-bundle"}}});
    auto found = find("alpha");
    std::vector<std::string> identifiers;
    for (const auto& app : found) identifiers.push_back(app.bundleIdentifier);
    EXPECT_EQ(identifiers, (std::vector<std::string>{"test.alpha", "test.beta"}));
    // Limits below 1 are raised to 1 and do not mean "nothing" or "no limit".
    EXPECT_EQ(find("alpha", 0).size(), 1u);
    EXPECT_EQ(find("alpha", -4).size(), 1u);
}

// A failing query gives an empty result and is not remembered: once queries work again, the same
// search finds Safari.
TEST_F(StartAppSpotlightTest, ABlankQueryOrAFailingSpotlightFindsNothing) {
    install("Safari", "com.apple.Safari");
    EXPECT_TRUE(find(" \n ").empty());
    EXPECT_TRUE(mac.metadata.queryTexts().empty()) << "nothing is asked for a blank query";
    mac.metadata.failQueries(true);
    EXPECT_TRUE(find("safari").empty());
    mac.metadata.failQueries(false);
    EXPECT_EQ(find("safari").size(), 1u);
}

// With 70 matches and a limit of 1000, the cap and not the supply decides the count.
TEST_F(StartAppSpotlightTest, TheLimitIsAtMostSixty) {
    for (int i = 0; i < 70; ++i) install("Tool " + std::to_string(i), "test.tool" + std::to_string(i));
    EXPECT_EQ(find("tool", 1000).size(), 60u);
}

}  // namespace
}  // namespace qvt
