/*
 * Checks Base64 in both directions: encoded text is compared with known strings, decoding must
 * restore the bytes, and malformed text must give no value.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/encoding/Base64.h"

namespace qvt {
namespace {

// Converting to unsigned bytes makes "\xff" 255 even where char is signed.
std::vector<std::uint8_t> bytesOf(std::string_view text) {
    return {text.begin(), text.end()};
}

TEST(Base64, EncodesAndDecodesTheStandardVectors) {
    struct Case {
        const char* plain;
        const char* encoded;
    };
    const Case cases[] = {{"", ""},
                          {"f", "Zg=="},
                          {"fo", "Zm8="},
                          {"foo", "Zm9v"},
                          {"foob", "Zm9vYg=="},
                          {"fooba", "Zm9vYmE="},
                          {"foobar", "Zm9vYmFy"},
                          {"\xff\xfe", "//4="}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.plain);
        EXPECT_EQ(encodeBase64(bytesOf(c.plain)), c.encoded);
        EXPECT_EQ(decodeBase64(c.encoded), bytesOf(c.plain));
    }
}

TEST(Base64, LongInputHasNoLineBreaks) {
    std::vector<std::uint8_t> bytes(10'000, 0xab);
    auto text = encodeBase64(bytes);
    EXPECT_EQ(text.find('\n'), std::string::npos);
    // Each started group of three bytes gives four characters: 10000 bytes make 3334 groups and
    // 13336 characters.
    EXPECT_EQ(text.size(), (bytes.size() + 2) / 3 * 4);
    EXPECT_EQ(decodeBase64(text), bytes);
}

TEST(Base64, EveryByteValueRoundTrips) {
    std::vector<std::uint8_t> bytes(256);
    for (int i = 0; i < 256; ++i) bytes[i] = static_cast<std::uint8_t>(i);
    const std::string text = encodeBase64(bytes);
    EXPECT_EQ(text.substr(0, 24), "AAECAwQFBgcICQoLDA0ODxAR");
    // The last 24 characters cover the 16 bytes from 240 to 255: five full groups and one left
    // over, hence two padding signs.
    EXPECT_EQ(text.substr(text.size() - 24), "8PHy8/T19vf4+fr7/P3+/w==");
    EXPECT_EQ(decodeBase64(text), bytes);
}

TEST(Base64, RejectsWhatIsNotBase64) {
    // Covers wrong length, whitespace, padding before the end, a foreign character and too much
    // padding.
    for (const char* text : {"Zg=", "Zm9v\n", "Zm9v Zm9v", "Zg==Zg==", "=Zg=", "Zm$v", "Z==="}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(decodeBase64(text).has_value());
    }
}

}  // namespace
}  // namespace qvt
