/*
 * Pins down the rules for document search: which files may be indexed, which directories are
 * passed over, how results are ordered and how typed text becomes a Spotlight query. The rules are
 * plain functions called directly; only the eligibility check needs a simulated Mac, for its file
 * catalogue. Query cases compare the full text, so a change in spacing or brackets shows up as a
 * failure.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/sim/SimMac.h"
#include "search/documents/DocumentRules.h"

namespace qvt {
namespace {

// Type and size are optional because either may be unknown, and an unknown value must not exclude
// a file by itself.
struct EligibilityCase {
    const char* name;
    const char* extension;
    std::optional<std::string> type;
    std::optional<std::int64_t> size;
    bool eligible;
};

class Eligibility : public ::testing::TestWithParam<EligibilityCase> {};

TEST_P(Eligibility, FollowsExtensionSizeAndTypeRules) {
    sim::SimMac mac;
    const auto& c = GetParam();
    EXPECT_EQ(isEligibleDocument(c.extension, c.type, c.size, mac.fileCatalog), c.eligible);
}

// The limit is 50 * 1024 * 1024 = 52,428,800 bytes and is inclusive, so one byte more is refused.
// The other refusals come from the extension or the type alone: "weird" is not an excluded
// extension, but its audio type rules it out. With nothing known, the file is accepted.
INSTANTIATE_TEST_SUITE_P(
    Cases, Eligibility,
    ::testing::Values(EligibilityCase{"AtTheSizeLimit", "pdf", "com.adobe.pdf", 52'428'800, true},
                      EligibilityCase{"OneByteOverTheLimit", "pdf", "com.adobe.pdf", 52'428'801, false},
                      EligibilityCase{"ExcludedExtension", "zip", std::nullopt, 10, false},
                      EligibilityCase{"FrameworkExtension", "framework", std::nullopt, std::nullopt, false},
                      EligibilityCase{"ExecutableWithoutExtension", "", "public.unix-executable", 100, false},
                      EligibilityCase{"AudioByType", "weird", "public.mp3", 100, false},
                      EligibilityCase{"ApplicationByType", "", "com.apple.application-bundle", std::nullopt,
                                      false},
                      EligibilityCase{"FolderByType", "", "public.folder", std::nullopt, false},
                      EligibilityCase{"NothingKnown", "", std::nullopt, std::nullopt, true},
                      EligibilityCase{"PlainText", "txt", "public.plain-text", 12, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DocumentRules, ExtensionsAreComparedLowerCased) {
    EXPECT_EQ(lowerCaseExtension("/Users/u/Documents/Backup.ZIP"), "zip");
    EXPECT_EQ(lowerCaseExtension("/Users/u/Documents/README"), "");
    // A leading dot marks a hidden file and does not start an extension, so .profile has none.
    EXPECT_EQ(lowerCaseExtension("/Users/u/.profile"), "");
    EXPECT_EQ(lastPathComponent("/Users/u/Documents/a.txt"), "a.txt");
}

TEST(DocumentRules, SkippedDirectoriesIgnoreCase) {
    for (const char* name : {"node_modules", "Node_Modules", ".git", "DerivedData", ".build"}) {
        EXPECT_TRUE(isSkippedDirectory(name)) << name;
    }
    // The dot is part of the name: .build is skipped, while a plain build directory is searched.
    EXPECT_FALSE(isSkippedDirectory("build"));
    EXPECT_FALSE(isSkippedDirectory("Projects"));
}

TEST(DocumentRules, NewerFirstThenNameWithoutRegardToCase) {
    std::vector<IndexedDocument> documents{{"Beta", "/b", 100.0},
                                           {"old", "/o", 50.0},
                                           {"undated", "/u", std::nullopt},
                                           {"alpha", "/a", 100.0},
                                           {"newest", "/n", 200.0}};
    std::stable_sort(documents.begin(), documents.end(), indexOrder);
    std::vector<std::string> names;
    for (const auto& d : documents) names.push_back(d.name);
    // At the shared date of 100, alpha precedes Beta only because case is ignored; by byte value
    // the capital B would come first. A document without a date goes after all dated ones.
    EXPECT_EQ(names, (std::vector<std::string>{"newest", "alpha", "Beta", "old", "undated"}));
}

// U+2003 and U+3000 are spaces outside ASCII and take several bytes in UTF-8, so splitting must
// work on whole characters. The accented letter checks that other multi-byte characters stay in
// one piece.
TEST(DocumentRules, SplitsOnEveryUnicodeSpaceAndDropsEmptyPieces) {
    EXPECT_EQ(splitOnWhitespace("  quarterly\t report\u2003draft\n"),
              (std::vector<std::string>{"quarterly", "report", "draft"}));
    EXPECT_TRUE(splitOnWhitespace(" \u3000 ").empty());
    EXPECT_EQ(splitOnWhitespace("caf\u00e9"), (std::vector<std::string>{"caf\u00e9"}));
}

struct QueryStringCase {
    const char* name;
    const char* key;
    const char* expected;
};

class QueryString : public ::testing::TestWithParam<QueryStringCase> {};

TEST_P(QueryString, IsTheExactSpotlightText) {
    EXPECT_EQ(spotlightQueryString(GetParam().key), GetParam().expected);
}

// Each term must match the name, path or text, and the terms are joined with &&. Quotes and
// backslashes gain a backslash, so that a term cannot end its quoted pattern early; the literals
// here double each one again for C++. Typed wildcards are removed, but "*?" still counts as a term
// and gives '**', unlike blank input, which gives the single name pattern.
INSTANTIATE_TEST_SUITE_P(
    Cases, QueryString,
    ::testing::Values(
        QueryStringCase{"NoTerms", "   ", "kMDItemFSName == '*'"},
        QueryStringCase{"OneTerm", "report",
                        "((kMDItemFSName == '*report*'cd) || (kMDItemPath == '*report*'cd) || "
                        "(kMDItemTextContent == '*report*'cd))"},
        QueryStringCase{"QuoteAndBackslash", "o'brien a\\b",
                        "((kMDItemFSName == '*o\\'brien*'cd) || (kMDItemPath == '*o\\'brien*'cd) || "
                        "(kMDItemTextContent == '*o\\'brien*'cd)) && ((kMDItemFSName == '*a\\\\b*'cd) || "
                        "(kMDItemPath == '*a\\\\b*'cd) || (kMDItemTextContent == '*a\\\\b*'cd))"},
        QueryStringCase{
            "WildcardsRemovedTermStillCounts", "*?",
            "((kMDItemFSName == '**'cd) || (kMDItemPath == '**'cd) || (kMDItemTextContent == '**'cd))"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DocumentRules, OnlyTheFirstSixTermsAreAsked) {
    auto text = spotlightQueryString("a b c d e f g");
    EXPECT_EQ(std::count(text.begin(), text.end(), '&'), 10);  // five " && " between six clauses
    // The seventh term is dropped without an error, so g must not appear in any pattern.
    EXPECT_EQ(text.find("*g*"), std::string::npos);
}

}  // namespace
}  // namespace qvt
