#include <gtest/gtest.h>

#include <limits>

#include "app/PayloadReaders.h"

namespace qvt {
namespace {

JSONValue::Object rect(JSONValue x, JSONValue y, JSONValue width, JSONValue height) {
    return {
        {"x", std::move(x)}, {"y", std::move(y)}, {"width", std::move(width)}, {"height", std::move(height)}};
}

struct RectCase {
    const char* name;
    Payload payload;
    std::optional<Rect> expected;
};

TEST(PayloadReaders, ParseRect) {
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<RectCase> cases = {
        {"negative origin", JSONValue::Object{{"anchor", rect(-20, 5, 10, 4)}}, Rect{{-20, 5}, {10, 4}}},
        {"fractions", JSONValue::Object{{"anchor", rect(0.5, 0.25, 0.1, 1e6)}},
         Rect{{0.5, 0.25}, {0.1, 1e6}}},
        {"zero width", JSONValue::Object{{"anchor", rect(-20, 5, 0, 4)}}, std::nullopt},
        {"negative height", JSONValue::Object{{"anchor", rect(0, 0, 10, -4)}}, std::nullopt},
        {"height as a string", JSONValue::Object{{"anchor", rect(-20, 5, 10, "4")}}, std::nullopt},
        {"x as a bool", JSONValue::Object{{"anchor", rect(true, 5, 10, 4)}}, std::nullopt},
        {"y null", JSONValue::Object{{"anchor", rect(0, nullptr, 10, 4)}}, std::nullopt},
        {"infinite width", JSONValue::Object{{"anchor", rect(0, 0, inf, 4)}}, std::nullopt},
        {"infinite x", JSONValue::Object{{"anchor", rect(-inf, 0, 4, 4)}}, std::nullopt},
        {"no height", JSONValue::Object{{"anchor", JSONValue::Object{{"x", 0}, {"y", 0}, {"width", 4}}}},
         std::nullopt},
        {"not an object", JSONValue::Object{{"anchor", JSONValue::Array{0, 0, 4, 4}}}, std::nullopt},
        {"other key", JSONValue::Object{{"frame", rect(0, 0, 4, 4)}}, std::nullopt},
        {"empty payload", JSONValue::Object{}, std::nullopt},
        {"no payload", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parseRect(c.payload, "anchor"), c.expected) << c.name;
}

TEST(PayloadReaders, ParseSize) {
    auto size = [](JSONValue::Object object) {
        return Payload(JSONValue::Object{{"size", std::move(object)}});
    };
    EXPECT_EQ(parseSize(size({{"width", 320}, {"height", 200}})), (Size{320, 200}));
    EXPECT_EQ(parseSize(size({{"width", 320}})), std::nullopt);
    EXPECT_EQ(parseSize(size({{"width", 320}, {"height", 0}})), std::nullopt);
    EXPECT_EQ(parseSize(size({{"width", "320"}, {"height", 200}})), std::nullopt);
    EXPECT_EQ(parseSize(JSONValue::Object{{"size", 4}}), std::nullopt);
    EXPECT_EQ(parseSize(std::nullopt), std::nullopt);
}

TEST(PayloadReaders, RectPayloadRoundTrips) {
    Rect frame{{-20.5, 7}, {1440, 48}};
    JSONValue::Object json = rectPayload(frame);
    EXPECT_EQ(json, (JSONValue::Object{{"x", -20.5}, {"y", 7}, {"width", 1440}, {"height", 48}}));
    EXPECT_EQ(parseRect(JSONValue::Object{{"frame", json}}, "frame"), frame);
}

struct RequireCase {
    const char* name;
    Payload payload;
    bool isString, isNumber, isBool, isValue;
};

TEST(PayloadReaders, RequireReadersNeverCoerce) {
    const std::vector<RequireCase> cases = {
        {"string", JSONValue::Object{{"key", "4"}}, true, false, false, true},
        {"empty string", JSONValue::Object{{"key", ""}}, true, false, false, true},
        {"number", JSONValue::Object{{"key", 4}}, false, true, false, true},
        {"infinite number", JSONValue::Object{{"key", std::numeric_limits<double>::infinity()}}, false, false,
         false, true},
        {"bool", JSONValue::Object{{"key", true}}, false, false, true, true},
        {"null", JSONValue::Object{{"key", nullptr}}, false, false, false, true},
        {"object", JSONValue::Object{{"key", JSONValue::Object{}}}, false, false, false, true},
        {"absent key", JSONValue::Object{{"other", 1}}, false, false, false, false},
        {"no payload", std::nullopt, false, false, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(requireString(c.payload, "key").ok(), c.isString) << c.name;
        EXPECT_EQ(requireNumber(c.payload, "key").ok(), c.isNumber) << c.name;
        EXPECT_EQ(requireBool(c.payload, "key").ok(), c.isBool) << c.name;
        EXPECT_EQ(requireValue(c.payload, "key").ok(), c.isValue) << c.name;
        if (!c.isString) {
            EXPECT_EQ(requireString(c.payload, "key").error(), (Error{"invalid_payload", "Missing key"}));
        }
    }
    EXPECT_EQ(*requireValue(JSONValue::Object{{"value", nullptr}}, "value"), JSONValue(nullptr));
}

TEST(PayloadReaders, RequireWindowCaseTakesOnlyExactRawValues) {
    EXPECT_EQ(*requireWindowCase(JSONValue::Object{{"window", "quickSettings"}}), WindowCase::quickSettings);
    for (JSONValue bad : {JSONValue("QuickSettings"), JSONValue("quickSettings "), JSONValue(""),
                          JSONValue(6), JSONValue(nullptr)}) {
        auto kind = requireWindowCase(JSONValue::Object{{"window", bad}});
        ASSERT_FALSE(kind.ok());
        EXPECT_EQ(kind.error(), (Error{"invalid_payload", "Missing window"}));
    }
    EXPECT_FALSE(requireWindowCase(std::nullopt).ok());
}

}  // namespace
}  // namespace qvt

namespace qvt {
namespace {

struct DisplayCase {
    const char* name;
    std::optional<PlistValue> screenNumber;  // nothing: no entry
    bool onScreen;
    std::optional<std::uint32_t> expected;
};

TEST(PayloadReaders, DisplayIdOfScreen) {
    const std::vector<DisplayCase> cases = {
        {"number", PlistValue(2), true, 2u},
        {"largest number", PlistValue(std::int64_t{4294967295}), true, 4294967295u},
        {"fraction", PlistValue(3.75), true, 3u},
        {"beyond 32 bits", PlistValue(std::int64_t{4294967296}), true, std::nullopt},
        {"negative", PlistValue(-1), true, std::nullopt},
        {"string", PlistValue("2"), true, std::nullopt},
        {"no entry", std::nullopt, true, std::nullopt},
        {"no screen", PlistValue(2), false, std::nullopt},
    };
    for (const auto& c : cases) {
        std::optional<Screen> screen;
        if (c.onScreen) {
            screen = Screen{};
            if (c.screenNumber)
                screen->deviceDescription = PlistValue::dictionary({{"NSScreenNumber", *c.screenNumber}});
        }
        EXPECT_EQ(displayIdOfScreen(screen), c.expected) << c.name;
    }
}

}  // namespace
}  // namespace qvt
