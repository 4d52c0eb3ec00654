/*
 * Checks how a version is picked out of the text of an update feed and how two versions are
 * ordered. The feed is a plain string, so each row feeds a small fragment straight to the reader
 * and no download is involved. Text that holds no acceptable version gives an empty optional.
 */
#include "platform/AppcastFeed.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace qvt {
namespace {

struct VersionCase {
    const char* name;
    std::string body;
    std::optional<std::string> expected;
};

TEST(AppcastFeed, ReadsTheNewestVersionAndRejectsWhatCannotBeOne) {
    const std::string huge(60 * 1024, '9');
    // Order in the text does not decide alone: the short version wins over a plain one written
    // before it, and an empty value is passed over for a later good one.
    const VersionCase cases[] = {
        {"element", "<sparkle:shortVersionString> 2.0.1 </sparkle:shortVersionString>", "2.0.1"},
        {"attribute", R"(<enclosure sparkle:version = "311"/>)", "311"},
        {"short version first", R"(<e sparkle:version="9" sparkle:shortVersionString="1.2"/>)", "1.2"},
        {"later well-formed one", R"(sparkle:version="" <sparkle:version>4</sparkle:version>)", "4"},
        {"no version", "<rss></rss>", std::nullopt},
        {"unclosed attribute", R"(<e sparkle:version="1.0)", std::nullopt},
        {"huge attribute", "<e sparkle:version=\"" + huge + "\"/>", std::nullopt},
        {"huge element", "<sparkle:version>" + huge + "</sparkle:version>", std::nullopt},
        {"longest allowed", "<sparkle:version>" + std::string(AppcastFeed::kMaxVersionLength, '1') + "<",
         std::string(AppcastFeed::kMaxVersionLength, '1')},
    };
    for (const auto& c : cases) EXPECT_EQ(AppcastFeed::latestVersion(c.body), c.expected) << c.name;
}

TEST(AppcastFeed, ManyUnclosedValuesAreReadInOnePass) {
    std::string body;
    // The next quote after each value belongs to the following repetition, so no piece is a
    // version. The body is about 11.7 MB (100,000 times 117 bytes), where rescanning the rest from
    // each start would take quadratic time.
    for (int i = 0; i < 100000; ++i) body += "sparkle:version=\"" + std::string(100, '1');
    EXPECT_EQ(AppcastFeed::latestVersion(body), std::nullopt);
}

TEST(AppcastFeed, ComparesVersionsPartByPartWithoutOverflow) {
    struct Case {
        const char* a;
        const char* b;
        int expected;
    };
    const Case cases[] = {
        {"1.9", "1.10", -1},
        {"1.0", "1.0.0", 0},
        {"2", "1.99", 1},
        {"99999999999999999999999999", "9223372036854775807", 0},
        {"99999999999999999999999999", "1.0", 1},
        {"1.0beta", "1.0", 0},
    };
    for (const auto& c : cases) {
        const int order = AppcastFeed::compareVersions(c.a, c.b);
        // Only the sign of the order counts, so it is reduced to -1, 0 or 1. The 26-digit part
        // ties with the largest 64-bit integer.
        EXPECT_EQ((order > 0) - (order < 0), c.expected) << c.a << " vs " << c.b;
    }
}

}  // namespace
}  // namespace qvt
