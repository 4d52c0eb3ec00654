/*
 * Checks that strings survive a JSON round trip, that the script-literal target yields the same
 * text as encoding first and escaping second, and that both targets refuse unwritable values. The
 * tests slide each awkward piece through a run of plain letters, so a word-wise scan meets it at
 * many alignments. Both helper routes return plain strings, which can then be compared directly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "foundation/encoding/ScriptLiteral.h"
#include "foundation/json/JSONValue.h"
#include "foundation/json/JSONWriter.h"

namespace qvt {
namespace {

// Texts the writers must get right wherever they fall in a long run of plain characters, which
// the writers scan a word at a time.
const std::string kTrickyPieces[] = {"\"",
                                     "\\",
                                     "'",
                                     "\n",
                                     "\r",
                                     "\t",
                                     "\b",
                                     "\f",
                                     std::string(1, '\0'),
                                     "\x1f",
                                     "\x7f",
                                     "\u00e9",
                                     "\u20ac",
                                     "\U0001F600",
                                     "\u2028",
                                     "\u2029",
                                     "\u2027",
                                     "</script>",
                                     "'); alert(1); ('",
                                     "\\'\"\n\u2028"};

// The offset must not exceed the 24 letters of filler, since substr throws beyond that. At 17, the
// largest offset used, 7 letters still follow the piece.
std::string withPieceAt(const std::string& piece, std::size_t offset) {
    const std::string filler = "abcdefghijklmnopqrstuvwx";
    return filler.substr(0, offset) + piece + filler.substr(offset);
}

std::string scriptText(const JSONValue& value) {
    std::string out;
    EXPECT_TRUE(JSONWriter(out, JSONWriter::Target::scriptLiteral).value(value));
    return out;
}

// Two-step reference for scriptText. The result of encode is dereferenced directly, so pass only
// values it can encode.
std::string escapedJSON(const JSONValue& value) {
    std::string out;
    appendScriptLiteralEscaped(out, *value.encode());
    return out;
}

TEST(JSONWriter, StringsReadBackWherePiecesFall) {
    for (const std::string& piece : kTrickyPieces) {
        for (std::size_t offset = 0; offset <= 17; ++offset) {
            JSONValue value(withPieceAt(piece, offset));
            auto text = value.encode();
            ASSERT_TRUE(text.ok()) << offset;
            auto back = JSONValue::decode(*text);
            ASSERT_TRUE(back.ok()) << *text;
            EXPECT_EQ(*back->asString(), *value.asString()) << *text;
        }
    }
}

TEST(JSONWriter, ScriptLiteralTargetWritesTheEscapedJSONText) {
    for (const std::string& piece : kTrickyPieces) {
        for (std::size_t offset = 0; offset <= 17; ++offset) {
            std::string text = withPieceAt(piece, offset);
            // The text is both key and array element, so both places a string can occur are
            // compared.
            JSONValue value = JSONValue::Object{{text, JSONValue::Array{text, 1.5, -0.0, true, nullptr}}};
            EXPECT_EQ(scriptText(value), escapedJSON(value)) << "piece at " << offset;
        }
    }
}

TEST(JSONWriter, ScriptLiteralTargetEscapesEachBreakingCharacterOnce) {
    JSONValue value = JSONValue::Object{{"t", "it's \"q\" \\ \n\u2028\u2029</script>"}};
    // The raw string shows every backslash as written. A quote becomes \" in JSON and then \\" in
    // the literal, while an apostrophe, which JSON leaves alone, gains a single backslash.
    EXPECT_EQ(scriptText(value), R"({"t":"it\'s \\"q\\" \\\\ \\n\u2028\u2029</script>"})");
    std::string out = "x";
    JSONWriter(out, JSONWriter::Target::scriptLiteral).text(R"({"a'":)");
    EXPECT_EQ(out, R"(x{"a\'":)");
}

TEST(JSONWriter, RefusesWhatEncodeRefusesForBothTargets) {
    for (JSONWriter::Target target : {JSONWriter::Target::json, JSONWriter::Target::scriptLiteral}) {
        for (std::size_t offset = 0; offset <= 17; ++offset) {
            // In order: a lead byte without its continuation, a byte UTF-8 never uses, an encoded
            // surrogate, and a three-byte sequence cut short.
            for (const char* bad : {"\xC3", "\xFF", "\xED\xA0\x80", "\xE2\x80"}) {
                std::string out;
                EXPECT_FALSE(JSONWriter(out, target).string(withPieceAt(bad, offset))) << offset;
            }
        }
        std::string out;
        // The 1 is writable, so the refusal must come from the NaN, which JSON cannot express.
        EXPECT_FALSE(JSONWriter(out, target).value(JSONValue::Array{1, std::nan("")}));
        EXPECT_FALSE(JSONWriter(out, target).object(JSONValue::Object{{"\xFF", 1}}));
    }
    EXPECT_EQ(JSONWriter::unwritableError().code, "invalid_value");
}

}  // namespace
}  // namespace qvt
