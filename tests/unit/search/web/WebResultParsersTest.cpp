/*
 * Feeds stored result pages and small HTML fragments to the search page parsers and compares the
 * titles and URLs they return. Whole pages come from fixture() and are compared as complete lists,
 * so order and count matter as much as content. The finer rules, for redirect links, title text
 * and Google's wall pages, run from parameter tables in which a row is one test. The tests share
 * no mutable state and can run in any order.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "search/web/WebResultParsers.h"

namespace qvt {
namespace {

// Binary mode keeps the page's bytes as stored. A file that can't be opened gives an empty string
// instead of an error, so a misspelt name shows up as missing hits in the caller's comparison.
std::string fixture(const std::string& name) {
    std::ifstream in(std::string(QVT_TEST_DATA) + "/search/" + name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

using Hits = std::vector<WebSearchHit>;

TEST(WebResultParsers, GooglePageGivesTitlesByHeadingLabelOrBlockAndSkipsRepeatsAndOtherSchemes) {
    // The fourth hit expects the URL's host as its title, and the last one expects its accented
    // characters unescaped in title and path alike.
    EXPECT_EQ(parseGoogleResults(fixture("google-results.html")),
              (Hits{{"Example & Co", "https://example.com/a?b=1"},
                    {"Second \"Site\"", "https://second.example.org/"},
                    {"Third Result here", "https://third.example.net/page"},
                    {"untitled.example.com", "https://untitled.example.com/x"},
                    {"Caf\u00e9 \u2603 \u2019s", "https://unicode.example.com/\u00e9t\u00e9"}}));
}

TEST(WebResultParsers, DuckDuckGoPageUnwrapsRedirectsOnceAndDecodesHrefsAsHTML) {
    // The path a%2Fb must keep its escape: a second round of decoding would turn it into a/b,
    // which is a different address.
    EXPECT_EQ(parseDuckDuckGoResults(fixture("duckduckgo-results.html")),
              (Hits{{"Example Org", "https://example.org/p?a=1&b=2"},
                    {"Direct Link", "https://www.example.net/direct"},
                    {"Entity & Link", "https://example.com/?x=1&y=2"},
                    {"Encoded path", "https://example.com/a%2Fb"},
                    {"empty-title.example.org", "https://empty-title.example.org/"}}));
}

TEST(WebResultParsers, BravePageTakesWebSnippetsOnly) {
    // The second title holds a literal b tag as text, so cleaning a title must not strip angle
    // brackets that were written as references.
    EXPECT_EQ(
        parseBraveResults(fixture("brave-results.html")),
        (Hits{{"Example Net", "https://example.net/"}, {"Query <b> Title", "https://example.net/?q=1&r=2"}}));
}

TEST(WebResultParsers, PagesWithoutRowsGiveNoHits) {
    const std::string page = fixture("empty-results.html");
    EXPECT_TRUE(parseGoogleResults(page).empty());
    EXPECT_TRUE(parseDuckDuckGoResults(page).empty());
    EXPECT_TRUE(parseBraveResults(page).empty());
    EXPECT_TRUE(parseGoogleResults("").empty());
}

TEST(WebResultParsers, AParseStopsAtTwentyFourHits) {
    std::string page;
    // Thirty links against a cap of 24. The numbers make the URLs distinct, so dropping repeats
    // can't be what shortens the list, and the last hit being number 23 shows that the first links
    // on the page are the ones kept.
    for (int i = 0; i < 30; ++i) {
        page += "<a class=\"result__a\" href=\"https://example.com/" + std::to_string(i) + "\">R</a>\n";
    }
    auto hits = parseDuckDuckGoResults(page);
    // Stops the test on a wrong count, since back() on an empty list is undefined.
    ASSERT_EQ(hits.size(), 24u);
    EXPECT_EQ(hits.back().url, "https://example.com/23");
}

struct LinkCase {
    // Becomes part of the test's name, so it must be unique within the table and made of letters,
    // digits or underscores.
    const char* name;
    std::string href;
    std::string expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// LinkCase. Without it a failure would print the struct's raw bytes.
void PrintTo(const LinkCase& c, std::ostream* os) {
    *os << c.name;
}

class DuckDuckGoResultURL : public ::testing::TestWithParam<LinkCase> {};

TEST_P(DuckDuckGoResultURL, UnwrapsOnlyDuckDuckGoRedirects) {
    EXPECT_EQ(resultURL(GetParam().href), GetParam().expected);
}

// A target is decoded exactly once: %2526 becomes %26 and stays so. A redirect whose target is
// absent, empty or undecodable keeps its own URL, with https: put before a leading double slash.
// %E0%A4 can't decode because it is a three-byte UTF-8 sequence lacking its last byte.
INSTANTIATE_TEST_SUITE_P(
    Cases, DuckDuckGoResultURL,
    ::testing::Values(
        LinkCase{"ProtocolRelativeRedirect", "//duckduckgo.com/l/?uddg=https%3A%2F%2Fexample.org%2F&rut=1",
                 "https://example.org/"},
        LinkCase{"RedirectWithoutTrailingSlash", "https://duckduckgo.com/l?uddg=https%3A%2F%2Fa.example%2F",
                 "https://a.example/"},
        LinkCase{"TargetKeepsItsOwnEscapes",
                 "//duckduckgo.com/l/?uddg=https%3A%2F%2Fa.example%2Fq%3Fx%3D%2526",
                 "https://a.example/q?x=%26"},
        LinkCase{"OtherProtocolRelativeLink", "//www.example.net/x", "https://www.example.net/x"},
        LinkCase{"RedirectWithoutTarget", "//duckduckgo.com/l/?rut=1", "https://duckduckgo.com/l/?rut=1"},
        LinkCase{"RedirectWithEmptyTarget", "//duckduckgo.com/l/?uddg=", "https://duckduckgo.com/l/?uddg="},
        LinkCase{"OtherDuckDuckGoPath", "//duckduckgo.com/y.js?uddg=x", "https://duckduckgo.com/y.js?uddg=x"},
        LinkCase{"TargetThatDoesNotDecode", "//duckduckgo.com/l/?uddg=%E0%A4",
                 "https://duckduckgo.com/l/?uddg=%E0%A4"},
        LinkCase{"NotAURL", "no scheme here", "no scheme here"}),
    [](const auto& info) { return std::string(info.param.name); });

struct TextCase {
    const char* name;
    std::string fragment;
    std::string expected;
};

void PrintTo(const TextCase& c, std::ostream* os) {
    *os << c.name;
}

class CleanText : public ::testing::TestWithParam<TextCase> {};

TEST_P(CleanText, DecodesReferencesAndCollapsesWhiteSpace) {
    EXPECT_EQ(cleanText(GetParam().fragment), GetParam().expected);
}

// Decimal 65 and hexadecimal 42 are the codes of A and B. White space, non-breaking spaces
// included, folds to one space and is trimmed at the ends, whereas a script element vanishes with
// its content and leaves no gap, giving ab.
INSTANTIATE_TEST_SUITE_P(Cases, CleanText,
                         ::testing::Values(TextCase{"Blank", " \n\t ", ""},
                                           TextCase{"NonBreakingSpacesAndLineBreaks", "a&nbsp;&nbsp;b\n\n c",
                                                    "a b c"},
                                           TextCase{"NamedAndNumericReferences",
                                                    "&lt;&amp;&gt; &#65;&#x42; &hellip;", "<&> AB \u2026"},
                                           TextCase{"MarkupDropped", "<i>x</i> <span>y</span>", "x y"},
                                           TextCase{"ScriptIsNotText", "a<script>alert(1)</script>b", "ab"},
                                           TextCase{"UnknownReferenceKept", "&zzz; x", "&zzz; x"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WebResultParsers, GoogleTitleTriesHeadingThenLabelThenBlock) {
    // The label stands before the heading here, and the block before the label in the next
    // fragment, so the kind of element must decide and not its position.
    EXPECT_EQ(googleResultTitle(R"(<div aria-label="Label"></div><h3>Heading</h3>)"), "Heading");
    EXPECT_EQ(googleResultTitle(R"(<div class="BNeawe x">Block</div><span aria-label="Label"></span>)"),
              "Label");
    EXPECT_EQ(googleResultTitle(R"(<div class="BNeawe x">Block</div>)"), "Block");
    EXPECT_EQ(googleResultTitle("<span>plain</span>"), std::nullopt);
}

struct WallCase {
    const char* file;
    bool consent;
    bool javaScript;
    bool unusualTraffic;
};

class GoogleWalls : public ::testing::TestWithParam<WallCase> {};

// All three checks run on each page, so a marker that also matched another wall's page would fail
// here.
TEST_P(GoogleWalls, AreRecognisedByTheirMarkers) {
    const std::string page = fixture(GetParam().file);
    EXPECT_EQ(isGoogleConsentPage(page), GetParam().consent);
    EXPECT_EQ(isGoogleJavaScriptPage(page), GetParam().javaScript);
    EXPECT_EQ(isGoogleUnusualTrafficPage(page), GetParam().unusualTraffic);
}

INSTANTIATE_TEST_SUITE_P(Cases, GoogleWalls,
                         ::testing::Values(WallCase{"google-consent.html", true, false, false},
                                           WallCase{"google-javascript.html", false, true, false},
                                           WallCase{"google-unusual-traffic.html", false, false, true},
                                           WallCase{"empty-results.html", false, false, false}),
                         [](const auto& info) {
                             // Test names can't hold dots or dashes, so google-consent.html
                             // becomes google_consent.
                             std::string name = info.param.file;
                             name = name.substr(0, name.find('.'));
                             for (char& c : name) {
                                 if (c == '-') c = '_';
                             }
                             return name;
                         });

}  // namespace
}  // namespace qvt
