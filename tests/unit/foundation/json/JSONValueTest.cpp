/*
 * Checks decoding, comparing and encoding of JSON values. The decoding tests feed texts to
 * JSONValue::decode and compare the result with a value built by hand, or demand a refusal. The
 * encoding tests fix the exact text that is written, and the last ones send values through both
 * directions. Two kinds of comparison are in use: the operator == of the values, which is lenient
 * about the sign of zero and the spelling of accented letters, and identicalJSON, for the table
 * where exactness counts.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "foundation/json/JSONValue.h"
#include "support/IdenticalJSON.h"

namespace qvt {
namespace {

// A text with the value that it must decode to. PrintTo is a friend so that GoogleTest finds it
// through the type and prints the name instead of raw bytes.
struct DecodeCase {
    const char* name;
    const char* text;
    JSONValue expected;
    friend void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.name; }
};

class JSONDecode : public testing::TestWithParam<DecodeCase> {};

TEST_P(JSONDecode, GivesTheExpectedCase) {
    auto decoded = JSONValue::decode(GetParam().text);
    ASSERT_TRUE(decoded.ok()) << decoded.error().message;
    // The kind is compared on its own first, so a number taken for a bool shows up as a wrong kind
    // and not just as two unequal values.
    EXPECT_EQ(decoded->kind(), GetParam().expected.kind());
    EXPECT_TRUE(*decoded == GetParam().expected);
}

// Integers too large for 64 bits must become the nearest double and not an error, while a string
// of digits in the same object has to remain text. The case names become part of the test names,
// so they must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Cases, JSONDecode,
    testing::Values(
        DecodeCase{"TrueIsBool", "true", JSONValue(true)}, DecodeCase{"OneIsNumber", "1", JSONValue(1.0)},
        DecodeCase{"QuotedOneIsString", "\"1\"", JSONValue("1")},
        DecodeCase{"NullMember", R"({"a":null})", JSONValue(JSONValue::Object{{"a", nullptr}})},
        DecodeCase{"EmptyObject", "{}", JSONValue(JSONValue::Object{})},
        DecodeCase{"EmptyArray", "[]", JSONValue(JSONValue::Array{})},
        DecodeCase{"NegativeExponent", "-2.5e-3", JSONValue(-0.0025)},
        DecodeCase{"LargeUnsigned", "18446744073709551615", JSONValue(18446744073709551615.0)},
        DecodeCase{"IntegerBeyond64Bits", "123456789012345678901234567890", JSONValue(1.2345678901234568e29)},
        DecodeCase{
            "NegativeIntegerBeyond64BitsInAnObject",
            R"({"n":-123456789012345678901234567890,"s":"12345678901234567890123"})",
            JSONValue(JSONValue::Object{{"n", -1.2345678901234568e29}, {"s", "12345678901234567890123"}})},
        DecodeCase{"RepeatedKeyKeepsTheLast", R"({"a":1,"a":2})", JSONValue(JSONValue::Object{{"a", 2}})},
        DecodeCase{"SurrogatePair", R"("\ud83d\ude00")", JSONValue("\U0001F600")},
        DecodeCase{"EscapedUnicode", R"("\u00e9\u2028")", JSONValue("\u00e9\u2028")},
        DecodeCase{
            "Nested", R"({"a":[1,{"b":false}]})",
            JSONValue(JSONValue::Object{{"a", JSONValue::Array{1, JSONValue::Object{{"b", false}}}}})}),
    [](const auto& info) { return std::string(info.param.name); });

// Decoding hands an object its members already in key order, so the order and the choice among
// repeated keys are the decoder's own: byte order as std::string compares, the last repeat kept.
TEST(JSONValue, DecodedMembersAreInByteOrderWithTheLastOfRepeatedKeys) {
    std::string many = "{";
    // Counting down from 39 with i % 25 gives k3 the value 28 first and 3 last, while k24 occurs
    // once, with 24.
    for (int i = 39; i >= 0; --i) many += "\"k" + std::to_string(i % 25) + "\":" + std::to_string(i) + ",";
    // Overwrites the comma left behind by the last round, which would otherwise make the text
    // invalid.
    many.back() = '}';
    struct Case {
        std::string text;
        std::vector<std::pair<std::string, double>> members;
    };
    const Case cases[] = {
        {R"({"type":1,"id":2,"payload":3})", {{"id", 2}, {"payload", 3}, {"type", 1}}},
        {R"({"ab":1,"a":2,"aa":3,"":4})", {{"", 4}, {"a", 2}, {"aa", 3}, {"ab", 1}}},
        {R"({"\u00e9":1,"z":2,"e":3,"a\u0000b":4,"a":5})",
         {{"a", 5}, {std::string("a\0b", 3), 4}, {"e", 3}, {"z", 2}, {"\u00e9", 1}}},
        {R"({"b":1,"a":2,"b":3,"a":4,"b":5})", {{"a", 4}, {"b", 5}}},
        // More members than the short insertion sort takes; k0 to k14 come twice, last with 0 to 14.
        {many, {}},
    };
    for (const auto& c : cases) {
        auto decoded = JSONValue::decodeObject(c.text);
        ASSERT_TRUE(decoded.ok()) << c.text;
        std::vector<std::pair<std::string, double>> members;
        for (const auto& [key, value] : *decoded) members.emplace_back(key, *value.asNumber());
        // An empty list marks the generated text, which is checked by its properties instead. 40
        // members with 25 different keys must leave 25, and the strict less-than proves both the
        // order and that no key is left twice.
        if (c.members.empty()) {
            ASSERT_EQ(members.size(), 25u);
            for (std::size_t i = 1; i < members.size(); ++i) EXPECT_LT(members[i - 1].first, members[i].first);
            EXPECT_EQ(decoded->at("k3").asNumber(), 3.0);
            EXPECT_EQ(decoded->at("k24").asNumber(), 24.0);
        } else {
            EXPECT_EQ(members, c.members) << c.text;
        }
        // Iterating shows the order, but a lookup relies on it: a key put in the wrong place could
        // still be listed and yet not be found.
        for (const auto& [key, value] : members) EXPECT_NE(decoded->find(key), decoded->end()) << c.text;
    }
}

TEST(JSONValue, RejectsTextThatIsNotJSON) {
    // Overflow such as 1e400 is refused rather than read as infinity, also inside an array. In the
    // row with 01 and a 30-digit integer, the large number must not lead the decoder to accept the
    // bad one next to it.
    for (const char* text :
         {"", "{", "[1,]", "{'a':1}", "nul", "\"\xff\"", "1 2", "NaN", "1e400", "01", "-", "[1e400]",
          "[01, 123456789012345678901234567890]", R"("\ud800")", R"("\udc00x")", "\"\n\""}) {
        EXPECT_FALSE(JSONValue::decode(text).ok()) << text;
    }
}

// The edges of the grammar, each with the exact value (numbers to the bit, strings to the byte) or
// the refusal that decoding gives.
TEST(JSONValue, DecodesTheEdgesOfTheGrammarExactly) {
    using Object = JSONValue::Object;
    using Array = JSONValue::Array;
    // An empty optional, used in the table for texts that decoding must turn down.
    const std::optional<JSONValue> refused;
    // 1.7976931348623158e308 is still nearer to this value than to the next step, so it rounds
    // down to it. With a final 9 the number would round up to infinity and is refused.
    const double largest = std::numeric_limits<double>::max();
    // About 4.94e-324, with half of it near 2.47e-324. So 3e-324 rounds up to this value and
    // 2e-324 rounds down to zero; unlike overflow, underflow is accepted.
    const double smallestDenormal = std::numeric_limits<double>::denorm_min();
    // `containers` containers, each the only element or member of the one around it, around `inner`.
    auto nested = [](std::size_t containers, const char* open, const char* close, const char* inner) {
        std::string text;
        for (std::size_t i = 0; i < containers; ++i) text += open;
        text += inner;
        for (std::size_t i = 0; i < containers; ++i) text += close;
        return text;
    };
    // Builds the value from the inside out, wrapping the previous one by move in each round. It
    // mirrors the text made by nested for the same count, with "a" as the key when objects is
    // true.
    auto nestedValue = [](std::size_t containers, bool objects, JSONValue inner) {
        for (std::size_t i = 0; i < containers; ++i) {
            inner = objects ? JSONValue(Object{{"a", std::move(inner)}}) : JSONValue(Array{std::move(inner)});
        }
        return inner;
    };
    // The innermost value takes a level too, so limit - 1 containers around a 1 use up exactly the
    // limit, and one more container is too many.
    const std::size_t limit = JSONValue::kMaxDepth;
    struct Case {
        const char* name;
        // A std::string and not a C string, because some rows contain a NUL byte. Those give their
        // length explicitly, as in "[1]\0" with 4; with a plain literal the text would end before
        // the NUL, and the row would test something else.
        std::string text;
        std::optional<JSONValue> expected;
    };
    const Case cases[] = {
        // Structure and white space.
        {"SpacesTabsAndLineBreaksAround", " \t\r\n{ \"a\" :\n[ 1 ,\t2 ] }\r\n ", Object{{"a", Array{1, 2}}}},
        {"FormFeedIsNoWhiteSpace", "\f1", refused},
        {"EmptyText", "", refused},
        {"OnlyWhiteSpace", " \n\t", refused},
        {"LoneString", "\"x\"", JSONValue("x")},
        {"LoneNull", " null ", JSONValue(nullptr)},
        {"LoneFalse", "false", JSONValue(false)},
        {"LiteralRunningOn", "truex", refused},
        {"LiteralRunningOnInAnArray", "[nulll]", refused},
        {"LiteralCut", "[tru]", refused},
        {"TextAfterTheValue", "{} x", refused},
        {"SecondValue", "[1][2]", refused},
        {"ClosedTwice", "[1]]", refused},
        {"NulAfterTheValue", std::string("[1]\0", 4), refused},
        {"TrailingCommaInAnArray", "[1,2,]", refused},
        {"TrailingCommaInAnObject", R"({"a":1,})", refused},
        {"LeadingComma", "[,1]", refused},
        {"MissingColon", R"({"a" 1})", refused},
        {"NumberAsKey", "{1:2}", refused},
        {"UnclosedArray", "[1,2", refused},
        {"ByteOrderMark", "\xEF\xBB\xBF{}", refused},
        {"RepeatedKeysLastWinsAtEveryLevel", R"({"b":1,"a":{"x":1,"x":[2]},"b":{"c":3}})",
         Object{{"a", Object{{"x", Array{2}}}}, {"b", Object{{"c", 3}}}}},
        {"EmptyContainers", R"([{},[],{"":[]}])", Array{Object{}, Array{}, Object{{"", Array{}}}}},
        // Nesting: the limit counts the levels down to the innermost value, the whole text's value
        // being the first; an empty container is a value of its level with no level below it.
        {"ArraysAtTheDepthLimit", nested(limit - 1, "[", "]", "1"), nestedValue(limit - 1, false, 1)},
        {"ArraysBeyondTheDepthLimit", nested(limit, "[", "]", "1"), refused},
        {"EmptyArrayAtTheDepthLimit", nested(limit - 1, "[", "]", "[]"),
         nestedValue(limit - 1, false, Array{})},
        {"EmptyArrayBeyondTheDepthLimit", nested(limit, "[", "]", "[]"), refused},
        {"ObjectsAtTheDepthLimit", nested(limit - 1, "{\"a\":", "}", "{}"),
         nestedValue(limit - 1, true, Object{})},
        {"ObjectsBeyondTheDepthLimit", nested(limit, "{\"a\":", "}", "1"), refused},
        // Numbers.
        {"MinusZeroInteger", "-0", JSONValue(0.0)},
        {"MinusZeroFraction", "-0.0", JSONValue(-0.0)},
        {"MinusZeroWithExponent", "-0e1", JSONValue(-0.0)},
        {"MinusZeroBesideAnIntegerBeyond64Bits", "[-0,18446744073709551616]",
         Array{-0.0, 18446744073709551616.0}},
        {"CapitalExponentWithPlus", "1E+2", JSONValue(100.0)},
        {"ExponentWithLeadingZeros", "1e0000000000000000000001", JSONValue(10.0)},
        {"ZeroWithAHugeExponent", "0e999999999999999999999", JSONValue(0.0)},
        {"LargestDouble", "1.7976931348623157e308", JSONValue(largest)},
        {"RoundsDownToTheLargestDouble", "1.7976931348623158e308", JSONValue(largest)},
        {"RoundsUpToInfinity", "1.7976931348623159e308", refused},
        {"OneE308", "1e308", JSONValue(1e308)},
        {"OneE309", "1e309", refused},
        {"MinusOneE309", "[-1e309]", refused},
        {"IntegerOf400Digits", "1" + std::string(400, '0'), refused},
        {"FractionOf400Digits", "0." + std::string(400, '0') + "1", JSONValue(0.0)},
        {"SmallestDenormal", "4.9406564584124654e-324", JSONValue(smallestDenormal)},
        {"RoundsUpToTheSmallestDenormal", "3e-324", JSONValue(smallestDenormal)},
        {"RoundsDownToZero", "2e-324", JSONValue(0.0)},
        {"UnderflowsToZero", "1e-400", JSONValue(0.0)},
        {"UnderflowsToMinusZero", "-1e-400", JSONValue(-0.0)},
        {"TwoToThe53PlusOneRoundsToEven", "9007199254740993", JSONValue(9007199254740992.0)},
        {"TwoToThe53PlusThreeRoundsToEven", "9007199254740995.0", JSONValue(9007199254740996.0)},
        {"LargestUnsigned64", "18446744073709551615", JSONValue(18446744073709551615.0)},
        {"TwoToThe64", "18446744073709551616", JSONValue(18446744073709551616.0)},
        {"SmallestSigned64", "-9223372036854775808", JSONValue(-9223372036854775808.0)},
        {"BelowTheSmallestSigned64", "-9223372036854775809", JSONValue(-9223372036854775808.0)},
        {"TwentyOneDigitsWithALeadingOne", "100000000000000000001", JSONValue(1e20)},
        {"LongFraction", "3.1415926535897932384626433832795028841971693993751", JSONValue(3.141592653589793)},
        {"LeadingZero", "01", refused},
        {"NegativeLeadingZero", "-01", refused},
        {"ZeroThenDigitsAfterFraction", "00.5", refused},
        {"NothingAfterThePoint", "1.", refused},
        {"NothingBeforeThePoint", ".5", refused},
        {"PointBeforeExponent", "1.e5", refused},
        {"LoneMinus", "-", refused},
        {"MinusThenSpace", "- 1", refused},
        {"Plus", "+1", refused},
        {"EmptyExponent", "1e", refused},
        {"SignOnlyExponent", "1e+", refused},
        {"Hexadecimal", "0x10", refused},
        {"NaN", "NaN", refused},
        {"Infinity", "[-Infinity]", refused},
        {"LetterAfterANumber", "[1x]", refused},
        {"TwoPoints", "1.5.5", refused},
        // Strings.
        {"EveryShortEscape", R"("\"\\\/\b\f\n\r\t")", JSONValue("\"\\/\b\f\n\r\t")},
        {"UnknownEscape", R"("\x41")", refused},
        {"CapitalUEscape", R"("\U0041")", refused},
        {"ShortUnicodeEscape", R"("\u41")", refused},
        {"UnicodeEscapeWithANonHexDigit", R"("\u00G1")", refused},
        {"UnicodeEscapes", R"("\u0041\u00e9\u00E9\uFFFF\u0000")",
         JSONValue(std::string("A\u00e9\u00e9\uFFFF\0", 9))},
        {"SurrogatePairInCapitals", R"("\uD83D\uDE00")", JSONValue("\U0001F600")},
        {"HighestSurrogatePair", R"("\udbff\udfff")", JSONValue("\U0010FFFF")},
        {"LoneHighSurrogateAtTheEnd", R"("\ud83d")", refused},
        {"HighSurrogateBeforeALetter", R"("\ud83dx")", refused},
        {"HighSurrogateBeforeANonSurrogate", R"("\ud83d\u0041")", refused},
        {"TwoHighSurrogates", R"("\ud83d\ud83d")", refused},
        {"LoneLowSurrogate", R"("\ude00")", refused},
        {"EscapedBackslashBeforeU", R"("\\u0041")", JSONValue("\\u0041")},
        {"RawControlCharacter", "\"a\x01z\"", refused},
        {"RawUnitSeparator", "\"\x1f\"", refused},
        {"RawTab", "\"\t\"", refused},
        {"RawNul", std::string("\"\0\"", 3), refused},
        {"RawDelete", "\"\x7f\"", JSONValue("\x7f")},
        {"RawUTF8", "\"\xC3\xA9\xF0\x9F\x98\x80\"", JSONValue("\u00e9\U0001F600")},
        {"InvalidByte", "\"\xff\"", refused},
        {"OverlongSlash", "\"\xC0\xAF\"", refused},
        {"OverlongThreeBytes", "\"\xE0\x80\xAF\"", refused},
        {"EncodedSurrogate", "\"\xED\xA0\x80\"", refused},
        {"TruncatedSequence", "\"\xE2\x82\"", refused},
        {"BeyondU10FFFF", "\"\xF4\x90\x80\x80\"", refused},
        {"InvalidUTF8OutsideStrings", "[1]\xff", refused},
        {"UnterminatedString", "\"abc", refused},
        {"EscapedClosingQuote", "\"abc\\\"", refused},
        {"EscapedKey", R"({"a\nb":1,"\u00e9":2})", Object{{"a\nb", 1}, {"\u00e9", 2}}},
        {"LongStringWithEscapesNearTheEnd",
         "\"" + std::string(100, 'x') + "\\n" + std::string(20, 'y') + "\\u00e9\"",
         JSONValue(std::string(100, 'x') + "\n" + std::string(20, 'y') + "\u00e9")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto decoded = JSONValue::decode(c.text);
        if (!c.expected) {
            EXPECT_FALSE(decoded.ok());
            // A refused text has no value to compare, and when one is decoded by mistake, the
            // failure above has already been recorded.
            continue;
        }
        ASSERT_TRUE(decoded.ok()) << decoded.error().message;
        // Needed only for the failure message. Encoding may itself fail, in which case a question
        // mark is printed instead.
        auto encoded = decoded->encode();
        // The operator == would not do here, because it takes 0.0 and -0.0 as equal, and the rows
        // about minus zero would pass with the wrong sign.
        EXPECT_TRUE(identicalJSON(*decoded, *c.expected)) << (encoded.ok() ? *encoded : std::string("?"));
    }
}

TEST(JSONValue, RejectsAnEmptyViewWithoutText) {
    // A default view has no characters behind it at all; reading it must not touch memory.
    auto value = JSONValue::decode(std::string_view());
    ASSERT_FALSE(value.ok());
    EXPECT_FALSE(JSONValue::decodeObject(std::string_view()).ok());
}

TEST(JSONValue, RejectsNestingBeyondTheDepthLimitWithoutCrashing) {
    // The brackets are balanced, so depth is the only reason to refuse the text. A decoder that
    // recursed once per bracket without a limit could run out of stack here.
    std::string deep(100000, '[');
    deep += std::string(100000, ']');
    EXPECT_FALSE(JSONValue::decode(deep).ok());

    // The innermost pair is an empty array, so this text is kMaxDepth - 1 levels deep, one below
    // the limit.
    std::string allowed(JSONValue::kMaxDepth - 1, '[');
    allowed += std::string(JSONValue::kMaxDepth - 1, ']');
    EXPECT_TRUE(JSONValue::decode(allowed).ok());
}

TEST(JSONValue, EqualityIsStructural) {
    JSONValue a = JSONValue::Object{{"x", 1}, {"y", "z"}};
    JSONValue reordered = JSONValue::Object{{"y", "z"}, {"x", 1}};
    // A member that holds null is still a member, so this object differs from one without "w".
    JSONValue extra = JSONValue::Object{{"x", 1}, {"y", "z"}, {"w", nullptr}};
    EXPECT_TRUE(a == reordered);
    EXPECT_FALSE(a == extra);
    EXPECT_FALSE(JSONValue(JSONValue::Array{1, 2}) == JSONValue(JSONValue::Array{2, 1}));
    // Values of different kinds are never equal, even where C++ would convert one into the other,
    // as with 1 and true.
    EXPECT_FALSE(JSONValue(1) == JSONValue(true));
    EXPECT_TRUE(JSONValue(nullptr) == JSONValue());
    EXPECT_TRUE(JSONValue(0.0) == JSONValue(-0.0));
    double nan = std::numeric_limits<double>::quiet_NaN();
    // NaN follows the rule for doubles and is unequal to itself, so a value that contains one does
    // not equal its own copy.
    EXPECT_FALSE(JSONValue(nan) == JSONValue(nan));
}

TEST(JSONValue, StringsCompareByCanonicalEquivalence) {
    // The first text ends in the bytes C3 A9, the second in 65 CC 81, so comparing bytes is not
    // enough. For keys this also affects position: next to a key "cafz", the first spelling sorts
    // after it and the second before it, so members cannot simply be paired off in stored order.
    EXPECT_TRUE(JSONValue("caf\u00e9") == JSONValue("cafe\u0301"));
    EXPECT_FALSE(JSONValue("cafe") == JSONValue("caf\u00e9"));
    // Keys are text too: the same member spelt in the other normal form is the same member.
    EXPECT_TRUE(JSONValue(JSONValue::Object{{"caf\u00e9", 1}}) ==
                JSONValue(JSONValue::Object{{"cafe\u0301", 1}}));
    EXPECT_FALSE(JSONValue(JSONValue::Object{{"caf\u00e9", 1}}) == JSONValue(JSONValue::Object{{"cafe", 1}}));
    // Bytes that are not UTF-8 have no canonical form, so different bytes stay different.
    EXPECT_FALSE(JSONValue("\xff") == JSONValue("\xfe"));
    EXPECT_TRUE(JSONValue("\xff") == JSONValue("\xff"));
}

TEST(JSONValue, EncodesCompactlyWithShortestNumbers) {
    JSONValue value =
        JSONValue::Object{{"a", JSONValue::Array{1, 0.1, -0.0, 1e21, true, nullptr}}, {"s", "q\"\\\n\x01/"}};
    auto text = value.encode();
    ASSERT_TRUE(text.ok());
    EXPECT_EQ(*text, R"({"a":[1,0.1,-0.0,1e+21,true,null],"s":"q\"\\\n\u0001/"})");
}

TEST(JSONValue, WritesWholeNumbersAsIntegersWhileTheyAreExact) {
    struct Case {
        double number;
        const char* text;
    };
    // The shortest spelling of 100000 would be 1e+05, so whole numbers need a rule of their own.
    // The row 9007199254740991 is 2^53 - 1, the last whole number before doubles begin to skip
    // integers; 1e16 lies beyond it and is written with an exponent. A fraction, as in 250000.5,
    // is kept.
    for (const Case& c : {Case{100000, "100000"}, Case{-3e5, "-300000"}, Case{1.7e12, "1700000000000"},
                          Case{1e15, "1000000000000000"}, Case{9007199254740991.0, "9007199254740991"},
                          Case{2.5e5 + 0.5, "250000.5"}, Case{1e16, "1e+16"}}) {
        auto text = JSONValue(c.number).encode();
        ASSERT_TRUE(text.ok());
        EXPECT_EQ(*text, c.text);
    }
}

TEST(JSONValue, EncodesAStringLiteral) {
    // Only the double quote is escaped: the apostrophe and U+2028 are legal inside a JSON string
    // and are written unchanged. The second text stops after the first byte of a two-byte sequence
    // and is refused.
    EXPECT_EQ(*JSONValue::encodeString("a'\"\u2028"), "\"a'\\\"\u2028\"");
    EXPECT_FALSE(JSONValue::encodeString("\xC3").ok());
}

TEST(JSONValue, EncodingFailsForNonFiniteNumbersAndInvalidUTF8) {
    // JSON has no spelling for infinity or NaN, so encoding reports an error. One bad number or
    // string deep inside fails the whole value, and keys are checked in the same way as strings.
    EXPECT_FALSE(JSONValue(std::numeric_limits<double>::infinity()).encode().ok());
    EXPECT_FALSE(JSONValue(JSONValue::Object{{"n", std::nan("")}}).encode().ok());
    EXPECT_FALSE(JSONValue("bad \xC3").encode().ok());
    EXPECT_FALSE(JSONValue(JSONValue::Object{{"\xED\xA0\x80", 1}}).encode().ok());  // a lone surrogate
}

TEST(JSONValue, RoundTripKeepsEveryFiniteValue) {
    // Includes the smallest denormal and the largest double, a character outside the 16-bit range,
    // a tab that has to be escaped, and empty containers of both kinds.
    JSONValue value = JSONValue::Object{{"pi", 3.141592653589793},
                                        {"tiny", 5e-324},
                                        {"big", 1.7976931348623157e308},
                                        {"text", "\u00e9\U0001F600\t"},
                                        {"list", JSONValue::Array{JSONValue::Object{}, JSONValue::Array{}}},
                                        {"flag", false},
                                        {"none", nullptr}};
    auto text = value.encode();
    ASSERT_TRUE(text.ok());
    auto back = JSONValue::decode(*text);
    ASSERT_TRUE(back.ok());
    EXPECT_TRUE(*back == value);
}

TEST(JSONValue, NumbersReadBackBitForBit) {
    // Values whose shortest text the reader could take for something else: a negative zero, and
    // integral doubles beyond 64-bit integers written without an exponent.
    for (double number : {-0.0, 0.0, 18446744073709551616.0, 1e20, 1e21, 9007199254740994.0, -1e-300, 5e-324,
                          -1.7976931348623157e308}) {
        // The fraction in "-0.0" matters here: written as "-0", the number would be read back as
        // plain zero and lose its sign.
        auto text = JSONValue(number).encode();
        ASSERT_TRUE(text.ok());
        auto back = JSONValue::decode(*text);
        ASSERT_TRUE(back.ok()) << *text;
        ASSERT_TRUE(back->asNumber().has_value()) << *text;
        // The bit patterns are compared because == on doubles accepts 0.0 for -0.0.
        EXPECT_EQ(std::bit_cast<std::uint64_t>(*back->asNumber()), std::bit_cast<std::uint64_t>(number))
            << *text;
        // Encoding the number that was read must give the same text again, so repeated saving and
        // loading does not change it.
        EXPECT_EQ(*back->encode(), *text);
    }
}

}  // namespace
}  // namespace qvt
