#include "foundation/encoding/Base64.h"

#include <openssl/evp.h>

#include <limits>

namespace qvt {

std::string encodeBase64(std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) return {};
    // EVP_EncodeBlock takes an int length, so very large inputs go through in pieces of whole triples.
    constexpr std::size_t kChunk = 3 * 1024 * 1024;
    std::string text;
    text.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t offset = 0; offset < bytes.size(); offset += kChunk) {
        auto piece = bytes.subspan(offset, std::min(kChunk, bytes.size() - offset));
        std::string out((piece.size() + 2) / 3 * 4 + 1, '\0');
        int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), piece.data(),
                                      static_cast<int>(piece.size()));
        out.resize(static_cast<std::size_t>(written));
        text += out;
    }
    return text;
}

std::optional<std::vector<std::uint8_t>> decodeBase64(std::string_view text) {
    if (text.empty()) return std::vector<std::uint8_t>{};
    if (text.size() % 4 != 0 || text.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        return std::nullopt;
    for (char c : text) {
        bool valid = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
                     c == '/' || c == '=';
        if (!valid) return std::nullopt;
    }
    std::size_t padding = 0;
    if (text.back() == '=') ++padding;
    if (text.size() >= 2 && text[text.size() - 2] == '=') ++padding;
    // Padding may only close the text.
    if (text.find('=') < text.size() - padding) return std::nullopt;
    std::vector<std::uint8_t> bytes(text.size() / 4 * 3);
    int written = EVP_DecodeBlock(bytes.data(), reinterpret_cast<const unsigned char*>(text.data()),
                                  static_cast<int>(text.size()));
    if (written < 0) return std::nullopt;
    bytes.resize(static_cast<std::size_t>(written) - padding);
    return bytes;
}

}  // namespace qvt
