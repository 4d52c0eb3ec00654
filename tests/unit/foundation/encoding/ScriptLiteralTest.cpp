/*
 * Tests appendScriptLiteralEscaped against a slow reference that performs the replacements one
 * after another. Both run on the same texts, with special pieces placed at many positions, and
 * must agree byte for byte.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "foundation/encoding/ScriptLiteral.h"

namespace qvt {
namespace {

// The escaping as defined: six plain replacements, one after another, backslashes first.
std::string replacedInOrder(std::string text) {
    // Backslashes must come first: if the apostrophe were replaced earlier, its new backslash
    // would be doubled in turn.
    const std::pair<std::string_view, std::string_view> replacements[] = {
        {"\\", "\\\\"}, {"'", "\\'"},          {"\n", "\\n"},
        {"\r", "\\r"},  {"\u2028", "\\u2028"}, {"\u2029", "\\u2029"}};
    for (const auto& [from, to] : replacements) {
        // The search resumes after the inserted text. Otherwise the backslash just written would
        // be found again and the loop would never end.
        for (std::size_t at = text.find(from); at != std::string::npos;
             at = text.find(from, at + to.size())) {
            text.replace(at, from.size(), to);
        }
    }
    return text;
}

std::string escaped(std::string_view text) {
    std::string out = "prefix:";
    appendScriptLiteralEscaped(out, text);
    // Cuts off the seven characters of the prefix, which is there so that escaping never starts on
    // an empty output.
    return out.substr(7);
}

TEST(ScriptLiteral, EqualsTheSixReplacementsInOrderWherePiecesFall) {
    // Long plain runs are scanned a word at a time; every piece is tried at every offset of a word
    // and at the end of the text.
    const std::string pieces[] = {"\\",
                                  "'",
                                  "\n",
                                  "\r",
                                  "\u2028",
                                  "\u2029",
                                  "\\'",
                                  "'\\n",
                                  "\u2027",
                                  "\u202a",
                                  "\xE2\x80",
                                  "\xE2",
                                  "\xFF",
                                  std::string(1, '\0'),
                                  "</script>",
                                  "\"",
                                  "\t",
                                  "'); alert(1); ('",
                                  "\xE2\x80\xA8\xE2\x80\xA9"};
    const std::string filler = "abcdefghijklmnopqrstuvwx";
    for (const std::string& piece : pieces) {
        // Offsets 0 to 17 cover two eight-byte words and a little more, so each piece also
        // straddles a word boundary.
        for (std::size_t offset = 0; offset <= 17; ++offset) {
            std::string text = filler.substr(0, offset) + piece + filler.substr(offset);
            EXPECT_EQ(escaped(text), replacedInOrder(text)) << "piece at " << offset;
            // Nothing follows the piece here, so a cut-off sequence such as E2 80 tests that the
            // scan stops at the end.
            std::string atEnd = filler.substr(0, offset) + piece;
            EXPECT_EQ(escaped(atEnd), replacedInOrder(atEnd)) << "piece ending the text at " << offset;
        }
    }
}

// Existing output is kept as it stands, its apostrophe unescaped, and empty input adds nothing.
TEST(ScriptLiteral, AppendsToWhatIsThere) {
    std::string out = "f('";
    appendScriptLiteralEscaped(out, "it's");
    EXPECT_EQ(out, "f('it\\'s");
    appendScriptLiteralEscaped(out, "");
    EXPECT_EQ(out, "f('it\\'s");
}

}  // namespace
}  // namespace qvt
