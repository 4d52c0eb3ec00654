/*
 * Fixes the JSON form of the three bridge messages: responses, events and requests. Responses are
 * decoded from a table of texts, while events and requests are encoded, compared character by
 * character and read back. Together the cases settle which members may be absent, which types are
 * refused and in what order members are written.
 */
#include <gtest/gtest.h>

#include <limits>

#include "foundation/bridge/BridgeEvent.h"
#include "foundation/bridge/BridgeRequest.h"
#include "foundation/bridge/BridgeResponse.h"

namespace qvt {
namespace {

struct ResponseCase {
    const char* name;
    const char* text;
    std::optional<BridgeResponse> expected;  // nothing: undecodable
    // Lets the test framework print a failing case by its name instead of dumping its bytes.
    friend void PrintTo(const ResponseCase& c, std::ostream* os) { *os << c.name; }
};

class ResponseDecode : public testing::TestWithParam<ResponseCase> {};

TEST_P(ResponseDecode, FollowsTheWireRules) {
    auto decoded = BridgeResponse::decode(GetParam().text);
    // Must stop the test on a mismatch, because the comparison below dereferences both the decoded
    // value and the expected one.
    ASSERT_EQ(decoded.ok(), GetParam().expected.has_value());
    if (decoded) {
        EXPECT_EQ(*decoded, *GetParam().expected);
    }
}

// A null result or error reads the same as a missing one, unknown members such as "x" are ignored,
// and the order of members does not matter. Types are strict: ok must be a boolean, so 1 is
// refused, result must be an object, and an error needs both code and message.
INSTANTIATE_TEST_SUITE_P(
    Cases, ResponseDecode,
    testing::Values(
        ResponseCase{"Minimal", R"({"id":"1","ok":true})", BridgeResponse::success("1")},
        ResponseCase{"NullMembersAreAbsent", R"({"id":"1","ok":true,"result":null,"error":null})",
                     BridgeResponse::success("1")},
        ResponseCase{"Full",
                     R"({"error":{"code":"c","message":"m","x":1},"ok":false,"result":{"a":1},"id":"1"})",
                     BridgeResponse::failure("1", {"c", "m"}, JSONValue::Object{{"a", 1}})},
        ResponseCase{"OkAsNumber", R"({"id":"1","ok":1})", std::nullopt},
        ResponseCase{"MissingOk", R"({"id":"1"})", std::nullopt},
        ResponseCase{"ResultArray", R"({"id":"1","ok":true,"result":[]})", std::nullopt},
        ResponseCase{"ErrorWithoutMessage", R"({"id":"1","ok":false,"error":{"code":"c"}})", std::nullopt},
        ResponseCase{"ErrorString", R"({"id":"1","ok":false,"error":"c"})", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// An absent payload is left out when writing, not written as null, yet null is accepted when
// reading and becomes absent. A payload that is an array, or a missing type, makes decoding fail.
TEST(BridgeWire, EventLeavesOutAnAbsentPayloadAndReadsBack) {
    BridgeEvent bare{"taskbar.pointer", std::nullopt};
    BridgeEvent full{"window.close", JSONValue::Object{{"window", "calendar"}}};
    EXPECT_EQ(*bare.encode(), R"({"type":"taskbar.pointer"})");
    EXPECT_EQ(*full.encode(), R"({"type":"window.close","payload":{"window":"calendar"}})");
    EXPECT_EQ(*BridgeEvent::decode(*full.encode()), full);
    EXPECT_EQ(*BridgeEvent::decode(R"({"type":"a","payload":null})"), (BridgeEvent{"a", std::nullopt}));
    EXPECT_FALSE(BridgeEvent::decode(R"({"type":"a","payload":[1]})").ok());
    EXPECT_FALSE(BridgeEvent::decode(R"({"payload":{}})").ok());
}

TEST(BridgeWire, RequestRoundTrips) {
    BridgeRequest request{"r-1", "settings.update",
                          JSONValue::Object{{"path", "taskbar.alignment"}, {"value", "left"}}};
    auto text = request.encode();
    ASSERT_TRUE(text.ok());
    // Compares the exact text, so the order id, type, payload is part of the expectation, as is
    // the order of members inside the payload.
    EXPECT_EQ(
        *text,
        R"({"id":"r-1","type":"settings.update","payload":{"path":"taskbar.alignment","value":"left"}})");
    EXPECT_EQ(*BridgeRequest::decode(*text), request);
    EXPECT_EQ(*(BridgeRequest{"1", "x", std::nullopt}.encode()), R"({"id":"1","type":"x"})");
    // JSON has no way to write infinity, so encoding has to report failure instead of producing
    // text that the other side could not parse.
    EXPECT_FALSE((BridgeRequest{"1", "x", JSONValue::Object{{"n", std::numeric_limits<double>::infinity()}}}
                      .encode()
                      .ok()));
}

}  // namespace
}  // namespace qvt
