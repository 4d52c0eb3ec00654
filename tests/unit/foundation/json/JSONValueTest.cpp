#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "foundation/json/JSONValue.h"

namespace qvt {
namespace {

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
    EXPECT_EQ(decoded->kind(), GetParam().expected.kind());
    EXPECT_TRUE(*decoded == GetParam().expected);
}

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
    for (int i = 39; i >= 0; --i) many += "\"k" + std::to_string(i % 25) + "\":" + std::to_string(i) + ",";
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
        if (c.members.empty()) {
            ASSERT_EQ(members.size(), 25u);
            for (std::size_t i = 1; i < members.size(); ++i) EXPECT_LT(members[i - 1].first, members[i].first);
            EXPECT_EQ(decoded->at("k3").asNumber(), 3.0);
            EXPECT_EQ(decoded->at("k24").asNumber(), 24.0);
        } else {
            EXPECT_EQ(members, c.members) << c.text;
        }
        for (const auto& [key, value] : members) EXPECT_NE(decoded->find(key), decoded->end()) << c.text;
    }
}

TEST(JSONValue, RejectsTextThatIsNotJSON) {
    for (const char* text :
         {"", "{", "[1,]", "{'a':1}", "nul", "\"\xff\"", "1 2", "NaN", "1e400", "01", "-", "[1e400]",
          "[01, 123456789012345678901234567890]", R"("\ud800")", R"("\udc00x")", "\"\n\""}) {
        EXPECT_FALSE(JSONValue::decode(text).ok()) << text;
    }
}

TEST(JSONValue, RejectsAnEmptyViewWithoutText) {
    // A default view has no characters behind it at all; reading it must not touch memory.
    auto value = JSONValue::decode(std::string_view());
    ASSERT_FALSE(value.ok());
    EXPECT_FALSE(JSONValue::decodeObject(std::string_view()).ok());
}

TEST(JSONValue, RejectsNestingBeyondTheDepthLimitWithoutCrashing) {
    std::string deep(100000, '[');
    deep += std::string(100000, ']');
    EXPECT_FALSE(JSONValue::decode(deep).ok());

    std::string allowed(JSONValue::kMaxDepth - 1, '[');
    allowed += std::string(JSONValue::kMaxDepth - 1, ']');
    EXPECT_TRUE(JSONValue::decode(allowed).ok());
}

TEST(JSONValue, EqualityIsStructural) {
    JSONValue a = JSONValue::Object{{"x", 1}, {"y", "z"}};
    JSONValue reordered = JSONValue::Object{{"y", "z"}, {"x", 1}};
    JSONValue extra = JSONValue::Object{{"x", 1}, {"y", "z"}, {"w", nullptr}};
    EXPECT_TRUE(a == reordered);
    EXPECT_FALSE(a == extra);
    EXPECT_FALSE(JSONValue(JSONValue::Array{1, 2}) == JSONValue(JSONValue::Array{2, 1}));
    EXPECT_FALSE(JSONValue(1) == JSONValue(true));
    EXPECT_TRUE(JSONValue(nullptr) == JSONValue());
    EXPECT_TRUE(JSONValue(0.0) == JSONValue(-0.0));
    double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(JSONValue(nan) == JSONValue(nan));
}

TEST(JSONValue, StringsCompareByCanonicalEquivalence) {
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
    for (const Case& c : {Case{100000, "100000"}, Case{-3e5, "-300000"}, Case{1.7e12, "1700000000000"},
                          Case{1e15, "1000000000000000"}, Case{9007199254740991.0, "9007199254740991"},
                          Case{2.5e5 + 0.5, "250000.5"}, Case{1e16, "1e+16"}}) {
        auto text = JSONValue(c.number).encode();
        ASSERT_TRUE(text.ok());
        EXPECT_EQ(*text, c.text);
    }
}

TEST(JSONValue, EncodesAStringLiteral) {
    EXPECT_EQ(*JSONValue::encodeString("a'\"\u2028"), "\"a'\\\"\u2028\"");
    EXPECT_FALSE(JSONValue::encodeString("\xC3").ok());
}

TEST(JSONValue, EncodingFailsForNonFiniteNumbersAndInvalidUTF8) {
    EXPECT_FALSE(JSONValue(std::numeric_limits<double>::infinity()).encode().ok());
    EXPECT_FALSE(JSONValue(JSONValue::Object{{"n", std::nan("")}}).encode().ok());
    EXPECT_FALSE(JSONValue("bad \xC3").encode().ok());
    EXPECT_FALSE(JSONValue(JSONValue::Object{{"\xED\xA0\x80", 1}}).encode().ok());  // a lone surrogate
}

TEST(JSONValue, RoundTripKeepsEveryFiniteValue) {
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
        auto text = JSONValue(number).encode();
        ASSERT_TRUE(text.ok());
        auto back = JSONValue::decode(*text);
        ASSERT_TRUE(back.ok()) << *text;
        ASSERT_TRUE(back->asNumber().has_value()) << *text;
        EXPECT_EQ(std::bit_cast<std::uint64_t>(*back->asNumber()), std::bit_cast<std::uint64_t>(number))
            << *text;
        EXPECT_EQ(*back->encode(), *text);
    }
}

}  // namespace
}  // namespace qvt
