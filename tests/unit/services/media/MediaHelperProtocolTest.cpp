/*
 * Checks the line protocol spoken with the media helper: building requests, reading replies and
 * cutting a byte stream into lines. Both directions carry one JSON object per line, and the id
 * ties a reply to its request. The line buffer holds incomplete input until its line feed arrives,
 * and complete lines are what the reply parser expects. Damaged input is dropped without an error,
 * since other output may appear between the replies.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "services/media/MediaHelperLineBuffer.h"
#include "services/media/MediaHelperProtocol.h"

namespace qvt {
namespace {

struct ParseCase {
    const char* name;
    const char* line;
    // Empty when the line must be dropped as a whole.
    std::optional<MediaHelperReply> expected;
};

void PrintTo(const ParseCase& c, std::ostream* os) {
    *os << c.name;
}

// The rate is 1.0 here but 1 in the JSON text of the first case, so the two have to compare as
// equal numbers.
JSONValue::Object song() {
    return {{"title", "Song"}, {"playbackRate", 1.0}};
}

class ResponseLines : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ResponseLines, AreReadAsTheHelperMeantThemOrDropped) {
    const auto& c = GetParam();
    auto reply = parseResponseLine(c.line);
    // Both sides must agree on whether there is a reply before either is dereferenced.
    ASSERT_EQ(reply.has_value(), c.expected.has_value());
    if (!reply) return;
    EXPECT_EQ(reply->id, c.expected->id);
    EXPECT_EQ(reply->response, c.expected->response);
    // Compared separately, because the equality of responses ignores the error.
    EXPECT_EQ(reply->response.error, c.expected->response.error);
}

// A bad field costs different amounts. Without a text id the reply cannot be matched to a request,
// so the line is lost. An unusable pid, such as 4.5 or 1e12, is left out while the rest stays. An
// "ok" that is not a bool counts as false, which also discards the info.
INSTANTIATE_TEST_SUITE_P(
    Cases, ResponseLines,
    ::testing::Values(
        ParseCase{"now playing", R"({"id":"a","ok":true,"info":{"title":"Song","playbackRate":1},"pid":42})",
                  MediaHelperReply{"a", {true, song(), 42, std::nullopt}}},
        ParseCase{"nothing playing", R"({"id":"a","ok":true,"info":null,"pid":null})",
                  MediaHelperReply{"a", {true, std::nullopt, std::nullopt, std::nullopt}}},
        ParseCase{"error", R"({"id":"a","ok":false,"error":"missing_command"})",
                  MediaHelperReply{"a", {false, std::nullopt, std::nullopt, "missing_command"}}},
        ParseCase{"info only counts when ok", R"({"id":"a","ok":false,"info":{"title":"Song"}})",
                  MediaHelperReply{"a", {false, std::nullopt, std::nullopt, std::nullopt}}},
        ParseCase{"ok that is not a bool is false", R"({"id":"a","ok":"yes","info":{"title":"x"}})",
                  MediaHelperReply{"a", {false, std::nullopt, std::nullopt, std::nullopt}}},
        ParseCase{"pid out of range is left out", R"({"id":"a","ok":true,"pid":1e12})",
                  MediaHelperReply{"a", {true, std::nullopt, std::nullopt, std::nullopt}}},
        ParseCase{"fractional pid is left out", R"({"id":"a","ok":true,"pid":4.5})",
                  MediaHelperReply{"a", {true, std::nullopt, std::nullopt, std::nullopt}}},
        ParseCase{"empty line", "", std::nullopt},
        ParseCase{"not JSON", "Swift compiler warning", std::nullopt},
        ParseCase{"not an object", "[1,2]", std::nullopt},
        ParseCase{"id not a text", R"({"id":7,"ok":true})", std::nullopt},
        ParseCase{"no id", R"({"ok":true})", std::nullopt}),
    [](const auto& info) {
        // Test names may hold just letters, digits and underscores, so "pid out of range" becomes
        // "pid_out_of_range".
        std::string name = info.param.name;
        for (auto& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });

TEST(MediaHelperRequest, FurtherFieldsGoInFirstAndIdAndTypeWin) {
    // The extra fields include their own id and type on purpose. They must not replace the real
    // ones, or the reply could not be matched.
    auto line =
        encodeMediaHelperRequest("ID-1", "command", {{"command", 3}, {"id", "forged"}, {"type", "x"}});
    ASSERT_TRUE(line);
    ASSERT_EQ(line->back(), '\n');
    // The line feed ends a message, so a second one would split the request in two.
    EXPECT_EQ(std::count(line->begin(), line->end(), '\n'), 1);
    auto object = JSONValue::decodeObject(std::string_view(*line).substr(0, line->size() - 1));
    ASSERT_TRUE(object);
    EXPECT_EQ(*object, (JSONValue::Object{{"id", "ID-1"}, {"type", "command"}, {"command", 3}}));
}

TEST(MediaHelperRequest, ANumberJSONCannotHoldIsNotSent) {
    // JSON has no NaN, so the request is refused with an error code before anything is sent.
    auto line = encodeMediaHelperRequest("ID-1", "command", {{"command", std::nan("")}});
    ASSERT_FALSE(line);
    EXPECT_EQ(line.error().code, "invalid_json");
}

TEST(MediaHelperResponse, EqualityLooksAtTheTrackAndRateButNotTheError) {
    MediaRemoteSwiftNowPlayingResponse a{true, song(), 7, "x"};
    // A copy with its own info, so the changes to b below leave a as it was.
    auto b = a;
    b.error = "y";
    (*b.info)["duration"] = 12.0;
    EXPECT_EQ(a, b) << "error and other info keys do not count";
    (*b.info)["playbackRate"] = 0.0;
    // The rate went from 1.0 to 0.0, as when playback is paused, and that does count as a change.
    EXPECT_NE(a, b);
    EXPECT_NE(a, (MediaRemoteSwiftNowPlayingResponse{true, std::nullopt, 7, std::nullopt}));
    EXPECT_NE(a, (MediaRemoteSwiftNowPlayingResponse{true, song(), 8, std::nullopt}));
}

TEST(MediaHelperLineBuffer, DeliversALineWhenItsLineFeedArrives) {
    MediaHelperLineBuffer buffer;
    EXPECT_TRUE(buffer.append(R"({"id":"a",)").empty());
    // One chunk can end one line, hold a whole second line and begin a third. The first two are
    // delivered and the rest waits for the next call.
    EXPECT_EQ(buffer.append("\"ok\":true}\n{\"id\":\"b\"}\n{\"id"),
              (std::vector<std::string>{R"({"id":"a","ok":true})", R"({"id":"b"})"}));
    EXPECT_EQ(buffer.append("\":\"c\"}\n"), (std::vector<std::string>{R"({"id":"c"})"}));
    EXPECT_EQ(buffer.pendingBytes(), 0u);
}

TEST(MediaHelperLineBuffer, DropsALineThatNeverEndsWithinTheLimitAndKeepsTheNextOne) {
    MediaHelperLineBuffer buffer;
    // Half the limit plus one fits once; two such pieces exceed the limit by at least one byte
    // without any line feed.
    std::string huge(MediaHelperLineBuffer::kMaxLineBytes / 2 + 1, 'x');
    EXPECT_TRUE(buffer.append(huge).empty());
    EXPECT_TRUE(buffer.append(huge).empty());
    EXPECT_EQ(buffer.pendingBytes(), 0u) << "nothing of the overlong line is held";
    // "tail" still belongs to the overlong line and is skipped up to its line feed. Reading
    // resumes right after that, so the next reply is not lost.
    EXPECT_EQ(buffer.append("tail\n{\"id\":\"d\"}\n"), (std::vector<std::string>{R"({"id":"d"})"}));
}

// Without clear(), the leftover would be joined to the next line and give {"id":{"id":"e"}, which
// is not valid JSON.
TEST(MediaHelperLineBuffer, ClearForgetsAHalfLine) {
    MediaHelperLineBuffer buffer;
    (void)buffer.append("{\"id\":");
    buffer.clear();
    EXPECT_EQ(buffer.append("{\"id\":\"e\"}\n"), (std::vector<std::string>{R"({"id":"e"})"}));
}

}  // namespace
}  // namespace qvt
