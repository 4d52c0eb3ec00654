/*
 * Reads single objects out of a binary property list on demand, without building a tree. Opening
 * checks the trailer and the extent of the offset table once; after that an object number leads
 * through the table to a marker byte, and from there to a body whose bounds are checked before it
 * is read. Arrays and dictionaries give back object numbers rather than values, so following them,
 * and stopping at a cycle, is up to the caller. Damaged or mismatched input gives an empty
 * optional, or false from the text comparison.
 */
#include "foundation/encoding/BinaryPlistReader.h"

#include <bit>
#include <cstring>

namespace qvt {

namespace {

constexpr std::size_t kMagicSize = 8;
constexpr std::size_t kTrailerSize = 32;

constexpr std::uint8_t kTypeInteger = 0x1;
constexpr std::uint8_t kTypeReal = 0x2;
constexpr std::uint8_t kMarkerDate = 0x33;
constexpr std::uint8_t kTypeData = 0x4;
constexpr std::uint8_t kTypeASCII = 0x5;
constexpr std::uint8_t kTypeUTF16 = 0x6;
constexpr std::uint8_t kTypeUID = 0x8;
constexpr std::uint8_t kTypeArray = 0xA;
constexpr std::uint8_t kTypeDictionary = 0xD;

// Writes one code point in one to four bytes, for example 0x20AC as E2 82 AC. Surrogates are not
// filtered here; utf16ToUTF8 replaces them before calling.
void appendUTF8(std::string& out, std::uint32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// Reads the units high byte first, whatever the byte order of the machine.
std::string utf16ToUTF8(std::string_view units) {
    auto unitAt = [&units](std::size_t i) {
        return static_cast<std::uint32_t>((static_cast<unsigned char>(units[2 * i]) << 8) |
                                          static_cast<unsigned char>(units[2 * i + 1]));
    };
    const std::size_t count = units.size() / 2;
    std::string out;
    out.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        std::uint32_t unit = unitAt(i);
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < count) {
            std::uint32_t low = unitAt(i + 1);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                // A pair joins into one code point: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
                // 0x1F600. The extra step of the index then passes over the low half.
                appendUTF8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                ++i;
                continue;
            }
        }
        // A surrogate without its partner becomes U+FFFD, since it has no valid UTF-8 form. Only
        // that unit is replaced; the one after it is read on its own.
        appendUTF8(out, unit >= 0xD800 && unit <= 0xDFFF ? 0xFFFD : unit);
    }
    return out;
}

}  // namespace

std::optional<BinaryPlistReader> BinaryPlistReader::open(std::string_view bytes) {
    // The size must be checked before the trailer's position is computed, as the subtraction would
    // wrap round on shorter input.
    if (!isBinary(bytes) || bytes.size() < kMagicSize + kTrailerSize) return std::nullopt;
    const std::size_t trailer = bytes.size() - kTrailerSize;
    auto byteAt = [&bytes](std::size_t at) { return static_cast<unsigned char>(bytes[at]); };
    unsigned offsetSize = byteAt(trailer + 6);
    unsigned refSize = byteAt(trailer + 7);
    auto readWide = [&bytes](std::size_t at) {
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < 8; ++i) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
        return value;
    };
    std::uint64_t count = readWide(trailer + 8);
    std::uint64_t top = readWide(trailer + 16);
    std::uint64_t table = readWide(trailer + 24);
    if (offsetSize < 1 || offsetSize > 8 || refSize < 1 || refSize > 8) return std::nullopt;
    if (count == 0 || top >= count) return std::nullopt;
    // Dividing the room instead of multiplying the count keeps a huge count from overflowing. With
    // the table at 100, the trailer at 108 and 2-byte offsets, at most 4 objects are accepted. It
    // relies on offsetSize having been found nonzero above.
    if (table < kMagicSize || table > trailer || count > (trailer - table) / offsetSize) return std::nullopt;
    return BinaryPlistReader(bytes, static_cast<std::size_t>(table), count, offsetSize, refSize, top);
}

// Reads a big-endian number that must end before the offset table, where the object area stops.
// Testing the start first keeps the subtraction from wrapping. A width above 8 is allowed, but the
// higher bytes are shifted out.
std::optional<std::uint64_t> BinaryPlistReader::number(std::size_t at, std::size_t width) const {
    if (at > offsetTable_ || width > offsetTable_ - at) return std::nullopt;
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < width; ++i) value = (value << 8) | static_cast<unsigned char>(bytes_[at + i]);
    return value;
}

