/*
 * Sends start.apps to a launched shell with 70 installed applications and checks paging, filtering
 * and the events around the index build. The first request only starts the build and is answered
 * with an empty page; the simulated runtime has to run until idle before applications appear.
 * Tests about page contents therefore go through startApps() first, while tests about the build
 * itself stop between the request and the run.
 */
#include <gtest/gtest.h>

#include "foundation/icons/AppIconCache.h"
#include "unit/app/AppTestSupport.h"

namespace qvt {
namespace {

using test::AppHarness;

// 70 applications "App 00" ... "App 69" on a launched shell.
class StartRequestsTest : public ::testing::Test {
protected:
    StartRequestsTest() {
        for (int i = 0; i < 70; ++i) {
            char name[16];
            // The two digits keep prefix queries exact: "app 6" matches App 60 to App 69, ten
            // names, because the seventh application is "App 06". Without the zero it would match
            // too and make eleven. The bundle identifiers are not padded, so the first is
            // "test.app0".
            std::snprintf(name, sizeof name, "App %02d", i);
            EXPECT_TRUE(harness.mac.workspace.installApp(
                {.name = name, .bundleIdentifier = "test.app" + std::to_string(i)}));
        }
        harness.launch();
    }

    // The answer once the index is built.
    BridgeResponse startApps(const std::optional<JSONValue::Object>& payload) {
        // This answer is dropped: on the first call it comes from an index still being built.
        // Running the runtime finishes the build, and the second request carries the payload under
        // test.
        harness.send("start.apps", std::nullopt);
        harness.mac.runtime.runUntilIdle();
        return harness.send("start.apps", payload);
    }

    static std::size_t pageSize(const BridgeResponse& response) {
        return response.result->at("apps").asArray()->size();
    }
    // Needs a page with at least one application, since front() of an empty array is undefined.
    static std::string firstName(const BridgeResponse& response) {
        return *response.result->at("apps").asArray()->front().find("name")->asString();
    }

