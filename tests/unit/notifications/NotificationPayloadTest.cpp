/*
 * Checks how the stored bytes of a notification become its title, body, application and date. Test
 * payloads come from the simulator's writer, either as plain requests or as keyed archives whose
 * objects refer to one another by index. They go through decode, which reads the whole list, or
 * through read, which gathers just the kept fields and falls back on the whole decode. Several
 * tests set the two paths side by side, or check what reaches the shared log when the bytes are
 * damaged. The last test covers the choice between a record's own date and the payload's.
 */
#include <gtest/gtest.h>

#include "notifications/BinaryNotificationPayload.h"
#include "notifications/NotificationPayload.h"
#include "platform/plist/CodecPropertyLists.h"
#include "platform/sim/NotificationDatabaseWriter.h"
#include "platform/sim/SimLog.h"

namespace qvt {
namespace {

using sim::NotificationDatabaseWriter;
using sim::PayloadForm;

// One row of a table test: name labels a failure, since the bytes themselves are not readable in
// the output.
struct PayloadCase {
    const char* name;
    std::string bytes;
    PayloadText expected;
};

class NotificationPayloadTest : public ::testing::Test {
protected:
    std::optional<PlistValue::Dictionary> decode(std::string_view bytes) {
        return NotificationPayload::decode(lists, bytes, logger);
    }
    // A refused payload and a readable one without texts both come out as an empty PayloadText.
    // Tests that must tell the two apart call decode directly.
    PayloadText textOf(std::string_view bytes) {
        auto payload = decode(bytes);
        return payload ? NotificationPayload::payloadText(*payload) : PayloadText{};
    }

