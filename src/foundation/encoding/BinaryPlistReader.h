// BinaryPlistReader: the objects of a binary property list ("bplist00"), read one at a time where
// they are asked for, without building the whole list.
//
//   auto reader = BinaryPlistReader::open(bytes);
//   if (!reader) return std::nullopt;
//   auto entries = reader->dictionary(reader->top());
//   for (const auto& entry : *entries)
//       if (reader->textEquals(entry.key, "app")) title = reader->text(entry.value);
//
// The bytes are untrusted and only borrowed: they must outlive the reader. `open` checks the
// trailer and that the offset table lies inside the bytes; every other check happens when an
// object is read, so a damaged object that is never asked for does no harm. Nothing here recurses,
// and each read costs time in proportion to the object read. Integers keep their 64 bits (an
// unsigned value at or above 2^63 reads as the negative number with the same bits, and a 16-byte
// integer as its low 64 bits); UTF-16 text becomes UTF-8, a lone surrogate U+FFFD.
// Plain value; no thread affinity.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qvt {

class BinaryPlistReader {
public:
    // An object's number in the offset table.
    using Ref = std::uint64_t;
    enum class Kind { boolean, integer, real, date, data, string, uid, array, dictionary, other };
    struct Entry {
        Ref key;
        Ref value;
    };
    // The references of an array (its elements) or a dictionary (its keys, then its values), read
    // one by one without copying them out.
    struct Container {
        std::size_t refs = 0;
        std::size_t count = 0;  // elements, or entries of a dictionary
    };

    static bool isBinary(std::string_view bytes) { return bytes.starts_with("bplist00"); }

    // A reader of `bytes`, or nothing when they are not a binary property list with a sound
    // trailer and offset table.
    static std::optional<BinaryPlistReader> open(std::string_view bytes);

    Ref top() const { return top_; }

    // Each of these gives nothing when the object is out of bounds, malformed or of another kind.
    std::optional<Kind> kind(Ref object) const;
    std::optional<std::string> text(Ref object) const;
    // Whether the object is a string equal to `expected`, without copying it.
    bool textEquals(Ref object, std::string_view expected) const;
    // An ASCII string's bytes where they lie; nothing for UTF-16 text and anything else.
    std::optional<std::string_view> asciiText(Ref object) const;
    std::optional<std::int64_t> integer(Ref object) const;
    std::optional<double> real(Ref object) const;
    std::optional<std::uint64_t> uid(Ref object) const;
    std::optional<std::vector<Ref>> array(Ref object) const;
    // The entries in the order stored, duplicate keys included.
    std::optional<std::vector<Entry>> dictionary(Ref object) const;
    std::optional<Container> arrayAt(Ref object) const;
    std::optional<Container> dictionaryAt(Ref object) const;
    // The reference at `index` of the container's references (for a dictionary, keys are
    // 0..count-1 and values count..2*count-1); nothing when it names no object.
    std::optional<Ref> refAt(const Container& container, std::size_t index) const;

private:
    struct Header {
        std::uint8_t marker;
        std::size_t count;  // elements, entries, bytes or characters after the marker
        std::size_t body;   // where they start
    };

    BinaryPlistReader(std::string_view bytes, std::size_t offsetTable, std::uint64_t objectCount,
                      unsigned offsetSize, unsigned refSize, Ref top)
        : bytes_(bytes),
          offsetTable_(offsetTable),
          objectCount_(objectCount),
          offsetSize_(offsetSize),
          refSize_(refSize),
          top_(top) {}

    std::optional<std::uint64_t> number(std::size_t at, std::size_t width) const;
    std::optional<std::size_t> offsetOf(Ref object) const;
    std::optional<Header> header(Ref object) const;
    std::optional<Header> sized(Ref object, std::uint8_t type, std::size_t unit) const;

    std::string_view bytes_;
    std::size_t offsetTable_;  // objects lie before it
    std::uint64_t objectCount_;
    unsigned offsetSize_;
    unsigned refSize_;
    Ref top_;
};

}  // namespace qvt
