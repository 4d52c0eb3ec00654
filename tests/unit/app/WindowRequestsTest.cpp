// The "window." and taskbar-popup requests, sent by pages through the bridge to the application
// controller composed with the real window coordinator over the simulated Mac.
#include <gtest/gtest.h>

#include "app/WindowRequestHandlers.h"
#include "unit/app/AppTestSupport.h"

namespace qvt {
namespace {

// Starts the whole application on two side-by-side displays and keeps one loaded taskbar page for
// each. Display 1 covers x from 0 to 1440 and display 2 from 1440 to 3360. Tests speak as a page
// by its index: pages[0] sits on display 1 and pages[1] on display 2, so an index is one less than
// the display's id.
class WindowRequests : public ::testing::Test {
protected:
    void SetUp() override {
        mac.screens.setScreens({sim::SimScreens::make(1, {{0, 0}, {1440, 900}}, 2),
                                sim::SimScreens::make(2, {{1440, 0}, {1920, 1080}}, 1)});
        mac.runtime.runUntilIdle();
        // The point lies inside display 1, well clear of the border with display 2 at x = 1440.
        mac.panels.setMouseLocation({700, 500});
        app = test::AppHarness::makeApp(mac);
        app->delegate().applicationDidFinishLaunching();
        // The coordinator is read only after the launch call, and the loop below depends on it.
        ASSERT_TRUE(app->windowCoordinator());
        for (const auto& [display, panel] : coordinator()->taskbarWindows()) {
            auto view =
                std::static_pointer_cast<sim::SimWebView>(WindowCoordinator::firstWebView(panel->panel()));
            // Ends the simulated page load, so that requests in the tests come from pages that
            // have finished loading.
            view->finishNavigation();
            pages.push_back(view);
        }
    }

    // Sends a request from a page and answers its one response.
    BridgeResponse send(const std::string& type, const std::string& payload, std::size_t page = 0) {
        return sendFrom(*pages.at(page), type, payload);
    }
    // The payload is spliced in as raw JSON, so a caller can send wrongly typed values that a
    // typed builder would not allow. Every request carries the id "r", which means an answer
    // cannot be matched by id. The number of responses before and after is compared instead, and
    // exactly one more must have arrived by the time the post returns, without running the queues.
    BridgeResponse sendFrom(sim::SimWebView& view, const std::string& type, const std::string& payload) {
        std::size_t before = test::responses(view).size();
        std::string json = R"({"id":"r","type":")" + type + R"(")";
        // An empty string leaves the "payload" key out altogether, which differs from sending an
        // empty object.
        if (!payload.empty()) json += R"(,"payload":)" + payload;
        json += "}";
        EXPECT_TRUE(view.postScriptMessage("qvtBridge", ScriptMessage::BodyKind::string, json));
        auto answers = test::responses(view);
        EXPECT_EQ(answers.size(), before + 1) << json;
        // With no answer at all, an empty response is returned, so the test reports a failure
        // instead of calling back() on an empty vector.
        return answers.empty() ? BridgeResponse{} : answers.back();
    }
    // Unwraps a successful answer. A refused request is reported with its error message and yields
    // an empty object, so a comparison that follows fails as well.
    static JSONValue::Object result(const BridgeResponse& response) {
        EXPECT_TRUE(response.ok) << (response.error ? response.error->message : "");
        return response.result.value_or(JSONValue::Object{});
    }
    const std::shared_ptr<WindowCoordinator>& coordinator() { return app->windowCoordinator(); }

