/*
 * Runs the payload readers over a table of JSON values to show that they accept the exact type and
 * convert nothing.
 */
#include <gtest/gtest.h>

#include <limits>

#include "app/PayloadReaders.h"

namespace qvt {
namespace {

// The flags say which of requireString, requireBool and requireValue succeed for the payload.
// isValue asks only whether the key is present, so null and infinity count as values.
struct RequireCase {
    const char* name;
    Payload payload;
    bool isString, isBool, isValue;
};

TEST(PayloadReaders, RequireReadersNeverCoerce) {
    const std::vector<RequireCase> cases = {
        {"string", JSONValue::Object{{"key", "4"}}, true, false, true},
        {"empty string", JSONValue::Object{{"key", ""}}, true, false, true},
        {"string true", JSONValue::Object{{"key", "true"}}, true, false, true},
        {"number", JSONValue::Object{{"key", 4}}, false, false, true},
        {"number 1", JSONValue::Object{{"key", 1}}, false, false, true},
        {"infinite number", JSONValue::Object{{"key", std::numeric_limits<double>::infinity()}}, false, false,
         true},
        {"bool", JSONValue::Object{{"key", true}}, false, true, true},
        {"null", JSONValue::Object{{"key", nullptr}}, false, false, true},
        {"object", JSONValue::Object{{"key", JSONValue::Object{}}}, false, false, true},
        {"absent key", JSONValue::Object{{"other", 1}}, false, false, false},
        {"no payload", std::nullopt, false, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(requireString(c.payload, "key").ok(), c.isString) << c.name;
        EXPECT_EQ(requireBool(c.payload, "key").ok(), c.isBool) << c.name;
        EXPECT_EQ(requireValue(c.payload, "key").ok(), c.isValue) << c.name;
        // A wrong type and an absent key give the same error, so callers cannot tell them apart by
        // it. The message ends in the key's name, which here happens to be "key".
        if (!c.isString) {
            EXPECT_EQ(requireString(c.payload, "key").error(), (Error{"invalid_payload", "Missing key"}));
        }
        if (!c.isBool) {
            EXPECT_EQ(requireBool(c.payload, "key").error(), (Error{"invalid_payload", "Missing key"}));
        }
    }
    // A present null comes back as a JSON null, not as an error.
    EXPECT_EQ(*requireValue(JSONValue::Object{{"value", nullptr}}, "value"), JSONValue(nullptr));
}

}  // namespace
}  // namespace qvt
