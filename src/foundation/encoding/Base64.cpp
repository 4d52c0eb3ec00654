/*
 * Converts bytes to padded base64 text and back, using one alphabet for both directions. Encoding
 * turns each group of three bytes into four digits and leaves the padding of a short last group as
 * it was prefilled. Decoding looks digits up in a table derived from the alphabet and gives
 * nothing at the first character it does not know.
 */
#include "foundation/encoding/Base64.h"

#include <array>

namespace qvt {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::uint8_t kNotBase64 = 0xff;

// Inverts kAlphabet at compile time, so the two directions cannot drift apart. Digit values stop
// at 63, which leaves 0xff free to mark every other character, '=' included.
constexpr std::array<std::uint8_t, 256> makeDecodingTable() {
    std::array<std::uint8_t, 256> table{};
    table.fill(kNotBase64);
    for (std::uint8_t value = 0; value < 64; ++value) table[static_cast<unsigned char>(kAlphabet[value])] = value;
    return table;
}

constexpr std::array<std::uint8_t, 256> kDecodingTable = makeDecodingTable();

}  // namespace

std::string encodeBase64(std::span<const std::uint8_t> bytes) {
    // Four characters per started group of three: 4 bytes give (4 + 2) / 3 * 4 = 8. Filling with
    // '=' first means the tail below writes only its digits.
    std::string text((bytes.size() + 2) / 3 * 4, '=');
    char* out = text.data();
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3, out += 4) {
        const std::uint32_t triple = (std::uint32_t{bytes[i]} << 16) | (std::uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
        out[0] = kAlphabet[triple >> 18];
        out[1] = kAlphabet[(triple >> 12) & 63];
        out[2] = kAlphabet[(triple >> 6) & 63];
        out[3] = kAlphabet[triple & 63];
    }
    const std::size_t left = bytes.size() - i;
    if (left > 0) {
        const std::uint32_t rest = (std::uint32_t{bytes[i]} << 16) | (left == 2 ? std::uint32_t{bytes[i + 1]} << 8 : 0);
        out[0] = kAlphabet[rest >> 18];
        out[1] = kAlphabet[(rest >> 12) & 63];
        if (left == 2) out[2] = kAlphabet[(rest >> 6) & 63];
    }
    return text;
}

std::optional<std::vector<std::uint8_t>> decodeBase64(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    std::size_t padding = 0;
    if (!text.empty() && text.back() == '=') ++padding;
    // For "AA=A" this counts one padding character, so the '=' at index 2 is still among the
    // digits and the lookup rejects it.
    if (text.size() >= 2 && text[text.size() - 2] == '=') ++padding;
    const std::size_t digits = text.size() - padding;
    std::vector<std::uint8_t> bytes;
    bytes.reserve(text.size() / 4 * 3);
    std::uint32_t bits = 0;
    int bitCount = 0;
    // Padding may only close the text, so every character before it must be a digit.
    for (std::size_t i = 0; i < digits; ++i) {
        const std::uint8_t value = kDecodingTable[static_cast<unsigned char>(text[i])];
        if (value == kNotBase64) return std::nullopt;
        bits = (bits << 6) | value;
        bitCount += 6;
        if (bitCount >= 8) {
            bitCount -= 8;
            // Emits the oldest eight pending bits; older ones are cut off by the cast. "QQ=="
            // gathers 12 bits, yields the byte 0x41 and leaves four bits unused.
            bytes.push_back(static_cast<std::uint8_t>(bits >> bitCount));
        }
    }
    return bytes;
}

}  // namespace qvt