    sim::SimMac mac;
    std::shared_ptr<AppComposition> app;
    std::vector<std::shared_ptr<sim::SimWebView>> pages;
};

// Bad payloads and unavailable panels give different errors: the shape is judged first, and only a
// well-formed request gets as far as the panel. For setFrame, a width of 0 gives "Missing frame",
// while a 10 by 10 frame for the same closed settings window gives "Window not available".
TEST_F(WindowRequests, PanelRequestsNameTheirKindExactly) {
    struct Case {
        const char* type;
        const char* payload;
        BridgeError error;
    };
    // The rows share one running application and none of them opens a panel, so settings, search
    // and calendar stay closed throughout. Matching is strict: "Start" with a capital is no window
    // kind, the height "4" and the windowId "12" are strings and not numbers, and 1e300 is a
    // number too large for a 64-bit id.
    const Case cases[] = {
        {"window.open", R"({"window":"Start"})", {"invalid_payload", "Missing window"}},
        {"window.close", "", {"invalid_payload", "Missing window"}},
        {"window.status", R"({"window":7})", {"invalid_payload", "Missing window"}},
        {"window.setFrame",
         R"({"window":"settings","frame":{"x":0,"y":0,"width":0,"height":10}})",
         {"invalid_payload", "Missing frame"}},
        {"window.setFrame",
         R"({"window":"settings","frame":{"x":0,"y":0,"width":10,"height":10}})",
         {"window_unavailable", "Window not available"}},
        {"window.focus", R"({"window":"calendar"})", {"window_unavailable", "Window not available"}},
        {"window.setAnchor",
         R"({"window":"search","anchor":{"x":0,"y":0,"width":10,"height":"4"}})",
         {"invalid_payload", "Missing anchor"}},
        {"window.setAnchor",
         R"({"window":"search","anchor":{"x":0,"y":0,"width":10,"height":4}})",
         {"window_unavailable", "Window not available"}},
        {"window.setAnchor",
         R"({"window":"taskbar","anchor":{"x":0,"y":0,"width":10,"height":4}})",
         {"window_unavailable", "Window not available"}},
        {"window.startDrag", R"({"window":"search"})", {"drag_failed", "Could not start window drag"}},
        {"window.setMinimized",
         R"({"window":"search"})",
         {"minimize_failed", "Could not update window state"}},
        {"window.toggleMaximize",
         R"({"window":"search"})",
         {"maximize_failed", "Could not toggle window state"}},
        {"window.activate", R"({"windowId":"12"})", {"invalid_payload", "Missing windowId"}},
        {"window.minimize", R"({"windowId":1e300})", {"invalid_payload", "Missing windowId"}},
    };
    for (const auto& c : cases) {
        BridgeResponse response = send(c.type, c.payload);
        EXPECT_FALSE(response.ok) << c.type << " " << c.payload;
        EXPECT_EQ(response.error, c.error) << c.type << " " << c.payload;
        // A refusal carries an error and no result, so a page can tell the two apart by either
        // field.
        EXPECT_FALSE(response.result) << c.type;
    }
}

// The steps build on one another: status before opening, then open, move, focus, maximize,
// minimize, restore and close, all on the same settings panel. Reordering them would change the
// expected answers.
TEST_F(WindowRequests, OpenStatusFocusFrameAndCloseAPanel) {
    // Asking about a closed window is not an error. The answer succeeds with every flag false.
    EXPECT_EQ(result(send("window.status", R"({"window":"settings"})")),
              (JSONValue::Object{
                  {"window", "settings"}, {"exists", false}, {"isVisible", false}, {"isKey", false}}));
    EXPECT_EQ(result(send("window.open", R"({"window":"settings"})")),
              (JSONValue::Object{{"window", "settings"}, {"state", "opened"}}));
    // The panel is visible and key as soon as the open request has been answered; no queue is run
    // between the two requests.
    EXPECT_EQ(
        result(send("window.status", R"({"window":"settings"})")),
        (JSONValue::Object{{"window", "settings"}, {"exists", true}, {"isVisible", true}, {"isKey", true}}));
    auto frame = result(send("window.setFrame",
                             R"({"window":"settings","frame":{"x":-20,"y":5,"width":1200,"height":800}})"));
    EXPECT_EQ(frame.at("state"), JSONValue("frame-set"));
    // The frame is taken as sent, including the negative x that puts 20 points of the window left
    // of display 1.
    EXPECT_EQ(coordinator()->window(WindowCase::settings)->panel().frame(), (Rect{{-20, 5}, {1200, 800}}));
    EXPECT_EQ(result(send("window.focus", R"({"window":"settings"})")).at("state"), JSONValue("focused"));
    EXPECT_EQ(result(send("window.toggleMaximize", R"({"window":"settings"})")).at("state"),
              JSONValue("toggled"));
    // "minimized" is true unless it is the boolean false.
    EXPECT_EQ(result(send("window.setMinimized", R"({"window":"settings","minimized":"false"})")).at("state"),
              JSONValue("minimized"));
    EXPECT_EQ(result(send("window.setMinimized", R"({"window":"settings","minimized":false})")).at("state"),
              JSONValue("restored"));
    EXPECT_EQ(result(send("window.close", R"({"window":"settings"})")),
              (JSONValue::Object{{"window", "settings"}, {"state", "closed"}}));
    // Closing removes the panel from the coordinator, so a later lookup finds nothing and not a
    // hidden window.
    EXPECT_FALSE(coordinator()->window(WindowCase::settings));
}

// The answer depends on which page asks and on where its panel is now. It is worked out again
// after the settings panel moves, so the same page first gets 1 and then null.
TEST_F(WindowRequests, DisplayIdIsThatOfTheAskingPage) {
    EXPECT_EQ(result(send("window.displayId", "", 1)), (JSONValue::Object{{"displayId", 2}}));
    send("window.open", R"({"window":"settings"})");
    auto settings = coordinator()->window(WindowCase::settings);
    auto settingsPage =
        std::static_pointer_cast<sim::SimWebView>(WindowCoordinator::firstWebView(settings->panel()));
    EXPECT_EQ(result(sendFrom(*settingsPage, "window.displayId", "")), (JSONValue::Object{{"displayId", 1}}));
    settings->panel().setFrame({{-5000, -5000}, {1120, 740}}, true);  // off every screen
    // Without a display the key is still there with a null value, so a page does not have to
    // handle a missing key.
    EXPECT_EQ(result(sendFrom(*settingsPage, "window.displayId", "")),
              (JSONValue::Object{{"displayId", nullptr}}));
}

// The size has a width but no height, so the whole size is dropped, not just the missing half: the
// result is 750 wide, not 300.
TEST_F(WindowRequests, SetAnchorWithoutAUsableSizeTakesTheDefaultSize) {
    send("window.open", R"({"window":"search"})");
    auto answer = result(send(
        "window.setAnchor",
        R"({"window":"search","anchor":{"x":1400,"y":10,"width":30,"height":30},"size":{"width":300}})"));
    // Centring 750 points on the anchor's middle, 1400 + 15 = 1415, would give x = 1040 and a
    // right edge at 1790. That is past the display's edge at 1440, so the panel is moved left to
    // 1440 - 750 = 690.
    EXPECT_EQ(answer.at("frame"),
              JSONValue(JSONValue::Object{{"x", 690}, {"y", 48}, {"width", 750}, {"height", 550}}));
}

// The answer holds the height in force, which can differ from the one asked for. Closed counts as
// 0 whatever height is sent, a negative height becomes 0, and an excessive one is cut to what fits
// the display.
TEST_F(WindowRequests, OverflowAnswersTheHeightKept) {
    EXPECT_EQ(result(send("taskbar.overflow", R"({"open":false,"height":300})")),
              (JSONValue::Object{{"open", false}, {"height", 0}}));
    EXPECT_EQ(result(send("taskbar.overflow", R"({"open":true,"height":-5})")),
              (JSONValue::Object{{"open", true}, {"height", 0}}));
    // 5000 is cut to 844, which is 56 less than the 900 points of display 1.
    EXPECT_EQ(result(send("taskbar.overflow", R"({"open":true,"height":5000})")),
              (JSONValue::Object{{"open", true}, {"height", 844}}));
    // Only a boolean counts as open here: the string "yes" is read as closed, and its height of
    // 300 is dropped with it.
    EXPECT_EQ(result(send("taskbar.overflow", R"({"open":"yes","height":300})")),
              (JSONValue::Object{{"open", false}, {"height", 0}}));
    // After the last request, which counts as closed, no entry remains for the display, not even
    // one holding zero.
    EXPECT_TRUE(coordinator()->taskbar().taskbarOverflowHeights().empty());
}

TEST_F(WindowRequests, CentreOverflowKeepsTheStringsInOrderPerDisplay) {
    // Entries that are not strings are skipped one by one without failing the request: 3 and null
    // go, while "a" and "b" keep their order.
    EXPECT_EQ(result(send("taskbar.centerOverflow.update", R"({"ids":["a",3,null,"b"]})")),
              (JSONValue::Object{{"ids", JSONValue::Array{"a", "b"}}}));
    EXPECT_EQ(result(send("taskbar.centerOverflow.snapshot", "")),
              (JSONValue::Object{{"ids", JSONValue::Array{"a", "b"}}}));
    // The second page asks from display 2, where nothing was stored, and gets an empty list
    // instead of display 1's.
    EXPECT_EQ(result(send("taskbar.centerOverflow.snapshot", "", 1)),
              (JSONValue::Object{{"ids", JSONValue::Array{}}}));
    // A lone string is not an array. It is read as an empty list and still answered as a success.
    EXPECT_EQ(result(send("taskbar.centerOverflow.update", R"({"ids":"a"})")),
              (JSONValue::Object{{"ids", JSONValue::Array{}}}));
}

// Follows one target through the request: it is cleaned, stored, announced to the pages and handed
// back when the popup asks for its context. A second open then replaces it, and none of the first
// target's ids may be left behind.
TEST_F(WindowRequests, AppWindowsOpenStoresTheTargetOpensThePopupAndTellsEveryPage) {
    EXPECT_EQ(send("taskbar.appWindows.context", "").error,
              (BridgeError{"not_open", "Taskbar app windows window is not open"}));
    auto answer =
        result(send("taskbar.appWindows.open",
                    R"({"bundleId":"com.apple.Safari","windowIds":[0,-2,41.9,"7",12],)"
                    R"("anchor":{"x":600,"y":4,"width":40,"height":40},"size":{"width":360,"height":320}})"));
    // Of the five entries two survive. 0 and -2 are not positive, "7" is a string, 41.9 is cut to
    // 41, and 12 passes unchanged.
    EXPECT_EQ(answer.at("windowIds"), JSONValue(JSONValue::Array{41, 12}));
    // The popup is centred on its anchor: the middle is 600 + 20 = 620, and half of the 360 width
    // to the left of it gives x = 440. Nothing needs moving, as it ends at 800.
    EXPECT_EQ(answer.at("frame"),
              JSONValue(JSONValue::Object{{"x", 440}, {"y", 48}, {"width", 360}, {"height", 320}}));
    // The request came from pages[0], so finding the event on pages[1] shows that it goes beyond
    // the sender.
    auto told = test::events(*pages[1], "taskbar.appWindowsTargetChanged");
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].payload,
              (JSONValue::Object{{"bundleId", "com.apple.Safari"}, {"windowIds", JSONValue::Array{41, 12}}}));
    EXPECT_EQ(result(send("taskbar.appWindows.context", "")),
              (JSONValue::Object{{"bundleId", "com.apple.Safari"}, {"windowIds", JSONValue::Array{41, 12}}}));

