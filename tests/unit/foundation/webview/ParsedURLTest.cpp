/*
 * Feeds tables of strings to the URL splitter and to the percent coding functions that go with it,
 * and compares each result with the expected one. Input that must be refused is expected as an
 * empty optional. Splitting leaves escapes as they came, so decoding is a separate step with a
 * table of its own.
 */
#include <gtest/gtest.h>

#include "foundation/webview/ParsedURL.h"

namespace qvt {
namespace {

TEST(ParsedURL, SplitsTheGenericSyntaxAndKeepsEncoding) {
    struct Case {
        const char* text;
        std::optional<ParsedURL> expected;
    };
    // An absent part and an empty one differ: "x#" gives an empty fragment, while a URL without
    // "#" gives nullopt. The first "#" ends the query search, so in "#/a?b" the "?" belongs to the
    // fragment.
    const Case cases[] = {
        {"quorvantile://webui/index.html?v=12#/start",
         ParsedURL{"quorvantile", "webui", "/index.html", "v=12", "/start"}},
        {"quorvantile://webui", ParsedURL{"quorvantile", "webui", "", std::nullopt, std::nullopt}},
        {"QUORVANTILE://webui/", ParsedURL{"quorvantile", "webui", "/", std::nullopt, std::nullopt}},
        {"quorvantile://webui/a%20b/%2e%2e?x#", ParsedURL{"quorvantile", "webui", "/a%20b/%2e%2e", "x", ""}},
        {"quorvantile://webui/#/a?b", ParsedURL{"quorvantile", "webui", "/", std::nullopt, "/a?b"}},
        {"rodorovodidodezi://window/42?w=10&h=20&v=3",
         ParsedURL{"rodorovodidodezi", "window", "/42", "w=10&h=20&v=3", std::nullopt}},
        {"about:blank", ParsedURL{"about", std::nullopt, "blank", std::nullopt, std::nullopt}},
        {"", std::nullopt},
        {"no scheme here", std::nullopt},
        {"/index.html", std::nullopt},
        {"1http://x/", std::nullopt},
        {"quorvantile://webui/a b", std::nullopt},
        {"quorvantile://webui/a\nb", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParsedURL::parse(c.text), c.expected);
    }
}

TEST(ParsedURL, PercentDecodingHappensOnceAndRefusesBrokenInput) {
    struct Case {
        const char* text;
        std::optional<std::string> expected;
    };
    // Well-formed escapes are not enough: the decoded bytes must also be valid UTF-8, so %C3%A9
    // passes while %C3 alone is refused.
    const Case cases[] = {
        {"my%20file.txt", "my file.txt"},
        {"%2e%2E/x", "../x"},
        {"%252e%252e", "%2e%2e"},  // one layer only
        {"100%25.txt", "100%.txt"},
        {"caf%C3%A9", "caf\xC3\xA9"},
        {"plain", "plain"},
        {"%", std::nullopt},
        {"%4", std::nullopt},
        {"%zz", std::nullopt},
        {"%C3", std::nullopt},        // a truncated UTF-8 sequence
        {"%C0%AF", std::nullopt},     // an overlong "/"
        {"%ED%A0%80", std::nullopt},  // a surrogate
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(removingPercentEncoding(c.text), c.expected);
    }
    // The length 3 is needed because a string built from the bare literal would end at the NUL.
    EXPECT_EQ(removingPercentEncoding("a%00b"), std::string("a\0b", 3));
}

TEST(ParsedURL, QueryValuesAreEncodedSoTheyCannotEndTheQuery) {
    EXPECT_EQ(percentEncodeQueryValue("1800000000123"), "1800000000123");
    EXPECT_EQ(percentEncodeQueryValue("a b&c=d#e/é"), "a%20b%26c%3Dd%23e%2F%C3%A9");
}

}  // namespace
}  // namespace qvt
