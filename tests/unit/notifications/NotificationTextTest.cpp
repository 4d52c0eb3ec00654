/*
 * Pins the text rules that notifications are matched and identified by. Normalised text feeds the
 * content key, ids are parsed back into the bytes or numbers they were made from, and the texts of
 * a banner are sorted into application, title, body and time before they are hashed into an id.
 * The tests call static functions on fixed inputs, so they need no simulated machine and can run
 * in any order.
 */
#include <gtest/gtest.h>

#include "notifications/NotificationCenterAXProvider.h"
#include "notifications/NotificationDatabase.h"
#include "notifications/NotificationText.h"

namespace qvt {
namespace {

// Runs of white space, including the wide space U+2003, shrink to one space, and text with nothing
// left becomes "_", so a part of a key is not empty. The control character 0x1f is not white
// space: the blank after it is trimmed, but it stays.
TEST(NotificationText, NormalisingTrimsLowersAndCollapsesWhiteSpace) {
    struct Case {
        const char* input;
        const char* expected;
    };
    const Case cases[] = {
        {"  Hello   World\n", "hello world"},
        {"A\t\u2003B", "a b"},
        {"", "_"},
        {" \n\t ", "_"},
        {"STRASSE", "strasse"},
        {"ÄÖÜ", "äöü"},
        {"x", "x"},
        // Plain ASCII and text with one accented letter follow the same rules.
        {"\v\fMiXeD\r\n\t  CASE\x1f ", "mixed case\x1f"},
        {"\v\fMiXeD\r\n\t  CASÉ\x1f ", "mixed casé\x1f"},
    };
    for (const auto& c : cases) EXPECT_EQ(NotificationText::normalise(c.input), c.expected) << c.input;
}

TEST(NotificationText, TheContentKeyJoinsApplicationTitleAndBodyAndStopsAt512Clusters) {
    NotificationItem item{.id = "x",
                          .bundleIdentifier = "Com.Apple.Mail",
                          .appName = "Mail",
                          .title = " Hi  There ",
                          .body = ""};
    EXPECT_EQ(NotificationText::contentKey(item), "com.apple.mail|hi there|_");
    // Without a bundle identifier the key falls back on the application name, lowered in the same
    // way.
    item.bundleIdentifier.reset();
    EXPECT_EQ(NotificationText::contentKey(item), "mail|hi there|_");
    // "e" with a combining acute accent is one cluster of two code points.
    std::string accented;
    for (int i = 0; i < 600; ++i) accented += "e\u0301";
    item.title = accented;
    auto key = NotificationText::contentKey(item);
    // The limit covers the joined key, not the title alone: "mail|" takes 5 clusters, which leaves
    // 507 of the 600 accented ones, and the body part is cut off. The cut falls between clusters,
    // so the last accent stays with its letter.
    EXPECT_EQ(NotificationText::clusterCount(key), 512u);
    EXPECT_TRUE(key.ends_with("e\u0301"));
    EXPECT_EQ(NotificationText::contentKey(item), key);
}

TEST(NotificationText, IdsParseBackIntoUuidBytesOrRecordNumbers) {
    EXPECT_EQ(NotificationText::parseHex("0a1B"), (std::vector<std::uint8_t>{0x0a, 0x1b}));
    EXPECT_EQ(NotificationText::parseHex(" 1234\n"), (std::vector<std::uint8_t>{0x12, 0x34}));
    // Refused are empty text, an odd number of digits, and letters outside the hex range, which
    // keeps prefixed ids from being taken for uuid bytes.
    for (const char* notHex : {"", "abc", "zz", "ax_123", "rec_12"})
        EXPECT_FALSE(NotificationText::parseHex(notHex));
    struct Case {
        const char* id;
        std::optional<std::int64_t> expected;
    };
    // The "rec_" prefix is optional, but the rest has to be a number to its last character. The
    // two ends of the 64-bit range are accepted, and one past the top is refused, not wrapped.
    const Case cases[] = {{"rec_12", 12},
                          {"12", 12},
                          {"+7", 7},
                          {"-3", -3},
                          {"rec_", std::nullopt},
                          {"", std::nullopt},
                          {"1x", std::nullopt},
                          {"9223372036854775807", INT64_MAX},
                          {"-9223372036854775808", INT64_MIN},
                          {"9223372036854775808", std::nullopt},
                          {"ax_0a", std::nullopt}};
    for (const auto& c : cases) EXPECT_EQ(NotificationText::parseRecordNumber(c.id), c.expected) << c.id;
    // The longer form carries a tag between prefix and number. An empty tag or a number that
    // doesn't parse refuses the whole id.
    auto tagged = NotificationDatabase::parseRecordId("rec_403eda8b_12");
    ASSERT_TRUE(tagged);
    EXPECT_EQ(tagged->tag, "403eda8b");
    EXPECT_EQ(tagged->number, 12);
    EXPECT_FALSE(NotificationDatabase::parseRecordId("rec__12"));
    EXPECT_FALSE(NotificationDatabase::parseRecordId("rec_abc_x"));
}

TEST(NotificationText, TimeLabelsFollowTheirPatterns) {
    struct Case {
        const char* text;
        bool isLabel;
    };
    // The whole text has to match, apart from blanks around it. Clock times take one or two digits
    // before the colon. Unit words ignore case, as in "3 HOURS", but the short "m" doesn't, so
    // "5M" is no label.
    const Case cases[] = {{"12:45", true},       {"9:05", true},  {"123:45", false},   {"5m", true},
                          {"5 m", true},         {"5M", false},   {"5 min ago", true}, {"5minutes", true},
                          {"3 HOURS", true},     {"Now", true},   {" today ", true},   {"Yesterday", true},
                          {"5 minutesx", false}, {"Mail", false}, {"", false},         {"now!", false}};
    for (const auto& c : cases) EXPECT_EQ(NotificationText::isTimeLabel(c.text), c.isLabel) << c.text;
}

// The expected ids are fixed values, so a change to the order of the fields or to the hashing
// shows up here. Adding the bundle identifier changes the id. Changing the time label from "12:45"
// to "1m" does not, so a banner keeps its id while its label ages.
TEST(NotificationText, BannerIdsHashTheirFieldsButNotTheirTime) {
    NotificationCenterAXProvider::BannerTexts texts{"Mail", "Alice", "Lunch?", "12:45"};
    EXPECT_EQ(NotificationCenterAXProvider::accessibilityItemId(std::nullopt, texts, ""),
              "ax_8c1b18fe2af05c1cd653");
    EXPECT_EQ(NotificationCenterAXProvider::accessibilityItemId("com.apple.mail", texts, ""),
              "ax_7b4a3277e81248474903");
    texts.timeLabel = "1m";
    EXPECT_EQ(NotificationCenterAXProvider::accessibilityItemId(std::nullopt, texts, ""),
              "ax_8c1b18fe2af05c1cd653");
    // Ten bytes of the hash give twenty hex digits. The literal is split where "A" or "1" follows
    // the separator, since a hex escape would swallow them.
    EXPECT_EQ(NotificationText::sha256Prefix("mail\x1fMail\x1f"
                                             "Alice\x1fLunch?\x1f"
                                             "12:45",
                                             10),
              "902d7ef0fd1618ac68f8");
}

TEST(NotificationText, BannerTextsSplitIntoApplicationTitleBodyAndTime) {
    using P = NotificationCenterAXProvider;
    // The time label is taken out wherever it stands; what remains is read in order as
    // application, title and body.
    auto mail = P::splitTexts({"Mail", "12:45", "Alice", "Lunch?"});
    ASSERT_TRUE(mail);
    EXPECT_EQ(mail->appName, "Mail");
    EXPECT_EQ(mail->title, "Alice");
    EXPECT_EQ(mail->body, "Lunch?");
    EXPECT_EQ(mail->timeLabel, "12:45");
    auto onlyApp = P::splitTexts({"Mail", "now"});
    // With no other text left, the application name doubles as the title.
    EXPECT_EQ(onlyApp->title, "Mail");
    EXPECT_EQ(onlyApp->body, "");
    // The second "Alice" equals the title once blanks are trimmed, so it is dropped from the body;
    // the remaining texts are joined by line breaks.
    auto longBody = P::splitTexts({"Mail", " Alice ", "Alice", "one", "two"});
    EXPECT_EQ(longBody->body, "one\ntwo");
    // When all texts look like times, they are treated as ordinary texts, so the banner is not
    // lost.
    auto onlyTimes = P::splitTexts({"now", "5m"});
    EXPECT_EQ(onlyTimes->appName, "now");
    EXPECT_EQ(onlyTimes->body, "5m");
    EXPECT_FALSE(P::splitTexts({" ", ""}));
}

}  // namespace
}  // namespace qvt
