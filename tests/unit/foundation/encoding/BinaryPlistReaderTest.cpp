/*
 * Encodes property lists to binary and reads single objects back through BinaryPlistReader, which
 * hands out references and looks at an object only when asked. The first tests compare what it
 * reads with the values put in; the last one damages the bytes and expects a refusal, either when
 * opening or when the broken object is read. Helpers fetch objects by their key in the top
 * dictionary.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "foundation/encoding/BinaryPlistReader.h"
#include "platform/plist/PlistCodec.h"
#include "platform/sim/NotificationDatabaseWriter.h"

namespace qvt {
namespace {

using Kind = BinaryPlistReader::Kind;

// A failed encoding is recorded as a test failure and gives an empty string, which the reader
// refuses to open.
std::string binary(const PlistValue& value) {
    auto bytes = PlistCodec::encode(value, PlistFormat::binary);
    EXPECT_TRUE(bytes) << (bytes ? "" : bytes.error().message);
    return bytes ? *bytes : std::string();
}

// The value under `key` of the list's top dictionary.
BinaryPlistReader::Ref member(const BinaryPlistReader& reader, std::string_view key) {
    // Needs a dictionary at the top and searches it entry by entry. A missing key fails the test
    // but still returns a valid reference, the top object, so the caller can go on.
    auto entries = reader.dictionary(reader.top());
    EXPECT_TRUE(entries);
    for (const auto& entry : *entries)
        if (reader.textEquals(entry.key, key)) return entry.value;
    ADD_FAILURE() << "no member " << key;
    return reader.top();
}

TEST(BinaryPlistReader, ReadsEachKindAsTheWholeDecodeDoes) {
    // Covers ASCII, text that needs wider characters, an emoji that takes two UTF-16 units, and
    // 300 characters, too many for the length to fit in the object's marker byte.
    const std::string texts[] = {"", "plain", "Grüße aus Köln", "emoji 😀 and 中文", std::string(300, 'x')};
    // Sits on both sides of each storage width: 255 and 256, 65535 and 65536, then a value beyond
    // 32 bits, and negatives down to the smallest.
    const std::int64_t integers[] = {0,
                                     1,
                                     255,
                                     256,
                                     65'535,
                                     65'536,
                                     5'000'000'000,
                                     -1,
                                     std::numeric_limits<std::int64_t>::min(),
                                     std::numeric_limits<std::int64_t>::max()};
    const double reals[] = {0.5, -1e300, 7.3e8, std::numeric_limits<double>::infinity()};
    PlistValue::Dictionary top;
    // The index in the key lets the loops below find each value again, whatever order the
    // dictionary stores them in.
    for (std::size_t i = 0; i < std::size(texts); ++i) top.emplace("text" + std::to_string(i), texts[i]);
    for (std::size_t i = 0; i < std::size(integers); ++i) top.emplace("int" + std::to_string(i), integers[i]);
    for (std::size_t i = 0; i < std::size(reals); ++i) top.emplace("real" + std::to_string(i), reals[i]);
    top.emplace("list", PlistValue::array({"a", std::int64_t{2}}));
    top.emplace("flag", true);
    // The same number as one of the reals, so only the stored kind tells a date from a real.
    top.emplace("when", PlistValue::Date{7.3e8});
    top.emplace("bytes", PlistValue::data({1, 2, 3}));
    auto bytes = binary(PlistValue::dictionary(top));
    auto reader = BinaryPlistReader::open(bytes);
    ASSERT_TRUE(reader);

    for (std::size_t i = 0; i < std::size(texts); ++i) {
        auto object = member(*reader, "text" + std::to_string(i));
        EXPECT_EQ(reader->kind(object), Kind::string);
        EXPECT_EQ(reader->text(object), texts[i]) << i;
        EXPECT_TRUE(reader->textEquals(object, texts[i])) << i;
        // Asking for the wrong type gives no value; nothing is converted.
        EXPECT_FALSE(reader->integer(object)) << i;
    }
    for (std::size_t i = 0; i < std::size(integers); ++i) {
        auto object = member(*reader, "int" + std::to_string(i));
        EXPECT_EQ(reader->kind(object), Kind::integer);
        EXPECT_EQ(reader->integer(object), integers[i]) << integers[i];
        // The full decoder reads the same bytes, so the two readers are held to the same result at
        // every width.
        EXPECT_EQ(PlistCodec::decode(bytes)->find("int" + std::to_string(i))->asInteger(), integers[i]);
    }
    for (std::size_t i = 0; i < std::size(reals); ++i) {
        auto object = member(*reader, "real" + std::to_string(i));
        EXPECT_EQ(reader->real(object), reals[i]) << reals[i];
        EXPECT_FALSE(reader->text(object));
    }
    auto list = reader->array(member(*reader, "list"));
    ASSERT_TRUE(list);
    ASSERT_EQ(list->size(), 2u);
    EXPECT_EQ(reader->text((*list)[0]), "a");
    EXPECT_EQ(reader->integer((*list)[1]), 2);
    EXPECT_EQ(reader->kind(member(*reader, "flag")), Kind::boolean);
    EXPECT_EQ(reader->kind(member(*reader, "when")), Kind::date);
    EXPECT_EQ(reader->kind(member(*reader, "bytes")), Kind::data);
    EXPECT_FALSE(reader->dictionary(member(*reader, "list")));
}

TEST(BinaryPlistReader, ReadsKeyedArchiveUIDs) {
    // The encoder turns the CF$UID dictionary into a real UID object. The value 300 does not fit
    // in one byte, so reading only one would give a wrong number.
    auto bytes = sim::NotificationDatabaseWriter::encode(
        PlistValue::dictionary({{"root", PlistValue::dictionary({{"CF$UID", std::int64_t{300}}})}}), true,
        true);
    auto reader = BinaryPlistReader::open(bytes);
    ASSERT_TRUE(reader);
    auto root = member(*reader, "root");
    EXPECT_EQ(reader->kind(root), Kind::uid);
    EXPECT_EQ(reader->uid(root), 300u);
}

TEST(BinaryPlistReader, RefusesDamagedListsAndObjectsWithoutReadingOutOfBounds) {
    auto good = binary(PlistValue::dictionary({{"title", "Alice"}, {"list", PlistValue::array({"a", "b"})}}));
    ASSERT_TRUE(BinaryPlistReader::open(good));
    // A binary property list ends in a 32-byte trailer with the widths, counts and positions; the
    // offsets below count from its start.
    const std::size_t trailer = good.size() - 32;
    // Overwrites as many bytes as it is given on a fresh copy, so the length and all other
    // positions stay the same and each case has a single fault.
    auto patched = [&good](std::size_t at, std::string_view with) {
        std::string bytes = good;
        bytes.replace(at, with.size(), with);
        return bytes;
    };
    struct Case {
        const char* name;
        std::string bytes;
    };
    // The trailer holds the offset width at 6, the reference width at 7, the object count at 8,
    // the top object at 16 and the table's start at 24. The last case gives its string an explicit
    // length because it begins with zero bytes.
    const Case unopenable[] = {
        {"empty", ""},
        {"magic only", "bplist00"},
        {"xml", "<?xml version=\"1.0\"?><plist><dict/></plist>"},
        {"truncated", good.substr(0, good.size() - 1)},
        {"offset width zero", patched(trailer + 6, std::string(1, '\0'))},
        {"reference width nine", patched(trailer + 7, "\x09")},
        {"no objects", patched(trailer + 8, std::string(8, '\0'))},
        {"top beyond the objects", patched(trailer + 16, std::string(8, '\x7f'))},
        {"offset table past the end", patched(trailer + 24, std::string(8, '\x7f'))},
        {"object count past the table", patched(trailer + 8, std::string("\0\0\0\0\0\0\x7f\xff", 8))},
    };
    for (const auto& c : unopenable) EXPECT_FALSE(BinaryPlistReader::open(c.bytes)) << c.name;

    // An object whose length runs past the objects, and one whose offset points past them.
    std::string longText = good;
    // U is 0x55, the marker for an ASCII string of five characters, so this finds the object and
    // not just its text.
    auto text = longText.find("UAlice");
    ASSERT_NE(text, std::string::npos);
    // 0x5f says that the length follows as an integer, and 0x13 announces one of eight bytes. Text
    // bytes are then read as a huge length.
    longText[text] = '\x5f';
    longText[text + 1] = '\x13';  // an eight-byte length follows: "lice" and more
    auto reader = BinaryPlistReader::open(longText);
    // Opening still succeeds, since trailer and offset table are intact; the damage shows only
    // when the object is read.
    ASSERT_TRUE(reader);
    EXPECT_FALSE(reader->text(member(*reader, "title")));
    EXPECT_EQ(reader->text(member(*reader, "list")), std::nullopt);
    // A reference far above the object count gives no value instead of reading past the offset
    // table.
    EXPECT_FALSE(reader->kind(1'000'000));
    EXPECT_FALSE(reader->array(1'000'000));
}

}  // namespace
}  // namespace qvt