std::optional<std::size_t> BinaryPlistReader::offsetOf(Ref object) const {
    if (object >= objectCount_) return std::nullopt;
    // The offset table was checked to lie inside the bytes when the reader was opened.
    std::uint64_t offset = 0;
    const std::size_t at = offsetTable_ + static_cast<std::size_t>(object) * offsetSize_;
    for (unsigned i = 0; i < offsetSize_; ++i)
        offset = (offset << 8) | static_cast<unsigned char>(bytes_[at + i]);
    // An object must start after the magic and before the table, which is what lets callers read
    // the marker byte at this offset without a further check.
    if (offset < kMagicSize || offset >= offsetTable_) return std::nullopt;
    return static_cast<std::size_t>(offset);
}

std::optional<BinaryPlistReader::Header> BinaryPlistReader::header(Ref object) const {
    auto offset = offsetOf(object);
    if (!offset) return std::nullopt;
    auto marker = static_cast<std::uint8_t>(bytes_[*offset]);
    // The low half of the marker holds a count up to 14; 15 announces a long one. The bytes 5F 10
    // 14 mean ASCII text of 20 characters whose body starts three bytes after the marker.
    std::size_t count = marker & 0x0F;
    std::size_t body = *offset + 1;
    if (count == 0x0F) {
        // A long count is an integer object of its own after the marker.
        auto countMarker = number(body, 1);
        if (!countMarker || (*countMarker >> 4) != kTypeInteger || (*countMarker & 0x0F) > 3)
            return std::nullopt;
        std::size_t width = std::size_t{1} << (*countMarker & 0x0F);
        auto longCount = number(body + 1, width);
        if (!longCount) return std::nullopt;
        count = static_cast<std::size_t>(*longCount);
        body += 1 + width;
    }
    return Header{marker, count, body};
}

// Gives the header only if the type matches and all elements of `unit` bytes fit before the offset
// table. Callers can therefore slice the body or reserve room for the count without checking
// again.
std::optional<BinaryPlistReader::Header> BinaryPlistReader::sized(Ref object, std::uint8_t type,
                                                                  std::size_t unit) const {
    auto found = header(object);
    if (!found || (found->marker >> 4) != type) return std::nullopt;
    if (found->body > offsetTable_ || found->count > (offsetTable_ - found->body) / unit) return std::nullopt;
    return found;
}

std::optional<BinaryPlistReader::Container> BinaryPlistReader::arrayAt(Ref object) const {
    auto found = sized(object, kTypeArray, refSize_);
    if (!found) return std::nullopt;
    return Container{found->body, found->count};
}

std::optional<BinaryPlistReader::Container> BinaryPlistReader::dictionaryAt(Ref object) const {
    // Keys and values are two runs of references, so the count is checked against twice the width.
    auto found = sized(object, kTypeDictionary, std::size_t{2} * refSize_);
    if (!found) return std::nullopt;
    return Container{found->body, found->count};
}

std::optional<BinaryPlistReader::Ref> BinaryPlistReader::refAt(const Container& container,
                                                               std::size_t index) const {
    // The index is not compared with the container's count, because a dictionary's values lie past
    // it; staying in range is the caller's part. The bounds here are only the object area and the
    // number of objects.
    auto ref = number(container.refs + index * refSize_, refSize_);
    if (!ref || *ref >= objectCount_) return std::nullopt;
    return *ref;
}

// Judges by the marker alone and does not look at the body, so the matching reader can still
// return nothing for an object whose kind is known.
std::optional<BinaryPlistReader::Kind> BinaryPlistReader::kind(Ref object) const {
    auto offset = offsetOf(object);
    if (!offset) return std::nullopt;
    auto marker = static_cast<std::uint8_t>(bytes_[*offset]);
    switch (marker >> 4) {
        // 0x08 and 0x09 are false and true; null, 0x00, falls under other.
        case 0x0: return marker == 0x08 || marker == 0x09 ? Kind::boolean : Kind::other;
        case kTypeInteger: return Kind::integer;
        case kTypeReal: return Kind::real;
        case 0x3: return marker == kMarkerDate ? Kind::date : Kind::other;
        case kTypeData: return Kind::data;
        case kTypeASCII:
        case kTypeUTF16: return Kind::string;
        case kTypeUID: return Kind::uid;
        case kTypeArray: return Kind::array;
        case kTypeDictionary: return Kind::dictionary;
        default: return Kind::other;
    }
}

