// "window.thumbnails.start" and "window.thumbnails.cancel" from the taskbar pages of the composed
// application controller, with the pictures served through the pages' own thumbnail scheme.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "platform/sim/SimImages.h"
#include "taskbar/thumbnails/ThumbnailURL.h"
#include "unit/app/AppTestSupport.h"

namespace qvt {
namespace {

// Two displays of different scale, each with its own taskbar page, and one Notes window to take
// pictures of. Tests speak to a page by the number of its display.
class ThumbnailRequests : public ::testing::Test {
protected:
    // Displays, permission and window are in place before the application launches, because the
    // launch creates the taskbar pages for the displays it finds.
    void SetUp() override {
        // The first display at scale 2, the second at scale 1.
        mac.screens.setScreens({sim::SimScreens::make(1, {{0, 0}, {1440, 900}}, 2),
                                sim::SimScreens::make(2, {{1440, 0}, {1920, 1080}}, 1)});
        mac.runtime.runUntilIdle();
        mac.privacy.grant(sim::PrivacyService::screenCapture);
        ASSERT_TRUE(mac.workspace.installApp({.name = "Notes", .bundleIdentifier = "com.apple.Notes"}).ok());
        auto notes = mac.workspace.launchApp("com.apple.Notes");
        ASSERT_TRUE(notes.ok());
        window = mac.desktop.openWindow(notes->processIdentifier,
                                        {.title = "Groceries", .frame = {{0, 0}, {1200, 800}}});
        app = test::AppHarness::makeApp(mac);
        app->delegate().applicationDidFinishLaunching();
        ASSERT_TRUE(app->windowCoordinator());
        for (const auto& [display, panel] : app->windowCoordinator()->taskbarWindows()) {
            auto view =
                std::static_pointer_cast<sim::SimWebView>(WindowCoordinator::firstWebView(panel->panel()));
            view->finishNavigation();
            pages[display] = view;
        }
        // Later pages.at() would throw for a display without a page, so a missing one stops the
        // test here.
        ASSERT_EQ(pages.size(), 2u);
    }

    // Posts a request as raw JSON text, so that a test can send values of the wrong type. For type
    // "t" and payload "{}" the message is {"id":"r","type":"t","payload":{}}; an empty payload
    // leaves the key out altogether. The id is the same each time, so the answer is recognised by
    // the count growing by one, which also checks that it comes before postScriptMessage returns.
    BridgeResponse send(std::uint32_t display, const std::string& type, const std::string& payload) {
        sim::SimWebView& view = *pages.at(display);
        std::size_t before = test::responses(view).size();
        std::string json = R"({"id":"r","type":")" + type + R"(")";
        if (!payload.empty()) json += R"(,"payload":)" + payload;
        json += "}";
        EXPECT_TRUE(view.postScriptMessage("qvtBridge", ScriptMessage::BodyKind::string, json));
        auto answers = test::responses(view);
        EXPECT_EQ(answers.size(), before + 1) << json;
        return answers.empty() ? BridgeResponse{} : answers.back();
    }
    // Reads without checking, so the response must be a successful start, whose items carry
    // numeric window ids.
    static std::vector<std::int64_t> itemIds(const BridgeResponse& response) {
        std::vector<std::int64_t> ids;
        for (const auto& item : *response.result->at("items").asArray())
            ids.push_back(static_cast<std::int64_t>(*item.find("windowId")->asNumber()));
        return ids;
    }
    // Only for a start that opened a session: an empty one answers with a null sessionId, and
    // there would be no string to read.
    static std::string sessionOf(const BridgeResponse& response) {
        return *response.result->at("sessionId").asString();
    }
    // Every update the page has received so far, since nothing clears them between requests.
    std::vector<BridgeEvent> updates(std::uint32_t display) {
        return test::events(*pages.at(display), "window.thumbnailUpdated");
    }

