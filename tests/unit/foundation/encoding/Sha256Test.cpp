/*
 * Checks sha256 by hashing inputs of chosen lengths and comparing the 32-byte results, written as
 * lowercase hex, with fixed digests.
 */
#include <gtest/gtest.h>

#include <string>

#include "foundation/encoding/Sha256.h"

namespace qvt {
namespace {

std::string hexOf(const std::array<std::uint8_t, 32>& digest) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    for (std::uint8_t byte : digest) {
        // High half first: 0xe3 becomes "e3".
        text += kDigits[byte >> 4];
        text += kDigits[byte & 15];
    }
    return text;
}

// The published test vectors, and lengths on each side of where the length field needs a second
// final block.
TEST(Sha256, MatchesTheKnownDigests) {
    struct Case {
        std::string input;
        const char* digest;
    };
    // SHA-256 appends one byte and an 8-byte length, then fills up to a multiple of 64 bytes. 55
    // bytes give 55 + 1 + 8 = 64 and fit one block; the 56-byte text and the 64 letters both spill
    // into a second.
    const Case cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(55, 'a'), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
        {std::string(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
        {std::string(1'000'000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input.size());
        EXPECT_EQ(hexOf(sha256(c.input)), c.digest);
    }
}

}  // namespace
}  // namespace qvt