    // No ids and no anchor: the popup opens, nothing says "windowIds" or "frame".
    answer = result(send("taskbar.appWindows.open", R"({"bundleId":"com.apple.Mail","windowIds":[0]})"));
    EXPECT_EQ(answer, (JSONValue::Object{{"bundleId", "com.apple.Mail"}}));
    // The open answer leaves "windowIds" out when no id is usable, but the context keeps the key
    // and sets it to null. The old ids 41 and 12 are gone.
    EXPECT_EQ(result(send("taskbar.appWindows.context", "")),
              (JSONValue::Object{{"bundleId", "com.apple.Mail"}, {"windowIds", nullptr}}));
}

// The bundle id is checked before anything is stored or opened, so a refused request leaves
// neither a popup nor a half-set target.
TEST_F(WindowRequests, AppWindowsOpenWithoutAnApplicationChangesNothing) {
    EXPECT_EQ(send("taskbar.appWindows.open", R"({"bundleId":""})").error,
              (BridgeError{"invalid_payload", "Missing bundleId"}));
    EXPECT_FALSE(coordinator()->window(WindowCase::taskbarAppWindows));
    EXPECT_FALSE(coordinator()->flyouts().taskbarPopups().taskbarAppWindowsTargetBundleId());
}

// The window list's side of the window-id requests, recording what reached it and where.
class RecordingWindowActions final : public WindowRequestActions {
public:
    // Keeps a reference, so the runtime must outlive this object. In the test below the simulated
    // Mac is declared first and therefore destroyed last.
    explicit RecordingWindowActions(sim::SimRuntime& runtime) : runtime_(runtime) {}
    void activateWindow(std::int64_t id) override { record("activate", id); }
    // The flag is folded into the recorded word, so that a request with the wrong flag shows up in
    // the list of calls.
    void setWindowMinimized(std::int64_t id, bool minimized) override {
        record(minimized ? "minimize" : "unminimize", id);
    }
    void handleTaskbarClick(std::int64_t id) override { record("click", id); }
    // Refreshing is held to the opposite rule from the actions: it has to run on the main queue.
    void refreshNow() override {
        EXPECT_TRUE(runtime_.mainQueue().isCurrent());
        calls.push_back("refresh");
    }
    std::vector<std::string> calls;

private:
    void record(const char* what, std::int64_t id) {
        EXPECT_FALSE(runtime_.mainQueue().isCurrent()) << "actions leave the main queue";
        calls.push_back(std::string(what) + " " + std::to_string(id));
    }
    sim::SimRuntime& runtime_;
};