    // Declared before the application built on it, so that it is destroyed after it.
    sim::SimMac mac;
    std::shared_ptr<AppComposition> app;
    // These are owning pointers: a page stays alive while it is listed here, even after its
    // display has gone.
    std::map<std::uint32_t, std::shared_ptr<sim::SimWebView>> pages;
    std::int64_t window = 0;
};

TEST_F(ThumbnailRequests, StartAnswersAtOnceAndTheAskingPageLoadsThePictureItIsToldOf) {
    auto response =
        send(2, "window.thumbnails.start",
             R"({"windowIds":[)" + std::to_string(window) + R"(,0,-3,"7",12.9],"maxWidth":5000})");
    ASSERT_TRUE(response.ok);
    // Of the five entries, 0 and -3 are not positive and "7" is a string, so they are dropped;
    // 12.9 is cut to 12 and kept.
    EXPECT_EQ(itemIds(response), (std::vector<std::int64_t>{window, 12}));
    const auto& first = *response.result->at("items").asArray()->front().asObject();
    // The answer comes before any capture has finished, so it carries only the address under which
    // the picture will be found.
    EXPECT_EQ(first.at("ready"), JSONValue(false));
    // 720 x 200 points (the width clamped, the height defaulted) at the second display's scale 1.
    EXPECT_EQ(parseThumbnailURL(*first.at("url").asString()), (ThumbnailURLTarget{window, 720, 200}));

    mac.runtime.runUntilIdle();
    auto events = updates(2);
    // One update for each accepted item, the window and 12.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_TRUE(updates(1).empty()) << "only the page that asked hears of its pictures";
    // Looked up by window id, so the test does not depend on the order in which the two updates
    // arrive.
    auto ofWindow = std::find_if(events.begin(), events.end(), [&](const BridgeEvent& event) {
        return event.payload->at("windowId") == JSONValue(window);
    });
    ASSERT_NE(ofWindow, events.end());
    EXPECT_EQ(ofWindow->payload->at("sessionId"), JSONValue(sessionOf(response)));
    EXPECT_EQ(ofWindow->payload->size(), 3u);
    auto task = pages.at(2)->requestSchemeURL(*ofWindow->payload->at("url").asString());
    ASSERT_TRUE(task && task->finished);
    EXPECT_EQ(task->response->mimeType, "image/png");
    auto data = task->data();
    auto decoded = sim::SimImages::decodePNG(std::vector<std::uint8_t>(data.begin(), data.end()));
    ASSERT_TRUE(decoded.ok());
    // The picture is fitted into the 720 x 200 box without distortion: 1200 x 800 is limited by
    // its height, 800 to 200, and the same factor takes 1200 to 300.
    EXPECT_EQ(std::pair(decoded->width, decoded->height), std::pair(300, 200)) << "the window's 3:2";
}

// Checks the pixel box written into the address, which is the limit in points times the scale of
// the asking page's display. The picture itself may be smaller.
TEST_F(ThumbnailRequests, SizesAndScaleFollowThePageAndTheLimits) {
    struct Case {
        std::uint32_t display;
        // JSON text placed right after the windowIds list, hence the leading comma.
        const char* limits;
        std::pair<std::int64_t, std::int64_t> pixels;
    };
    // With no limits the box is 320 x 200 points, doubled on display 1 to 640 x 400. A width of 10
    // is raised to 80 and a height of 9999 lowered to 540, giving 160 x 1080. A string or null
    // counts as missing, and at scale 1 the fractions 100.5 and 60.2 are rounded up to 101 and 61.
    const Case cases[] = {
        {1, "", {640, 400}},
        {1, R"(,"maxWidth":10,"maxHeight":9999)", {160, 1080}},
        {2, R"(,"maxWidth":"400","maxHeight":null)", {320, 200}},
        {2, R"(,"maxWidth":100.5,"maxHeight":60.2)", {101, 61}},
    };
    for (const Case& c : cases) {
        auto response = send(c.display, "window.thumbnails.start",
                             R"({"windowIds":[)" + std::to_string(window) + "]" + c.limits + "}");
        ASSERT_TRUE(response.ok) << c.limits;
        const auto& item = *response.result->at("items").asArray()->front().asObject();
        auto target = parseThumbnailURL(*item.at("url").asString());
        ASSERT_TRUE(target);
        EXPECT_EQ(std::pair(target->pixelWidth, target->pixelHeight), c.pixels) << c.limits;
    }
}

TEST_F(ThumbnailRequests, PayloadErrorsAndEmptyLists) {
    EXPECT_EQ(send(1, "window.thumbnails.start", "").error,
              (BridgeError{"invalid_payload", "Missing windowIds"}));
    EXPECT_EQ(send(1, "window.thumbnails.start", R"({"windowIds":7})").error,
              (BridgeError{"invalid_payload", "Missing windowIds"}));
    EXPECT_EQ(send(1, "window.thumbnails.cancel", R"({"sessionId":5})").error,
              (BridgeError{"invalid_payload", "Missing sessionId"}));

    // A live session is opened first, so that the empty request has something to end.
    auto live = send(1, "window.thumbnails.start", R"({"windowIds":[)" + std::to_string(window) + "]}");
    // None of the four entries is a usable id; 1e300 is a number but far too large for one. The
    // request still succeeds, with a null session and no items, whereas a missing list is an
    // error.
    auto empty = send(1, "window.thumbnails.start", R"({"windowIds":[0,-3,"7",1e300]})");
    ASSERT_TRUE(empty.ok);
    EXPECT_EQ(*empty.result, (JSONValue::Object{{"sessionId", nullptr}, {"items", JSONValue::Array{}}}));
    mac.runtime.runUntilIdle();
    EXPECT_TRUE(updates(1).empty()) << "the empty request ended the live session: " << sessionOf(live);

    // Thirty ids, 1001 to 1030, of which a single request takes no more than 24.
    std::string many = "[";
    for (int i = 1; i <= 30; ++i) many += std::to_string(1000 + i) + (i < 30 ? "," : "]");
    EXPECT_EQ(itemIds(send(1, "window.thumbnails.start", R"({"windowIds":)" + many + "}")).size(), 24u);
}

TEST_F(ThumbnailRequests, CancelEndsTheLiveSessionAndItsLateCapturesSayNothing) {
    // The delay keeps the capture running when the cancel arrives; without it the picture could be
    // delivered first.
    mac.screenCapture.setCaptureDelay(0.5);
    auto live = send(1, "window.thumbnails.start", R"({"windowIds":[)" + std::to_string(window) + "]}");
    mac.runtime.runUntilIdle();
    auto cancel = send(1, "window.thumbnails.cancel", R"({"sessionId":")" + sessionOf(live) + R"("})");
    ASSERT_TRUE(cancel.ok);
    EXPECT_EQ(*cancel.result, (JSONValue::Object{{"sessionId", sessionOf(live)}, {"state", "canceled"}}));
    // Well past the half second, so the capture has had time to finish and its silence means
    // something.
    mac.runtime.advance(2);
    EXPECT_TRUE(updates(1).empty());

    // Cancelling a session that is not live is no error: the given id comes back as canceled.
    auto other = send(1, "window.thumbnails.cancel", R"({"sessionId":"someone-else"})");
    EXPECT_EQ(*other.result, (JSONValue::Object{{"sessionId", "someone-else"}, {"state", "canceled"}}));
}

// The live session belongs to the application and not to a page, so a start on display 2 ends the
// one begun on display 1, even for the same window.
TEST_F(ThumbnailRequests, ANewStartReplacesTheSessionOfAnyPage) {
    mac.screenCapture.setCaptureDelay(0.5);
    send(1, "window.thumbnails.start", R"({"windowIds":[)" + std::to_string(window) + "]}");
    mac.runtime.runUntilIdle();
    auto second = send(2, "window.thumbnails.start", R"({"windowIds":[)" + std::to_string(window) + "]}");
    mac.runtime.advance(2);
    EXPECT_TRUE(updates(1).empty());
    ASSERT_EQ(updates(2).size(), 1u);
}

TEST_F(ThumbnailRequests, WhenTheAskingPageIsGoneTheSessionEndsAtItsFirstPicture) {
    auto notes = mac.workspace.runningApplications().back().processIdentifier;
    std::string ids = std::to_string(window);
    for (const char* title : {"Recipes", "Travel"})
        ids += "," + std::to_string(mac.desktop.openWindow(notes, {.title = title, .frame = {{0, 0}, {600, 400}}}));
    // Three windows are asked for and captures are slow, so the display can be removed while work
    // is still outstanding.
    mac.screenCapture.setCaptureDelay(0.5);
    ASSERT_TRUE(send(2, "window.thumbnails.start", R"({"windowIds":[)" + ids + "]}").ok);
    mac.runtime.runUntilIdle();

    // The second display goes away with its taskbar page while two captures run and one waits.
    std::weak_ptr<sim::SimWebView> gone = pages.at(2);
    // The fixture's own pointer has to go first, or it would keep the page alive and the expired()
    // check below would fail.
    pages.erase(2);
    mac.screens.setScreens({sim::SimScreens::make(1, {{0, 0}, {1440, 900}}, 2)});
    mac.runtime.runUntilIdle();
    ASSERT_TRUE(gone.expired());
    mac.runtime.advance(5);

    // The two captures already running are counted; the third never starts, because the session
    // ends when the first picture finds no page to report to.
    EXPECT_EQ(mac.screenCapture.captureCount(), 2) << "the waiting capture was dropped";
    EXPECT_TRUE(updates(1).empty());
}

}  // namespace
}  // namespace qvt