std::optional<std::string> BinaryPlistReader::text(Ref object) const {
    if (auto ascii = sized(object, kTypeASCII, 1))
        return std::string(bytes_.substr(ascii->body, ascii->count));
    if (auto utf16 = sized(object, kTypeUTF16, 2))
        return utf16ToUTF8(bytes_.substr(utf16->body, utf16->count * 2));
    return std::nullopt;
}

// ASCII text is compared in place; only UTF-16 text has to be converted to a new string first.
bool BinaryPlistReader::textEquals(Ref object, std::string_view expected) const {
    if (auto ascii = asciiText(object)) return *ascii == expected;
    auto decoded = text(object);
    return decoded && *decoded == expected;
}

std::optional<std::string_view> BinaryPlistReader::asciiText(Ref object) const {
    auto ascii = sized(object, kTypeASCII, 1);
    if (!ascii) return std::nullopt;
    // This is a view into the reader's bytes, not a copy, so it must not be used after they are
    // gone.
    return bytes_.substr(ascii->body, ascii->count);
}

std::optional<std::int64_t> BinaryPlistReader::integer(Ref object) const {
    auto offset = offsetOf(object);
    if (!offset) return std::nullopt;
    auto marker = static_cast<std::uint8_t>(bytes_[*offset]);
    if ((marker >> 4) != kTypeInteger || (marker & 0x0F) > 4) return std::nullopt;
    std::size_t width = std::size_t{1} << (marker & 0x0F);
    // Of a 16-byte integer only the low 64 bits are kept.
    std::size_t skipped = width > 8 ? width - 8 : 0;
    // Checks the full width first; the second read lies inside that range, which is why its result
    // is used unchecked.
    if (!number(*offset + 1, width)) return std::nullopt;
    auto bits = number(*offset + 1 + skipped, width - skipped);
    // Only an 8-byte or wider value can come out negative: eight FF bytes give -1, while a single
    // FF byte gives 255.
    return static_cast<std::int64_t>(*bits);
}

std::optional<double> BinaryPlistReader::real(Ref object) const {
    auto offset = offsetOf(object);
    if (!offset) return std::nullopt;
    auto marker = static_cast<std::uint8_t>(bytes_[*offset]);
    // The whole marker is compared, so only 4-byte and 8-byte reals are read, although kind()
    // reports every 0x2 marker as real.
    if (marker == 0x22) {
        auto bits = number(*offset + 1, 4);
        if (!bits) return std::nullopt;
        return static_cast<double>(std::bit_cast<float>(static_cast<std::uint32_t>(*bits)));
    }
    if (marker == 0x23) {
        auto bits = number(*offset + 1, 8);
        if (!bits) return std::nullopt;
        return std::bit_cast<double>(*bits);
    }
    return std::nullopt;
}

std::optional<std::uint64_t> BinaryPlistReader::uid(Ref object) const {
    auto offset = offsetOf(object);
    if (!offset) return std::nullopt;
    auto marker = static_cast<std::uint8_t>(bytes_[*offset]);
    // The low half holds the width less one: 0x80 is followed by one byte, 0x81 by two.
    std::size_t width = (marker & 0x0F) + std::size_t{1};
    if ((marker >> 4) != kTypeUID || width > 8) return std::nullopt;
    return number(*offset + 1, width);
}

std::optional<std::vector<BinaryPlistReader::Ref>> BinaryPlistReader::array(Ref object) const {
    auto container = arrayAt(object);
    if (!container) return std::nullopt;
    std::vector<Ref> elements;
    // The count was already held against the bytes present, so a forged one cannot ask for more
    // room than the input's size justifies.
    elements.reserve(container->count);
    for (std::size_t i = 0; i < container->count; ++i) {
        auto element = refAt(*container, i);
        if (!element) return std::nullopt;
        elements.push_back(*element);
    }
    return elements;
}

std::optional<std::vector<BinaryPlistReader::Entry>> BinaryPlistReader::dictionary(Ref object) const {
    auto container = dictionaryAt(object);
    if (!container) return std::nullopt;
    std::vector<Entry> entries;
    entries.reserve(container->count);
    for (std::size_t i = 0; i < container->count; ++i) {
        auto key = refAt(*container, i);
        // All keys come first, then all values in the same order: with 3 entries, the key at 1
        // belongs to the value at 4.
        auto value = refAt(*container, container->count + i);
        // As on the platform, a dictionary whose keys are not all text is no dictionary.
        if (!key || !value || kind(*key) != Kind::string) return std::nullopt;
        // Entries keep their stored order, and a repeated key stays in the list as a further
        // entry.
        entries.push_back({*key, *value});
    }
    return entries;
}

}  // namespace qvt
