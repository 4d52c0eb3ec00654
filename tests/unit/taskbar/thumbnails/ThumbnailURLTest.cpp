// Thumbnail URLs: the text they are written as, and which texts read back as a window and a size.
#include <gtest/gtest.h>

#include <limits>

#include "taskbar/thumbnails/ThumbnailURL.h"

namespace qvt {
namespace {

// Window identifiers are signed. The minimum is worth its own check because its magnitude does not
// fit the type, so code that negated it before printing would overflow.
TEST(ThumbnailURL, IsWrittenAsSchemeHostIdAndThreeQueryItems) {
    EXPECT_EQ(thumbnailURL(4711, 480, 270, 3), "rodorovodidodezi://window/4711?w=480&h=270&v=3");
    EXPECT_EQ(thumbnailURL(-3, 1, 1, 0), "rodorovodidodezi://window/-3?w=1&h=1&v=0");
    const auto min = std::numeric_limits<std::int64_t>::min();
    EXPECT_EQ(thumbnailURL(min, 2, 2, 9), "rodorovodidodezi://window/-9223372036854775808?w=2&h=2&v=9");
}

// The version, 12 here, is written into the text but is not part of the target, so URLs differing
// only in version read back as equal.
TEST(ThumbnailURL, ReadsBackWhatItWrites) {
    for (std::int64_t id : {std::int64_t{1}, std::int64_t{-7}, std::numeric_limits<std::int64_t>::max()}) {
        auto target = parseThumbnailURL(thumbnailURL(id, 640, 400, 12));
        ASSERT_TRUE(target) << id;
        EXPECT_EQ(*target, (ThumbnailURLTarget{id, 640, 400}));
    }
}

// A URL is accepted only if its scheme and host match exactly, case included, the path holds one
// readable identifier, and both w and h are present and positive.
TEST(ThumbnailURL, ParsesOnlyWellFormedThumbnailURLs) {
    struct Case {
        const char* url;
        std::optional<ThumbnailURLTarget> expected;
    };
    // Extra slashes around the identifier, a leading plus and percent-encoded digits are all
    // accepted: %34%32 reads as 42. The range is exact, so 9223372036854775808 is refused while
    // the same digits with a minus sign are the smallest valid identifier. When w is repeated only
    // the last one counts, so w=abc after w=200 spoils the URL but before it does no harm. The
    // value of v is not examined, and unknown items such as z are ignored.
    const Case cases[] = {
        {"rodorovodidodezi://window/42?w=200&h=100&v=0", ThumbnailURLTarget{42, 200, 100}},
        {"rodorovodidodezi://window//42//?w=200&h=100", ThumbnailURLTarget{42, 200, 100}},
        {"rodorovodidodezi://window/+42?w=2&h=1", ThumbnailURLTarget{42, 2, 1}},
        {"rodorovodidodezi://window/-3?w=2&h=1", ThumbnailURLTarget{-3, 2, 1}},
        {"rodorovodidodezi://window/9223372036854775807?w=2&h=1", ThumbnailURLTarget{INT64_MAX, 2, 1}},
        {"rodorovodidodezi://window/-9223372036854775808?w=2&h=1", ThumbnailURLTarget{INT64_MIN, 2, 1}},
        {"rodorovodidodezi://window/9223372036854775808?w=2&h=1", std::nullopt},
        {"rodorovodidodezi://window/%34%32?w=%32&h=1", ThumbnailURLTarget{42, 2, 1}},
        // The last "w" wins, even when it is unreadable.
        {"rodorovodidodezi://window/42?w=200&h=100&w=abc", std::nullopt},
        {"rodorovodidodezi://window/42?w=abc&w=200&h=100", ThumbnailURLTarget{42, 200, 100}},
        {"rodorovodidodezi://window/42?w=200&h=100&w", std::nullopt},
        {"rodorovodidodezi://window/42?w=200&h=100&v=x&z=1", ThumbnailURLTarget{42, 200, 100}},
        {"rodorovodidodezi://window/42?w=0&h=100", std::nullopt},
        {"rodorovodidodezi://window/42?w=10&h=-5", std::nullopt},
        {"rodorovodidodezi://window/42?w=+10&h=5", ThumbnailURLTarget{42, 10, 5}},
        {"rodorovodidodezi://window/42?w=99999999999999999999&h=5", std::nullopt},
        {"rodorovodidodezi://window/42?h=5", std::nullopt},
        {"rodorovodidodezi://window/42", std::nullopt},
        {"rodorovodidodezi://window/42?", std::nullopt},
        {"rodorovodidodezi://window/4a2?w=1&h=1", std::nullopt},
        {"rodorovodidodezi://window/?w=1&h=1", std::nullopt},
        {"rodorovodidodezi://window/-?w=1&h=1", std::nullopt},
        {"rodorovodidodezi://window/4 2?w=1&h=1", std::nullopt},
        {"rodorovodidodezi://windows/42?w=1&h=1", std::nullopt},
        {"rodorovodidodezi://Window/42?w=1&h=1", std::nullopt},
        {"rodorovodidodezi:/window/42?w=1&h=1", std::nullopt},
        {"RODOROVODIDODEZI://window/42?w=1&h=1", std::nullopt},
        {"quorvantilethumb://window/42?w=200&h=100&v=0", std::nullopt},
        {"quorvantile://webui/42?w=1&h=1", std::nullopt},
        {"", std::nullopt},
    };
    // The URL is printed with a failure because the rows have no names of their own.
    for (const Case& c : cases) EXPECT_EQ(parseThumbnailURL(c.url), c.expected) << c.url;
}

}  // namespace
}  // namespace qvt
