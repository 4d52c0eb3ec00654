#include <gtest/gtest.h>

#include "platform/sim/SimMac.h"
#include "platform/sim/SimScenario.h"

namespace qvt::sim {
namespace {

TEST(SimScenario, TheBuiltInScenarioLoadsAndShowsADockThatIsAlwaysThere) {
    auto parsed = SimScenario::parse(SimScenario::builtInText());
    ASSERT_TRUE(parsed) << parsed.error().message;
    SimMac mac;
    ASSERT_TRUE(parsed->applyTo(mac));
    auto dock = mac.preferences.domainContents("com.apple.dock");
    EXPECT_EQ(dock.at("autohide"), PlistValue(false));
    EXPECT_EQ(dock.at("tilesize"), PlistValue(48));
    ASSERT_TRUE(dock.at("persistent-apps").asArray());
    EXPECT_FALSE(dock.at("persistent-apps").asArray()->empty());
    EXPECT_EQ(mac.dock.runningPreferences(), dock) << "the Dock starts with the scenario's preferences";
    EXPECT_EQ(mac.dock.restartCount(), 0);
}

TEST(SimScenario, NumbersKeepTheirIntegerOrRealTypeAndDomainsAreReplacedWhole) {
    auto parsed = SimScenario::parse(R"({"scenario": 1, "preferences": {"com.apple.dock": {
        "a": 48, "b": 0.5, "c": 1.0, "d": 1e3, "e": -2, "f": "text", "g": true,
        "h": [1, {"k": "v"}], "i": {}}}})");
    ASSERT_TRUE(parsed) << parsed.error().message;
    SimMac mac;
    ASSERT_TRUE(mac.preferences.setValue("com.apple.dock", "stale", 1));
    ASSERT_TRUE(parsed->applyTo(mac));
    EXPECT_EQ(mac.preferences.domainContents("com.apple.dock"),
              (PlistValue::Dictionary{{"a", 48},
                                      {"b", 0.5},
                                      {"c", 1.0},
                                      {"d", 1000.0},
                                      {"e", -2},
                                      {"f", "text"},
                                      {"g", true},
                                      {"h", PlistValue::array({1, PlistValue::dictionary({{"k", "v"}})})},
                                      {"i", PlistValue::dictionary()}}));
    EXPECT_EQ(mac.preferences.domainContents("com.apple.dock").at("c").kind(), PlistValue::Kind::real);
}

TEST(SimScenario, RejectsBadFilesWithAMessageThatSaysWhere) {
    struct Case {
        const char* name;
        const char* text;
        const char* messagePart;
    };
    const Case cases[] = {
        {"not json", "{", "is not valid JSON"},
        {"not an object", "[]", "must be a JSON object"},
        {"no version", R"({"preferences": {}})", "scenario: missing"},
        {"future version", R"({"scenario": 2})", "unsupported format version"},
        {"version as text", R"({"scenario": "1"})", "unsupported format version"},
        {"unknown key", R"({"scenario": 1, "prefs": {}})", "prefs: unknown key"},
        {"name not text", R"({"scenario": 1, "name": 3})", "name: must be a string"},
        {"domain not object", R"({"scenario": 1, "preferences": {"com.apple.dock": 1}})",
         "preferences.com.apple.dock: must be an object"},
        {"null value", R"({"scenario": 1, "preferences": {"com.apple.dock": {"tiles": [1, null]}}})",
         "preferences.com.apple.dock.tiles[1]: null"},
        {"own domain", R"({"scenario": 1, "preferences": {"com.quorvantile.macos": {}}})",
         "the shell's own preferences"},
        {"huge integer", R"({"scenario": 1, "preferences": {"d": {"n": 18446744073709551615}}})",
         "integer out of range"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto parsed = SimScenario::parse(c.text);
        ASSERT_FALSE(parsed);
        EXPECT_EQ(parsed.error().code, "invalid_scenario");
        EXPECT_NE(parsed.error().message.find(c.messagePart), std::string::npos) << parsed.error().message;
    }
}

TEST(SimScenario, DeepNestingIsRejectedNotOverflowed) {
    std::string deep = R"({"scenario": 1, "preferences": {"d": {"k": )";
    for (int i = 0; i < 200; ++i) deep += "[";
    for (int i = 0; i < 200; ++i) deep += "]";
    deep += "}}}";
    auto parsed = SimScenario::parse(deep);
    ASSERT_FALSE(parsed);
    EXPECT_EQ(parsed.error().code, "invalid_scenario");
}

}  // namespace
}  // namespace qvt::sim
