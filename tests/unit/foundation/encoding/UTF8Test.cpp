/*
 * Checks UTF-8 validation of whole texts and the measuring of a single sequence at a byte offset,
 * where 0 means that no sequence starts there.
 */
#include <gtest/gtest.h>

#include <string>

#include "foundation/encoding/UTF8.h"

namespace qvt {
namespace {

TEST(UTF8, AcceptsWellFormedTextAndRefusesEveryMalformedShape) {
    struct Case {
        const char* name;
        std::string text;
        bool isValid;
    };
    // The overlong rows spell a code point in more bytes than it needs: C0 AF would be 2F, the
    // slash, which takes one byte. F4 8F BF BF is U+10FFFF, the last code point, so F4 90 is
    // already past the end.
    const Case cases[] = {
        {"empty", "", true},
        {"ascii", "plain text", true},
        {"twoByte", "caf\xC3\xA9", true},
        {"threeByte", "\xE2\x82\xAC", true},
        {"fourByte", "\xF0\x9F\x98\x80", true},
        {"largestCodePoint", "\xF4\x8F\xBF\xBF", true},
        {"embeddedNul", std::string("a\0b", 3), true},
        {"loneContinuation", "\x80", false},
        {"overlongSlash", "\xC0\xAF", false},
        {"overlongThreeByte", "\xE0\x80\xAF", false},
        {"overlongFourByte", "\xF0\x80\x80\xAF", false},
        {"surrogate", "\xED\xA0\x80", false},
        {"pastU10FFFF", "\xF4\x90\x80\x80", false},
        {"fiveByteLead", "\xF8\x88\x80\x80\x80", false},
        {"truncatedAtEnd", "ok\xE2\x82", false},
        {"badContinuation", "\xE2\x28\xA1", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(isValidUTF8(c.text), c.isValid);
    }
}

TEST(UTF8, SequenceLengthIsThatOfTheSequenceAtTheGivenByte) {
    // The sequences start at 0 (one byte), 1 (two), 3 (three) and 6 (four). Offset 10 holds FF, a
    // byte that occurs in no UTF-8 text.
    const std::string text = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xFF";
    EXPECT_EQ(utf8SequenceLength(text, 0), 1u);
    EXPECT_EQ(utf8SequenceLength(text, 1), 2u);
    EXPECT_EQ(utf8SequenceLength(text, 3), 3u);
    EXPECT_EQ(utf8SequenceLength(text, 6), 4u);
    EXPECT_EQ(utf8SequenceLength(text, 10), 0u);
    // A continuation byte starts no sequence.
    EXPECT_EQ(utf8SequenceLength(text, 2), 0u);
}

}  // namespace
}  // namespace qvt