// Calls the handlers directly, without a bridge or a page. Each request is answered at once with
// "queued", and its action and the refresh after it run only when the runtime is driven.
TEST(WindowIdRequests, AreQueuedInOrderAndFollowedByAFreshPoll) {
    sim::SimMac mac;
    auto actions = std::make_shared<RecordingWindowActions>(mac.runtime);
    WindowRequestHandlers handlers({.runtime = mac.runtime, .windowActions = actions});
    std::shared_ptr<WebView> none;
    // Picks the handler by name. Any name other than the first two falls through to the taskbar
    // click, so a mistyped method would be recorded as a click.
    auto call = [&](const char* method, JSONValue::Object payload) {
        std::string id = "r";
        std::optional<JSONValue::Object> body = std::move(payload);
        BridgeCall c{id, method, body, none};
        if (std::string_view(method) == "window.activate") return handlers.handleWindowActivate(c);
        if (std::string_view(method) == "window.minimize") return handlers.handleWindowMinimize(c);
        return handlers.handleWindowTaskbarClick(c);
    };
    // The fraction is cut off, not rounded, so 12.9 becomes window 12 both in the answer and in
    // the action.
    BridgeResponse answer = call("window.activate", {{"windowId", 12.9}});
    EXPECT_EQ(answer.result, (JSONValue::Object{{"windowId", 12}, {"state", "queued"}}));
    call("window.minimize", {{"windowId", 5}});
    // The request before this one has no "minimized" and is taken as true; only the explicit false
    // here restores the window.
    call("window.minimize", {{"windowId", 5}, {"minimized", false}});
    call("window.taskbarClick", {{"windowId", 7}});
    EXPECT_TRUE(actions->calls.empty()) << "nothing runs inside the request";
    mac.runtime.runUntilIdle();
    std::vector<std::string> acted;
    std::size_t refreshes = 0;
    // Refreshes are counted apart from the actions, because their place among later actions is
    // left open. What is fixed is the order of the four actions, one refresh for each, and an
    // action at the very start.
    for (const auto& c : actions->calls) {
        if (c == "refresh")
            ++refreshes;
        else
            acted.push_back(c);
    }
    EXPECT_EQ(acted, (std::vector<std::string>{"activate 12", "minimize 5", "unminimize 5", "click 7"}));
    EXPECT_EQ(refreshes, 4u);
    EXPECT_EQ(actions->calls.front(), "activate 12");
}

}  // namespace
}  // namespace qvt
