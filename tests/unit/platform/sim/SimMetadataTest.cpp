/*
 * Runs Spotlight query text against two hand-made items and compares the paths found. The helper
 * takes a query through creation, scoping, execution and reading, and turns a failure of either
 * kind into a marker string, so a table row can expect it like any other result.
 */
#include <gtest/gtest.h>

#include "platform/sim/SimMetadata.h"

namespace qvt::sim {
namespace {

class SimMetadataTest : public ::testing::Test {
protected:
    SimMetadataTest() {
        metadata.addItem(
            {{kMDItemPath, std::string("/Applications/Safari.app")},
             {kMDItemDisplayName, std::string("Safari")},
             {kMDItemCFBundleIdentifier, std::string("com.apple.Safari")},
             {kMDItemContentTypeTree, std::vector<std::string>{"com.apple.application-bundle"}}});
        // This item has a file name but no display name, and the first has the reverse, so a
        // condition on either attribute can match only one of them.
        metadata.addItem(
            {{kMDItemPath, std::string("/Users/me/Documents/Notes.txt")},
             {kMDItemFSName, std::string("Notes.txt")},
             {kMDItemContentTypeTree, std::vector<std::string>{"public.plain-text", "public.text"}}});
    }
    std::vector<std::string> paths(const std::string& text, std::vector<MetadataScope> scopes = {}) {
        auto query = metadata.createQuery(text);
        if (!query) return {"<unusable>"};
        query->setSearchScopes(std::move(scopes));
        if (!query->execute()) return {"<failed>"};
        std::vector<std::string> result;
        // The path is read without a check, so each item added must carry kMDItemPath.
        for (std::size_t i = 0; i < query->resultCount(); ++i)
            result.push_back(*query->stringAttribute(i, kMDItemPath));
        return result;
    }
    SimMetadata metadata;
};

TEST_F(SimMetadataTest, AnswersQueryTextWithWildcardsModifiersAndScopes) {
    // Without the c modifier '*SAF*' misses Safari. A scope matches whole folder names: /Users/m
    // does not contain /Users/me.
    struct Case {
        std::string text;
        std::vector<MetadataScope> scopes;
        std::vector<std::string> paths;
    } cases[] = {
        {"(kMDItemContentTypeTree == 'com.apple.application-bundle')",
         {MetadataScope::computerIndexed()},
         {"/Applications/Safari.app"}},
        {"(kMDItemDisplayName == '*SAF*'cd) || (kMDItemFSName == '*notes*'cd)",
         {},
         {"/Applications/Safari.app", "/Users/me/Documents/Notes.txt"}},
        {"kMDItemDisplayName == '*SAF*'", {}, {}},
        {"kMDItemFSName == '*' && kMDItemContentTypeTree == 'public.text'",
         {MetadataScope::path("/Users/me")},
         {"/Users/me/Documents/Notes.txt"}},
        {"kMDItemFSName == '*'", {MetadataScope::path("/Users/m")}, {}},
        {"kMDItemFSName == 'unterminated", {}, {"<unusable>"}},
        {"kMDItemFSName LIKE 'x'", {}, {"<unusable>"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(paths(c.text, c.scopes), c.paths);
    }
    // Creation still works and execution fails, hence the other marker. The text is recorded even
    // so.
    metadata.failQueries(true);
    EXPECT_EQ(paths("kMDItemFSName == '*'"), (std::vector<std::string>{"<failed>"}));
    EXPECT_EQ(metadata.queryTexts().back(), "kMDItemFSName == '*'");
}

}  // namespace
}  // namespace qvt::sim
