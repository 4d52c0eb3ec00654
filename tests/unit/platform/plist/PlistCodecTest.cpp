/*
 * Checks the property list codec in both directions and both formats, binary and XML. Values built
 * in memory are encoded and decoded again, while input that the encoder would not produce is put
 * together byte by byte or read from data files. Failures come back as results with a code, and
 * the tests tell malformed input (`invalid_plist`) from nesting beyond the limit (`too_deep`) and
 * from values that cannot be written (`unencodable`).
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "platform/plist/PlistCodec.h"

namespace qvt {
namespace {

// Builds a binary property list from raw objects (marker byte and payload), two-byte references.
std::string binaryList(const std::vector<std::string>& objects, std::uint64_t top = 0) {
    // The parts must come in this order: an 8-byte header, the objects, the table of their offsets
    // and a 32-byte trailer. Offsets count from the start of the header, so the first object lies
    // at 8.
    std::string bytes = "bplist00";
    std::vector<std::uint64_t> offsets;
    for (const auto& object : objects) {
        offsets.push_back(bytes.size());
        bytes += object;
    }
    std::uint64_t table = bytes.size();
    auto bigEndian = [&bytes](std::uint64_t value, int width) {
        for (int shift = (width - 1) * 8; shift >= 0; shift -= 8)
            bytes += static_cast<char>((value >> shift) & 0xFF);
    };
    for (auto offset : offsets) bigEndian(offset, 4);
    // Six unused bytes, two widths and three 8-byte numbers make up the 32 bytes of the trailer.
    // The widths must agree with the 4 bytes written per offset above and the 2 bytes that `ref`
    // writes.
    bytes += std::string(6, '\0');
    bytes += static_cast<char>(4);  // offset width
    bytes += static_cast<char>(2);  // reference width
    bigEndian(objects.size(), 8);
    bigEndian(top, 8);
    bigEndian(table, 8);
    return bytes;
}

// The high byte comes first: 300 becomes 0x01 0x2C.
std::string ref(std::uint16_t index) {
    return {static_cast<char>(index >> 8), static_cast<char>(index & 0xFF)};
}

// An array of `count` references (count below 15).
std::string arrayObject(const std::vector<std::uint16_t>& refs) {
    // The high half of the marker says array and the low half holds the count, so three references
    // give 0xA3. A low half of 15 would mean that the count follows separately.
    std::string object(1, static_cast<char>(0xA0 | refs.size()));
    for (auto r : refs) object += ref(r);
    return object;
}

// Wraps from the inside out. The innermost empty array is level 1, so the loop starts at 1 and a
// depth of 3 gives `[[[]]]`; a depth below 1 still gives one array.
PlistValue nested(int depth) {
    PlistValue value = PlistValue::array();
    for (int i = 1; i < depth; ++i) {
        PlistValue::Array outer;
        outer.push_back(std::move(value));
        value = PlistValue(std::move(outer));
    }
    return value;
}

std::string nestedXml(int depth) {
    std::string text = "<?xml version=\"1.0\"?><plist version=\"1.0\">";
    for (int i = 0; i < depth; ++i) text += "<array>";
    for (int i = 0; i < depth; ++i) text += "</array>";
    return text + "</plist>";
}

// Gathers the values that are easy to lose on the way: empty ones, the ends of the 64-bit range, a
// whole real next to integers, characters of two, three and four UTF-8 bytes, and signs that XML
// must escape. Dates are left to tests of their own, because the XML form keeps only whole
// seconds.
PlistValue everyKind() {
    return PlistValue::dictionary({
        {"data", PlistValue::data({0x00, 0x01, 0xFF, 'h', 'i'})},
        {"emptyData", PlistValue::data({})},
        {"dataThatLooksLikeText", PlistValue::data({'{', '"', 'a', '"', '}'})},
        {"string", "caf\xC3\xA9 \xE2\x80\xA8 \xF0\x9F\x98\x80 <&>"},
        {"emptyString", ""},
        {"zero", 0},
        {"negative", -5},
        {"min", std::numeric_limits<std::int64_t>::min()},
        {"max", std::numeric_limits<std::int64_t>::max()},
        {"wholeReal", 1.0},
        {"real", 0.1},
        {"huge", 1e300},
        {"infinity", std::numeric_limits<double>::infinity()},
        {"true", true},
        {"false", false},
        {"nested", PlistValue::array({1, PlistValue::array({}),
                                      PlistValue::dictionary({{"k", PlistValue::array({"x"})}})})},
        {"emptyDictionary", PlistValue::dictionary()},
        {"key with \xC3\xBC and spaces", "v"},
    });
}

TEST(PlistCodec, EveryKindRoundTripsThroughBothFormats) {
    for (auto format : {PlistFormat::binary, PlistFormat::xml}) {
        auto bytes = PlistCodec::encode(everyKind(), format);
        ASSERT_TRUE(bytes) << bytes.error().message;
        // The decoder is not told the format; it has to find it from the bytes.
        auto decoded = PlistCodec::decode(*bytes);
        ASSERT_TRUE(decoded) << decoded.error().message;
        EXPECT_EQ(*decoded, everyKind()) << (format == PlistFormat::xml ? "xml" : "binary");
    }
}

// Asks for the kinds directly, so a 1.0 that came back as an integer, or data that came back as
// text, is caught whatever equality makes of it.
TEST(PlistCodec, IntegersAndRealsAndDataKeepTheirKinds) {
    auto bytes = PlistCodec::encode(everyKind(), PlistFormat::binary);
    ASSERT_TRUE(bytes);
    auto decoded = PlistCodec::decode(*bytes);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->find("wholeReal")->kind(), PlistValue::Kind::real);
    EXPECT_EQ(decoded->find("zero")->kind(), PlistValue::Kind::integer);
    EXPECT_EQ(decoded->find("dataThatLooksLikeText")->kind(), PlistValue::Kind::data);
    EXPECT_EQ(decoded->find("emptyData")->kind(), PlistValue::Kind::data);
}

TEST(PlistCodec, DatesRoundTripInBinary) {
    // Whole seconds and binary fractions come back exactly; other fractions within the microsecond
    // libplist keeps (it truncates when it reads).
    struct Case {
        const char* name;
        double seconds;
        bool isExact;
    };
    // The seconds count from the start of 2001, so the Unix epoch is negative here. The last exact
    // row is the largest signed 32-bit number.
    const Case cases[] = {
        {"epoch", 0, true},
        {"quarter", 0.25, true},
        {"recent", 790'000'000.5, true},
        {"eighth", 790'000'000.125, true},
        {"beforeEpochWhole", -5, true},
        {"beforeEpochFraction", -4.75, true},
        {"unixEpoch", -978'307'200.0, true},
        {"lastSecond", 2'147'483'647.0, true},
        {"microseconds", 790'000'000.123456, false},
        {"oneMicrosecond", 12.000001, false},
        {"negativeMicroseconds", -12.000001, false},
    };
    for (const auto& c : cases) {
        auto bytes =
            PlistCodec::encode(PlistValue::array({PlistValue::Date{c.seconds}}), PlistFormat::binary);
        ASSERT_TRUE(bytes) << c.name;
        auto decoded = PlistCodec::decode(*bytes);
        ASSERT_TRUE(decoded) << c.name;
        ASSERT_EQ(decoded->asArray()->size(), 1u) << c.name;
        auto date = decoded->asArray()->front().asDate();
        ASSERT_TRUE(date) << c.name;
        // Cutting off below the microsecond can lose up to 1e-6, and the tolerance leaves a little
        // room above that for rounding.
        if (c.isExact)
            EXPECT_EQ(date->secondsSince2001, c.seconds) << c.name;
        else
            EXPECT_NEAR(date->secondsSince2001, c.seconds, 1.01e-6) << c.name;
    }
}

TEST(PlistCodec, XmlDatesKeepWholeSeconds) {
    // The second date is one hour before 2001 begins, so a negative count is covered too.
    PlistValue value = PlistValue::array({PlistValue::Date{790'000'000.0}, PlistValue::Date{-3600.0}});
    auto bytes = PlistCodec::encode(value, PlistFormat::xml);
    ASSERT_TRUE(bytes);
    EXPECT_NE(bytes->find("<date>2026-"), std::string::npos) << *bytes;
    auto decoded = PlistCodec::decode(*bytes);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, value);
}

TEST(PlistCodec, BinaryListsOfEveryOffsetAndReferenceWidthRoundTrip) {
    // Writers size offsets and references to the largest one, so a 70 KB value or 70,000 objects
    // give three-byte widths; every width a writer can choose must read back.
    auto manyObjects = [](std::int64_t count) {
        // The numbers all differ, so a writer that shares equal objects still has to write each of
        // them.
        PlistValue::Array items;
        for (std::int64_t i = 0; i < count; ++i) items.emplace_back(i);
        return PlistValue(std::move(items));
    };
    struct Case {
        const char* name;
        PlistValue value;
        unsigned offsetWidth;
        unsigned referenceWidth;
    };
    // A width grows when the largest number no longer fits: 300 bytes of data push the offset
    // table past 255, and 17,000,000 pass the three-byte limit of 16,777,215. References count
    // objects instead, so 300 integers and their array need two bytes.
    const Case cases[] = {
        {"small", PlistValue::dictionary({{"k", PlistValue::data(PlistValue::Data(10, 1))}}), 1, 1},
        {"300 B value", PlistValue::dictionary({{"k", PlistValue::data(PlistValue::Data(300, 2))}}), 2, 1},
        {"70 KB value", PlistValue::dictionary({{"k", PlistValue::data(PlistValue::Data(70'000, 3))}}), 3, 1},
        {"17 MB value", PlistValue::dictionary({{"k", PlistValue::data(PlistValue::Data(17'000'000, 4))}}), 4,
         1},
        {"300 objects", manyObjects(300), 2, 2},
        {"70,000 objects", manyObjects(70'000), 3, 3},
    };
    for (const auto& c : cases) {
        auto bytes = PlistCodec::encode(c.value, PlistFormat::binary);
        ASSERT_TRUE(bytes) << c.name;
        // The size is unsigned, so a shorter output would make the subtraction below wrap round to
        // a huge index.
        ASSERT_GE(bytes->size(), 32u);
        std::size_t trailer = bytes->size() - 32;
        // Bytes 6 and 7 of the trailer hold the offset width and the reference width.
        EXPECT_EQ(static_cast<unsigned char>((*bytes)[trailer + 6]), c.offsetWidth) << c.name;
        EXPECT_EQ(static_cast<unsigned char>((*bytes)[trailer + 7]), c.referenceWidth) << c.name;
        auto decoded = PlistCodec::decode(*bytes);
        ASSERT_TRUE(decoded) << c.name << ": " << decoded.error().message;
        // Comparing inside the check keeps a failure from printing millions of bytes.
        EXPECT_TRUE(*decoded == c.value) << c.name;
    }
}

TEST(PlistCodec, ReadsFiveByteOffsetsAndReferencesThatNoWriterHereProduces) {
    // The macro is joined to the path at compile time, so it has to be a string literal.
    auto decoded = PlistCodec::readFile(QVT_TEST_DATA "/plist/widths-five-bytes.bplist");
    ASSERT_TRUE(decoded) << decoded.error().message;
    EXPECT_EQ(*decoded, PlistValue::dictionary({{"k", "v"}, {"n", 5}}));
}

TEST(PlistCodec, RefusesWhatItCannotWriteFaithfully) {
    struct Case {
        const char* name;
        PlistValue value;
        const char* code;
    };
    // The lengths given for strings with a NUL keep the byte in the value. The UTF-8 rows are a
    // lead byte without its continuation, a surrogate (U+D800) and a slash spelled in two bytes
    // instead of one. Three billion seconds either way lies beyond the dates the encoder takes.
    const Case cases[] = {
        {"nulInString", PlistValue(std::string("a\0b", 3)), "unencodable"},
        {"invalidUtf8", PlistValue(std::string("\xC3\x28")), "unencodable"},
        {"surrogateUtf8", PlistValue(std::string("\xED\xA0\x80")), "unencodable"},
        {"overlongUtf8", PlistValue(std::string("\xC0\xAF")), "unencodable"},
        {"invalidKey", PlistValue::dictionary({{std::string("\xFF"), 1}}), "unencodable"},
        {"nulInKey", PlistValue::dictionary({{std::string("a\0b", 3), 1}}), "unencodable"},
        {"dateTooLate", PlistValue(PlistValue::Date{3e9}), "unencodable"},
        {"dateTooEarly", PlistValue(PlistValue::Date{-3e9}), "unencodable"},
        {"dateNotFinite", PlistValue(PlistValue::Date{std::nan("")}), "unencodable"},
        {"tooDeep", nested(PlistCodec::kMaxDepth + 1), "too_deep"},
    };
    for (const auto& c : cases) {
        for (auto format : {PlistFormat::binary, PlistFormat::xml}) {
            auto bytes = PlistCodec::encode(c.value, format);
            ASSERT_FALSE(bytes) << c.name;
            EXPECT_EQ(bytes.error().code, c.code) << c.name;
        }
    }
    // The limit itself is still allowed; only one level more is refused.
    EXPECT_TRUE(PlistCodec::encode(nested(PlistCodec::kMaxDepth), PlistFormat::binary));
}

TEST(PlistCodec, RefusesMalformedAndHostileInput) {
    std::string valid = *PlistCodec::encode(everyKind(), PlistFormat::binary);
    // The only object is an array whose single reference leads back to itself.
    std::string selfContaining = binaryList({arrayObject({0})});
    std::string cycle = binaryList({arrayObject({1}), arrayObject({0})});
    // Each level references the next twice: 40 objects that expand into 2^40 nodes.
    std::vector<std::string> doubling;
    // Object `i` points twice to object `i + 1`, so following every reference would never finish
    // in practice, though the input is only a few hundred bytes.
    for (std::uint16_t i = 0; i < 40; ++i)
        doubling.push_back(arrayObject({std::uint16_t(i + 1), std::uint16_t(i + 1)}));
    // Object 40 is the empty array that the last pair refers to; without it the list would be
    // refused for a reference out of range instead.
    doubling.push_back(arrayObject({}));
    std::vector<std::string> deepChain;
    // No object repeats here, so depth alone is the reason for refusal, and the code differs from
    // that of a cycle.
    for (std::uint16_t i = 0; i < 2000; ++i) deepChain.push_back(arrayObject({std::uint16_t(i + 1)}));
    deepChain.push_back(arrayObject({}));
    // The list has one object, so index 7 leads nowhere.
    std::string outOfRange = binaryList({arrayObject({7})});

    struct Case {
        const char* name;
        std::string bytes;
        const char* code;
    };
    // In the two key rows 0xD1 starts a dictionary of one pair, with the key's reference before
    // the value's. The key is the integer 5 in one row and a two-character string of `a` and NUL
    // in the other. The newer version row replaces just the 8 header bytes and leaves the rest
    // valid.
    const Case cases[] = {
        {"empty", "", "invalid_plist"},
        {"text", "hello, world", "invalid_plist"},
        {"truncatedBinary", valid.substr(0, valid.size() / 2), "invalid_plist"},
        {"truncatedXml", "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>a</key>", "invalid_plist"},
        {"newerBinaryVersion", "bplist15" + valid.substr(8), "invalid_plist"},
        {"selfContaining", selfContaining, "invalid_plist"},
        {"cycle", cycle, "invalid_plist"},
        {"exponentialSharing", binaryList(doubling), "invalid_plist"},
        {"referenceOutOfRange", outOfRange, "invalid_plist"},
        {"deepBinary", binaryList(deepChain), "too_deep"},
        {"integerKey", binaryList({std::string("\xD1") + ref(1) + ref(2), "\x10\x05", "\x51x"}),
         "invalid_plist"},
        {"asciiKeyWithNul",
         binaryList({std::string("\xD1") + ref(1) + ref(2), std::string("\x52\x61\x00", 3), "\x51x"}),
         "invalid_plist"},
        {"deepXml", nestedXml(100'000), "too_deep"},
    };
    for (const auto& c : cases) {
        auto decoded = PlistCodec::decode(c.bytes);
        ASSERT_FALSE(decoded) << c.name;
        // The code is compared as well, because an input refused for another reason would not test
        // what its row is named after.
        EXPECT_EQ(decoded.error().code, c.code) << c.name << ": " << decoded.error().message;
    }
}

TEST(PlistCodec, AcceptsNestingUpToTheLimitAndSharedObjects) {
    EXPECT_TRUE(PlistCodec::decode(nestedXml(PlistCodec::kMaxDepth)));
    EXPECT_TRUE(PlistCodec::decode(*PlistCodec::encode(nested(PlistCodec::kMaxDepth), PlistFormat::binary)));
    // Writers share equal objects; one string referenced from three places is ordinary.
    auto shared = PlistCodec::decode(binaryList({arrayObject({1, 1, 1}), "\x51x"}));
    // Object 0 lists the dictionary at 1 twice, and that dictionary uses the string at 2 as both
    // key and value. Refusing every object met a second time would break this ordinary list; only
    // an object that contains itself is an error.
    auto sharedKey =
        PlistCodec::decode(binaryList({arrayObject({1, 1}), std::string("\xD1") + ref(2) + ref(2), "\x51k"}));
    ASSERT_TRUE(sharedKey) << sharedKey.error().message;
    EXPECT_EQ(*sharedKey, PlistValue::array(
                              {PlistValue::dictionary({{"k", "k"}}), PlistValue::dictionary({{"k", "k"}})}));
    ASSERT_TRUE(shared) << shared.error().message;
    EXPECT_EQ(*shared, PlistValue::array({"x", "x", "x"}));
}

TEST(PlistCodec, IgnoresContainerNamesInsideStringsCommentsAndCdata) {
    // Real nesting is two levels here. A depth check that simply counted opening tags would also
    // count those in the comment and the CDATA section, and the self-closing containers that never
    // get an end tag.
    std::string text =
        "<?xml version=\"1.0\"?><!DOCTYPE plist><plist version=\"1.0\"><array>"
        "<!-- <array><array> --><string><![CDATA[<dict><dict>]]></string><array/><dict/>"
        "<string>&lt;array&gt;</string></array></plist>";
    auto decoded = PlistCodec::decode(text);
    ASSERT_TRUE(decoded) << decoded.error().message;
    EXPECT_EQ(*decoded,
              PlistValue::array({"<dict><dict>", PlistValue::array(), PlistValue::dictionary(), "<array>"}));
}

TEST(PlistCodec, ReadsKeyedArchiveUidsAsTheirDictionaryForm) {
    // Marker 0x80 starts a UID with a one-byte value, here 5. It has no kind of its own in the
    // decoded tree, so it becomes a dictionary with the single key `CF$UID`.
    auto decoded = PlistCodec::decode(binaryList({arrayObject({1}), std::string("\x80\x05", 2)}));
    ASSERT_TRUE(decoded) << decoded.error().message;
    EXPECT_EQ(*decoded, PlistValue::array({PlistValue::dictionary({{"CF$UID", 5}})}));
}

TEST(PlistCodec, RefusesADictionaryKeyHoldingNul) {
    // Found by fuzzing: libplist 2.2 aborts the process when asked for the text of a UTF-16 key
    // that holds a NUL.
    auto decoded = PlistCodec::readFile(QVT_TEST_DATA "/plist/utf16-key-with-nul.bplist");
    // The key must be refused before libplist is asked for its text; an abort would end the whole
    // test program, not just this test.
    ASSERT_FALSE(decoded);
    EXPECT_EQ(decoded.error().code, "invalid_plist");
}

TEST(PlistCodec, ReadFileReportsAMissingFile) {
    auto missing = PlistCodec::readFile("/nonexistent/quorvantile/Info.plist");
    ASSERT_FALSE(missing);
    // A missing file has its own code, so a caller can tell it from a file that is there but
    // malformed.
    EXPECT_EQ(missing.error().code, "not_found");
}

}  // namespace
}  // namespace qvt