    CodecPropertyLists lists;
    sim::SimLog log;
    // Has to stay below log: members are initialised in declaration order, and this one is built
    // from it.
    Logger logger{log, "NotificationStore"};
};

// A reference in its dictionary form: a single CF$UID key holding an index into the archive's
// $objects.
PlistValue uid(std::int64_t n) {
    return PlistValue::dictionary({{"CF$UID", PlistValue(n)}});
}

// Builds a keyed archive by hand, for shapes the writer's ready-made payloads don't offer. Indexes
// count from 0 and the callers put "$null" first, so uid(1) names the first real object.
std::string archive(PlistValue::Array objects, PlistValue top) {
    return NotificationDatabaseWriter::encode(
        PlistValue::dictionary({{"$top", std::move(top)}, {"$objects", PlistValue(std::move(objects))}}),
        true, true);
}

// The later rows pin the fallbacks. A subtitle stands in for a missing title, giving {"Sub",
// "Body"}, and a lone text fills both places, so only a body gives {"Body", "Body"}. In the
// archive without a title, root leads to object 1, whose alertBody leads to object 2, "Only body".
// An archive whose root is "$null" has no text at all.
TEST_F(NotificationPayloadTest, BothFormsGiveTheirTitleAndBody) {
    const PayloadCase cases[] = {
        {"request",
         NotificationDatabaseWriter::payload(PayloadForm::request, "com.x", "Alice", "Lunch?"),
         {"Alice", "Lunch?"}},
        {"binary archive",
         NotificationDatabaseWriter::keyedArchivePayload("Hello", "World", PayloadForm::keyedArchive),
         {"Hello", "World"}},
        {"xml archive",
         NotificationDatabaseWriter::keyedArchivePayload("Hello", "World", PayloadForm::keyedArchiveXML),
         {"Hello", "World"}},
        {"request with only subtitle and body",
         NotificationDatabaseWriter::requestPayload({.subtitle = "Sub", .body = "Body"}),
         {"Sub", "Body"}},
        {"request with only body",
         NotificationDatabaseWriter::requestPayload({.body = "Body"}),
         {"Body", "Body"}},
        {"request with only subtitle",
         NotificationDatabaseWriter::requestPayload({.subtitle = "Sub"}),
         {"Sub", "Sub"}},
        {"archive without title",
         archive({"$null", PlistValue::dictionary({{"alertBody", uid(2)}}), "Only body"},
                 PlistValue::dictionary({{"root", uid(1)}})),
         {"Only body", "Only body"}},
        {"archive without texts", archive({"$null"}, PlistValue::dictionary({{"root", uid(0)}})), {}},
    };
    for (const auto& c : cases) EXPECT_EQ(textOf(c.bytes), c.expected) << c.name;
}

TEST_F(NotificationPayloadTest, TheBinaryFormsAreReadByteExactFromTheirFixtures) {
    // The binary archive carries real UID objects (marker 0x80 + size), the XML one dictionaries.
    auto binary =
        NotificationDatabaseWriter::keyedArchivePayload("Hello", "World", PayloadForm::keyedArchive);
    ASSERT_TRUE(binary.starts_with("bplist00"));
    // 0x80 is the marker of a UID object whose index fits in one byte.
    EXPECT_NE(binary.find('\x80'), std::string::npos);
    auto xml =
        NotificationDatabaseWriter::keyedArchivePayload("Hello", "World", PayloadForm::keyedArchiveXML);
    EXPECT_NE(xml.find("<key>CF$UID</key>"), std::string::npos);
    // The writer's field names differ from the stored keys: the texts are nested under "req" with
    // short keys such as "subt", while "app" and "date" sit at the top level.
    auto request = decode(NotificationDatabaseWriter::requestPayload({.app = "com.apple.mail",
                                                                      .date = 7.3e8,
                                                                      .title = "Alice",
                                                                      .subtitle = "Lunch",
                                                                      .body = "Free at 1?"}));
    // Stops the test here if the decode failed, because the lines below dereference the result.
    ASSERT_TRUE(request);
    EXPECT_EQ(*request->at("app").asString(), "com.apple.mail");
    EXPECT_EQ(request->at("date").asNumber(), 7.3e8);
    EXPECT_EQ(*request->at("req").find("subt")->asString(), "Lunch");
}

TEST_F(NotificationPayloadTest, ArchiveReferencesThatCycleOrPointOutsideEndInNull) {
    // Object 1's "title" points back at object 1 and its "body" beyond the object list; the
    // "alertTitle" of object 2 is the only text left.
    auto bytes =
        archive({"$null", PlistValue::dictionary({{"title", uid(1)}, {"body", uid(99)}, {"more", uid(2)}}),
                 PlistValue::dictionary({{"alertTitle", uid(3)}}), "Found"},
                PlistValue::dictionary({{"root", uid(1)}}));
    // The body stays empty here: a title found in an archive is not copied into it, although a
    // lone body does fill the title.
    EXPECT_EQ(textOf(bytes), (PayloadText{"Found", std::nullopt}));
    // An index below zero is treated like one past the end and yields no text.
    auto negative = archive({"$null", PlistValue::dictionary({{"title", uid(-1)}})},
                            PlistValue::dictionary({{"root", uid(1)}}));
    EXPECT_EQ(textOf(negative), PayloadText{});
}

TEST_F(NotificationPayloadTest, AnArchiveThatExpandsWithoutBoundIsRefused) {
    // Each object holds two references to the next: resolving the tree would make 2^60 values.
    PlistValue::Array objects{"$null"};
    // Objects 1 to 60 are pairs, so object 1 points twice at 2, object 2 twice at 3, and object 60
    // twice at 61, the dictionary added after the loop. The file stays small while the expanded
    // tree doubles at each level.
    for (int i = 1; i <= 60; ++i) objects.push_back(PlistValue::array({uid(i + 1), uid(i + 1)}));
    objects.push_back(PlistValue::dictionary({{"title", "deep"}}));
    auto bytes = archive(std::move(objects), PlistValue::dictionary({{"root", uid(1)}}));
    // Decoding the list itself succeeds, since the references are still unexpanded at that point;
    // it is the resolving step that gives up.
    EXPECT_FALSE(NotificationPayload::resolveKeyedArchive(*decode(bytes)));
    // The title in object 61 is not picked up either: giving up on the archive discards it whole,
    // without returning a partial result.
    EXPECT_EQ(textOf(bytes), PayloadText{});
}

TEST_F(NotificationPayloadTest, DamagedPayloadsGiveNoTextAndOnlyNonListsAreLogged) {
    auto good = NotificationDatabaseWriter::requestPayload({.title = "Alice"});
    // A binary property list ends in a 32-byte trailer that tells where its objects are, so losing
    // the last five bytes is enough to make it unreadable.
    std::string truncated = good.substr(0, good.size() - 5);
    std::string flipped = good;
    // In a binary list the tenth byte from the end belongs to the trailer's root object number.
    // Setting it to 0xff makes that number at least 65280, far beyond the few objects here.
    flipped[flipped.size() - 10] = '\xff';
    const std::string damaged[] = {"", "garbage", "bplist00", truncated, flipped, std::string(40, '\0')};
    // The size labels a failure, as some of these inputs can't be printed.
    for (const auto& bytes : damaged) EXPECT_FALSE(decode(bytes)) << bytes.size();
    // The inputs above may have logged, so the log is emptied before entries are counted.
    log.clear();
    // A sound list with an array at its root. It is refused because a payload has to be a
    // dictionary, but nothing is logged, since the bytes did parse.
    auto arrayRoot = NotificationDatabaseWriter::encode(PlistValue::array({"a"}), true, false);
    EXPECT_FALSE(decode(arrayRoot));
    EXPECT_TRUE(log.entries().empty());
    EXPECT_FALSE(decode("not a plist"));
    // Exactly one entry, and an assertion, because the next line indexes into the log.
    ASSERT_EQ(log.entries().size(), 1u);
    EXPECT_TRUE(log.entries()[0].message.starts_with("Notification payload decode failed: "));
}

// Uses the whole decode as the reference for the quicker read. The rows favour inputs where two
// readers could drift apart: values of the wrong type, such as an integer under "titl" beside a
// text under "title", a date that is text, UTF-16 strings, two entries under $top, cycles, and an
// archive too large to expand. A new rule for choosing a field has to go into both readers, or a
// row here fails.
TEST_F(NotificationPayloadTest, ReadingJustTheKeptFieldsAgreesWithTheWholeDecode) {
    PlistValue::Array deep{"$null"};
    for (int i = 1; i <= 60; ++i) deep.push_back(PlistValue::array({uid(i + 1), uid(i + 1)}));
    deep.push_back(PlistValue::dictionary({{"title", "deep"}}));
    const std::pair<const char*, std::string> cases[] = {
        {"request",
         NotificationDatabaseWriter::requestPayload(
             {.app = "com.apple.mail", .date = 7.3e8, .title = "Alice", .subtitle = "Lunch", .body = "1?"})},
        {"request with only subtitle", NotificationDatabaseWriter::requestPayload({.subtitle = "Sub"})},
        {"request in UTF-16",
         NotificationDatabaseWriter::requestPayload({.title = "Grüße 😀", .body = "中文"})},
        {"empty app, integer date",
         NotificationDatabaseWriter::encode(
             PlistValue::dictionary(
                 {{"app", ""},
                  {"date", std::int64_t{1'700'000'000'000}},
                  {"req", PlistValue::dictionary({{"titl", std::int64_t{5}}, {"title", "T"}})}}),
             true, false)},
        {"request that is no dictionary",
         NotificationDatabaseWriter::encode(PlistValue::dictionary({{"req", "x"}, {"date", "today"}}), true,
                                            false)},
        {"binary archive",
         NotificationDatabaseWriter::keyedArchivePayload("Hello", "World", PayloadForm::keyedArchive)},
        {"xml archive",
         NotificationDatabaseWriter::keyedArchivePayload("Hello", "World", PayloadForm::keyedArchiveXML)},
        {"archive of dictionary references",
         archive({"$null", PlistValue::dictionary({{"alertBody", uid(2)}, {"body", ""}}), "Only body"},
                 PlistValue::dictionary({{"root", uid(1)}}))},
        {"cyclic archive",
         archive({"$null", PlistValue::dictionary({{"title", uid(1)}, {"body", uid(99)}, {"more", uid(2)}}),
                  PlistValue::dictionary({{"alertTitle", uid(3)}, {"message", uid(3)}}), "Found"},
                 PlistValue::dictionary({{"root", uid(1)}, {"again", uid(2)}}))},
        {"archive past the bound", archive(deep, PlistValue::dictionary({{"root", uid(1)}}))},
        {"archive without objects",
         NotificationDatabaseWriter::encode(PlistValue::dictionary({{"$top", PlistValue::dictionary()}}),
                                            true, true)},
    };
    for (const auto& [name, bytes] : cases) {
        auto whole = decode(bytes);
        // The comparison means something only if the reference decode worked, so a failure ends
        // the test.
        ASSERT_TRUE(whole) << name;
        auto read = NotificationPayload::read(lists, bytes, logger);
        ASSERT_TRUE(read) << name;
        EXPECT_EQ(*read, NotificationPayload::fieldsOf(*whole)) << name;
        // read would also succeed by falling back on the whole decode. Calling the binary reader
        // directly shows that it copes with the row by itself; the XML archive is left out because
        // that reader handles only binary lists.
        if (bytes.starts_with("bplist00")) {
            EXPECT_TRUE(BinaryNotificationPayload::read(bytes)) << name;
        }
    }
    // Relies on the full request staying the first row. The subtitle "Lunch" is absent from the
    // result because a title exists, and the date is kept as the raw value, not yet turned into a
    // timestamp.
    auto mail = NotificationPayload::read(lists, cases[0].second, logger);
    EXPECT_EQ(*mail, (PayloadFields{{"Alice", "1?"}, "com.apple.mail", PlistValue(7.3e8)}));
}

TEST_F(NotificationPayloadTest, ABinaryPayloadIsReadPastDamageInWhatItDoesNotKeep) {
    // The "zz" entry is there only to be damaged: it is not among the fields that read keeps.
    auto intact = NotificationDatabaseWriter::encode(
        PlistValue::dictionary(
            {{"req", PlistValue::dictionary({{"titl", "Alice"}, {"body", "Hi"}})}, {"zz", "unread text"}}),
        true, false);
    // Takes a string object as stored, marker byte first, and overwrites its first two bytes in a
    // copy, so intact can be damaged again in another place. 0x5f announces a string whose length
    // follows, and 0x13 says that length is an eight-byte integer; the text behind it is then
    // taken for a huge number.
    auto damage = [&intact](std::string_view object) {
        std::string bytes = intact;
        auto at = bytes.find(object);
        EXPECT_NE(at, std::string::npos) << object;
        // A long string whose eight-byte length runs far past the end.
        bytes[at] = '\x5f';
        bytes[at + 1] = '\x13';
        return bytes;
    };
    // The whole decode refuses a list with any damaged object; the kept fields do not need it.
    auto unread = damage("\x5bunread text");
    EXPECT_FALSE(decode(unread));
    EXPECT_EQ(NotificationPayload::read(lists, unread, logger),
              (PayloadFields{{"Alice", "Hi"}, std::nullopt, std::nullopt}));
    // Damage in a kept field makes the read give way to the whole decode, which refuses and logs.
    log.clear();
    // The marker 0x55 means five ASCII characters. It is written as a separate literal because "A"
    // is a hex digit and would otherwise be taken into the escape.
    EXPECT_FALSE(NotificationPayload::read(lists,
                                           damage("\x55"
                                                  "Alice"),
                                           logger));
    ASSERT_EQ(log.entries().size(), 1u);
    EXPECT_TRUE(log.entries()[0].message.starts_with("Notification payload decode failed: "));

    auto good = NotificationDatabaseWriter::requestPayload({.title = "Alice"});
    const std::string damaged[] = {"", "garbage", "bplist00", good.substr(0, good.size() - 5),
                                   std::string(40, '\0')};
    // Here the frame of the list is broken or missing, not just one object, so neither reader can
    // find the fields.
    for (const auto& bytes : damaged)
        EXPECT_FALSE(NotificationPayload::read(lists, bytes, logger)) << bytes.size();
}

// A record date above zero wins and gets the 2001 offset whatever its size, so 1.1e9 is not
// mistaken for Unix seconds. At zero or below the payload date is used and its size gives the
// unit: 1.7e18 is divided by 1e9, 1.7e15 by 1e6 and 1.7e12 by 1e3, 1.7e9 stands as it is, and
// 7.3e8 counts from 2001. Booleans and texts are no dates, even when the text is all digits.
TEST(NotificationTimestamp, RecordDatesAreSeconds2001AndPayloadDatesAreReadByMagnitude) {
    const double mac2001 = NotificationPayload::kSecondsFrom1970To2001;
    struct Case {
        const char* name;
        double recordSeconds;
        std::optional<PlistValue> payloadDate;
        std::optional<double> expected;
    };
    const Case cases[] = {
        {"record date today", 7.3e8, std::nullopt, mac2001 + 7.3e8},
        {"record date after 2032", 1.1e9, std::nullopt, mac2001 + 1.1e9},
        {"record wins over payload", 7.3e8, PlistValue(1.7e9), mac2001 + 7.3e8},
        {"payload unix seconds", 0, PlistValue(1.7e9), 1.7e9},
        {"payload nanoseconds", 0, PlistValue(1.7e18), 1.7e9},
        {"payload microseconds", 0, PlistValue(1.7e15), 1.7e9},
        {"payload milliseconds", 0, PlistValue(1.7e12), 1.7e9},
        {"payload mac seconds", 0, PlistValue(7.3e8), mac2001 + 7.3e8},
        {"payload integer", 0, PlistValue(std::int64_t{1'700'000'000}), 1.7e9},
        {"payload boolean is no date", 0, PlistValue(true), std::nullopt},
        {"payload text is no date", 0, PlistValue("1700000000"), std::nullopt},
        {"negative record, no payload", -5, std::nullopt, std::nullopt},
        {"nothing", 0, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        // Null stands for a payload without a date; the pointer refers into the row, which
        // outlives the call.
        const PlistValue* date = c.payloadDate ? &*c.payloadDate : nullptr;
        EXPECT_EQ(NotificationPayload::recordTimestamp(c.recordSeconds, date), c.expected) << c.name;
    }
}

}  // namespace
}  // namespace qvt