    AppHarness harness;
};

TEST_F(StartRequestsTest, TheFirstRequestStartsTheBuildAndOneEventFollowsIt) {
    auto during = harness.send("start.apps", std::nullopt);
    ASSERT_TRUE(during.ok);
    EXPECT_EQ(*during.result,
              (JSONValue::Object{{"apps", JSONValue::Array{}}, {"total", 0}, {"isIndexing", true}}));
    auto again = harness.send("start.apps", JSONValue::Object{{"query", "App"}});
    EXPECT_EQ(again.result->at("isIndexing"), JSONValue(true));
    // Added while the build is already under way, yet it must hear the announcement as well: views
    // are chosen when the event goes out, not when the build starts.
    auto other = harness.addWebView();
    EXPECT_TRUE(test::events(*harness.view, "start.appsIndexChanged").empty());

    harness.mac.runtime.runUntilIdle();
    for (const auto& view : {harness.view, other}) {
        auto announced = test::events(*view, "start.appsIndexChanged");
        ASSERT_EQ(announced.size(), 1u) << "one build, one announcement, to every web view";
        EXPECT_FALSE(announced[0].payload);
    }
    auto after = harness.send("start.apps", std::nullopt);
    EXPECT_EQ(after.result->at("total"), JSONValue(70));
    EXPECT_EQ(after.result->at("isIndexing"), JSONValue(false));
}

TEST_F(StartRequestsTest, ABuildThatEndsAfterTheDelegateIsGoneAnnouncesNothing) {
    harness.send("start.apps", std::nullopt);
    // The order matters: the build has been requested but has not run, so its completion finds the
    // application already gone.
    harness.app.reset();
    harness.mac.runtime.runUntilIdle();
    EXPECT_TRUE(test::events(*harness.view, "start.appsIndexChanged").empty());
}

TEST_F(StartRequestsTest, PayloadKeysTakeTheirDefaultsWhenMissingOrUnusable) {
    struct Case {
        const char* name;
        std::optional<JSONValue::Object> payload;
        std::size_t pageSize;
        const char* first;
    };
    // Far outside every integer type, so converting it directly would be undefined behaviour. As a
    // limit it must give the default 60, and negated as an offset it must give 0.
    const double huge = 1e300;
    // An unusable value gives the default, while a usable one is truncated and then bounded: limit
    // 2.9 gives 2, and 0 or -5 gives 1. Offset 65.7 becomes 65 and leaves 70 - 65 = 5
    // applications. Rows about the offset mostly set limit 1, as the first name alone shows where
    // the page starts.
    const Case cases[] = {
        {"no payload", std::nullopt, 60, "App 00"},
        {"empty payload", JSONValue::Object{}, 60, "App 00"},
        {"limit 1000", JSONValue::Object{{"limit", 1000}}, 70, "App 00"},
        {"limit 0", JSONValue::Object{{"limit", 0}}, 1, "App 00"},
        {"limit -5", JSONValue::Object{{"limit", -5}}, 1, "App 00"},
        {"limit 2.9 truncated", JSONValue::Object{{"limit", 2.9}}, 2, "App 00"},
        {"limit as text", JSONValue::Object{{"limit", "5"}}, 60, "App 00"},
        {"limit out of range", JSONValue::Object{{"limit", huge}}, 60, "App 00"},
        {"offset -3", JSONValue::Object{{"offset", -3}, {"limit", 1}}, 1, "App 00"},
        {"offset 65.7", JSONValue::Object{{"offset", 65.7}}, 5, "App 65"},
        {"offset out of range", JSONValue::Object{{"offset", -huge}, {"limit", 1}}, 1, "App 00"},
        {"offset as bool", JSONValue::Object{{"offset", true}, {"limit", 1}}, 1, "App 00"},
        {"blank query", JSONValue::Object{{"query", "   "}}, 60, "App 00"},
        {"query as number", JSONValue::Object{{"query", 7}}, 60, "App 00"},
        {"query", JSONValue::Object{{"query", "app 6"}}, 10, "App 60"},
    };
    // Without a finished index each row would get an empty page, and firstName() would have
    // nothing to read.
    startApps(std::nullopt);
    for (const auto& row : cases) {
        auto response = harness.send("start.apps", row.payload);
        ASSERT_TRUE(response.ok) << row.name;
        EXPECT_EQ(pageSize(response), row.pageSize) << row.name;
        EXPECT_EQ(firstName(response), row.first) << row.name;
    }
}

TEST_F(StartRequestsTest, AnOffsetPastTheEndGivesAnEmptyPageWithTheFullTotal) {
    // The total counts matches before paging: "app 1" finds App 10 to App 19, so it stays 10
    // though offset 500 skips them all.
    auto response = startApps(JSONValue::Object{{"query", "app 1"}, {"offset", 500}});
    ASSERT_TRUE(response.ok);
    EXPECT_EQ(*response.result,
              (JSONValue::Object{{"apps", JSONValue::Array{}}, {"total", 10}, {"isIndexing", false}}));
}

TEST_F(StartRequestsTest, AnApplicationIsFourStringsWithThePlaceholderIconUntilItIsDrawn) {
    auto response = startApps(JSONValue::Object{{"limit", 1}});
    ASSERT_TRUE(response.ok);
    EXPECT_EQ(response.result->at("apps"),
              JSONValue(JSONValue::Array{
                  JSONValue::Object{{"bundleId", "test.app0"},
                                    {"name", "App 00"},
                                    {"path", harness.mac.files.applicationsDirectory() + "/App 00.app"},
                                    {"icon", std::string(AppIconCache::placeholderBase64)}}}));
}

TEST_F(StartRequestsTest, IconsDrawnForIndexedApplicationsAnnounceTheIndexAgain) {
    startApps(std::nullopt);
    // The build has already announced itself once, so the checks below compare against this count
    // instead of zero. A path outside the index adds nothing; an indexed one adds exactly one
    // event.
    auto before = test::events(*harness.view, "start.appsIndexChanged").size();
    harness.app->republishForChangedIcons({"/nowhere/Other.app"});
    EXPECT_EQ(test::events(*harness.view, "start.appsIndexChanged").size(), before);
    harness.app->republishForChangedIcons({harness.mac.files.applicationsDirectory() + "/App 03.app"});
    EXPECT_EQ(test::events(*harness.view, "start.appsIndexChanged").size(), before + 1);
}

}  // namespace
}  // namespace qvt
