/*
 * Checks how a bridge request finds its handler and that it gets one well-formed answer. The first
 * tests look at the method table alone: its names, their order, exact matching and the binding of
 * handlers that answer at once or later. The next ones send requests through a bridge in each
 * state of the shell, from no coordinator through a launched application to one that is already
 * gone, and compare the error that comes back. The last test sends fixed, random and malformed
 * payloads to every row of the table. Most tests read the answers from the scripts that a
 * simulated web view was asked to evaluate.
 */
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

#include "app/BridgeMethodTable.h"
#include "platform/sim/SimLog.h"
#include "unit/app/AppTestSupport.h"

namespace qvt {
namespace {

using test::AppHarness;

// The methods of the web application's protocol, in dispatch order.
const std::vector<std::string> kProtocolMethods = {
    "window.open",
    "window.close",
    "window.focus",
    "window.status",
    "window.displayId",
    "window.setFrame",
    "window.startDrag",
    "window.setMinimized",
    "window.toggleMaximize",
    "window.setAnchor",
    "window.activate",
    "window.minimize",
    "window.toggleMinimize",
    "window.taskbarClick",
    "window.thumbnails.start",
    "window.thumbnails.cancel",
    "permission.status",
    "permission.request",
    "system.openSettings",
    "system.openAirDrop",
    "system.userProfile",
    "settings.snapshot",
    "settings.update",
    "quickSettings.state",
    "quickSettings.setVolume",
    "quickSettings.setBrightness",
    "quickSettings.setWifiPower",
    "quickSettings.setBluetoothPower",
    "quickSettings.setFocus",
    "quickSettings.toggleNightShift",
    "system.sleep",
    "system.lockScreen",
    "media.nowPlaying",
    "media.command",
    "ai.status",
    "ai.setKey",
    "ai.clearKey",
    "ai.chat",
    "calendar.events",
    "language.sources",
    "language.select",
    "taskbar.items",
    "taskbar.overflow",
    "taskbar.centerOverflow.update",
    "taskbar.centerOverflow.snapshot",
    "taskbar.appWindows.open",
    "taskbar.appWindows.context",
    "tray.items",
    "start.apps",
    "search.query",
    "search.open",
    "tray.reorder",
    "tray.contextMenu",
    "taskbar.contextMenu",
    "taskbar.emptyContextMenu",
    "taskbar.pin",
    "taskbar.pinPicker",
    "taskbar.unpin",
    "taskbar.reorder",
    "taskbar.pins.resetFromDock",
    "taskbar.pins.clear",
    "app.activate",
    "app.quit",
    "app.forceQuit",
    "app.reveal",
    "system.openLoginItems",
    "notifications.list",
    "notifications.dismiss",
    "notifications.open",
    "notifications.markRead",
    "notifications.markReadMany",
    "notifications.clear",
};

// Compares three lists with each other: the rows of the running application's table, the static
// protocol list and the names written out above. A method that is added, removed or moved
// therefore has to be changed in this test as well.
TEST(BridgeMethodTable, HoldsTheProtocolsMethodsInDispatchOrder) {
    AppHarness harness;
    const auto rows = harness.app->dispatcher()->table().rows();
    // The sizes are asserted first because the loop uses one index for all three lists.
    ASSERT_EQ(rows.size(), BridgeMethodTable::kMethodCount);
    ASSERT_EQ(kProtocolMethods.size(), BridgeMethodTable::kMethodCount);
    ASSERT_EQ(BridgeMethodTable::protocolMethods().size(), BridgeMethodTable::kMethodCount);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].name, kProtocolMethods[i]) << "row " << i + 1;
        EXPECT_EQ(BridgeMethodTable::protocolMethods()[i], kProtocolMethods[i]) << "row " << i + 1;
        // Addresses are compared, so `rows` has to be a view of the table's own storage; a copy of
        // the rows would fail here.
        EXPECT_EQ(harness.app->dispatcher()->table().find(kProtocolMethods[i]), &rows[i]);
    }
}

// The near misses differ from real names by case, by surrounding white space or by being only a
// part of one, so a lookup that trims, folds case or matches prefixes would be caught.
TEST(BridgeMethodTable, MatchesNamesExactly) {
    BridgeMethodTable table;
    for (const char* near :
         {"Window.open", "window.Open", "window.open ", " window.open", "window.open\n", "window", "window.",
          "", "settings.snapshot.", "settings", "SETTINGS.SNAPSHOT"}) {
        EXPECT_EQ(table.find(near), nullptr) << '"' << near << '"';
    }
}

// An area of handlers as the table sees it: one member answering at once, one taking the reply.
struct EchoArea {
    // Echoes the method name it was called with, which lets a test see what the table passed on.
    BridgeResponse now(const BridgeCall& call) { return call.succeed({{"row", std::string(call.method)}}); }
    // Keeps the reply unanswered, so the test decides when the answer goes out.
    void later(const BridgeCall&, BridgeReply reply) { kept.push_back(std::move(reply)); }
    std::vector<BridgeReply> kept;
};

TEST(BridgeMethodTable, TheFirstRowOfARepeatedNameWins) {
    BridgeMethodTable table({"a.b", "a.b"});
    EchoArea area;
    // Binding goes by name and reaches the first of the two rows. The second keeps an empty
    // handler, and a lookup never returns it.
    table.bind("a.b", area, &EchoArea::now);
    EXPECT_EQ(table.find("a.b"), &table.rows()[0]);
    EXPECT_TRUE(table.rows()[0].handler);
    EXPECT_FALSE(table.rows()[1].handler);
}

TEST(BridgeMethodTable, RowsBindMembersThatAnswerAtOnceOrLater) {
    BridgeMethodTable table({"area.now", "area.later"});
    EchoArea area;
    table.bind("area.now", area, &EchoArea::now);
    table.bind("area.later", area, &EchoArea::later);
    sim::SimLog log;
    // The receiver written here plays the dispatcher's part: it looks up the row, then hands its
    // handler the call and the reply.
    WebUIBridge bridge(
        [&](const BridgeRequest& request, const std::shared_ptr<WebView>& view, BridgeReply reply) {
            const BridgeMethodTable::Row* row = table.find(request.type);
            ASSERT_TRUE(row && row->handler) << request.type;
            row->handler(BridgeCall{request.id, row->name, request.payload, view},
                         std::move(reply));
        },
        log);
    auto view = std::make_shared<sim::SimWebView>();
    for (const char* method : {"area.now", "area.later"}) {
        // Each request uses its method name as its id too, so an answer shows which request it
        // belongs to.
        bridge.handleScriptMessage({"qvtBridge", ScriptMessage::BodyKind::string,
                                    R"({"id":")" + std::string(method) + R"(","type":")" + method + R"("})",
                                    view});
    }
    auto answered = test::responses(*view);
    // Two requests went in but one answer is out, because the second reply is still held in
    // `area.kept`.
    ASSERT_EQ(answered.size(), 1u);
    EXPECT_EQ(answered[0], BridgeResponse::success("area.now", JSONValue::Object{{"row", "area.now"}}));
    ASSERT_EQ(area.kept.size(), 1u);
    // The reply must still reach the view although the receiver returned long ago. Success without
    // values is compared as a response of its own.
    std::move(area.kept[0]).succeed();
    EXPECT_EQ(test::responses(*view).back(), BridgeResponse::success("area.later"));
}

// The harness is never launched, so there is no coordinator yet. An unknown name and an empty one
// get the same error as real methods, which shows that the coordinator is checked before the name
// is looked up.
TEST(BridgeDispatch, WithoutACoordinatorEveryRequestIsAnsweredCoordinatorUnavailable) {
    AppHarness harness;
    sim::SimLog log;
    // A bridge of the test's own stands in front of the application's dispatcher, so the answers
    // do not depend on what launching sets up.
    WebUIBridge bridge(BridgeDispatcher::receiveBridgeRequest(harness.app->dispatcher()), log);
    auto view = std::make_shared<sim::SimWebView>();
    for (const char* type : {"settings.snapshot", "window.open", "no.such.method", ""}) {
        bridge.handleScriptMessage({"qvtBridge", ScriptMessage::BodyKind::string,
                                    R"({"id":"r1","type":")" + std::string(type) + R"("})", view});
        BridgeResponse response = test::responses(*view).back();
        EXPECT_EQ(response.id, "r1");
        EXPECT_FALSE(response.ok);
        EXPECT_FALSE(response.result);
        EXPECT_EQ(response.error, (BridgeError{"coordinator_unavailable", "Window coordinator not ready"}))
            << type;
    }
    EXPECT_EQ(test::responses(*view).size(), 4u);
}

TEST(BridgeDispatch, ACoordinatorThatCouldNotBeMadeLeavesRequestsUnanswerableButAnswered) {
    sim::SimMac mac;
    // The factory returns null, which plays a coordinator that could not be made. Launching must
    // still leave a bridge that answers, and the reason must be in the log as an error.
    auto app = AppHarness::makeApp(mac, [](const AppComposition::LaunchContext&) { return nullptr; });
    app->delegate().applicationDidFinishLaunching();
    auto view = std::make_shared<sim::SimWebView>();
    app->bridge()->didReceiveScriptMessage(
        {"qvtBridge", ScriptMessage::BodyKind::string, R"({"id":"7","type":"settings.snapshot"})", view});
    auto answers = test::responses(*view);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].error->code, "coordinator_unavailable");
    EXPECT_TRUE(mac.log.contains(LogLevel::error, "no window coordinator"));
}

// The application is launched here, so the missing coordinator no longer hides the name check. The
// names are near misses, such as "taskbar.pins", which is only the beginning of real ones.
TEST(BridgeDispatch, AnUnknownMethodIsUnsupported) {
    AppHarness harness;
    harness.launch();
    for (const char* type : {"Window.open", "window.open ", "settings", "taskbar.pins", "x"}) {
        BridgeResponse response = harness.send(type);
        EXPECT_FALSE(response.ok);
        EXPECT_FALSE(response.result);
        EXPECT_EQ(response.error, (BridgeError{"unsupported", "Unsupported bridge message"})) << type;
    }
}

TEST(BridgeDispatch, AMethodOfAMissingSubsystemSaysItIsNotAvailableYet) {
    AppHarness harness;
    harness.launch();
    int unavailable = 0;
    for (const auto& row : harness.app->dispatcher()->table().rows()) {
        // Only rows without a handler are sent a request. The count after the loop requires that
        // there are none, so a row that loses its handler fails the test even if its error text is
        // right.
        if (row.handler) continue;
        ++unavailable;
        BridgeResponse response = harness.send(std::string(row.name), JSONValue::Object{{"window", "start"}});
        EXPECT_FALSE(response.ok);
        EXPECT_EQ(response.error,
                  (BridgeError{"not_available", std::string(row.name) + " is not available yet"}));
    }
    // Every method has its handler now (2 settings, 4 AI, 14 window rows, 2 thumbnail rows, 5
    // taskbar-popup rows, 2 media, 1 calendar, 2 language, 7 quick-settings, 7 permission and system,
    // 2 tray, 7 taskbar items and pins, 2 search, 5 application, 1 start, 6 notification and 3
    // context-menu requests).
    EXPECT_EQ(unavailable, 0);
}

TEST(BridgeDispatch, OnceTheDelegateIsGoneTheBridgeAnswersBridgeUnavailable) {
    AppHarness harness;
    harness.launch();
    // This copy keeps the bridge alive past the application. Without it the reset below could
    // destroy the bridge before the request is sent.
    std::shared_ptr<WebUIBridge> bridge = harness.app->bridge();
    // From here on the harness's borrowed pointers to the settings store and the permission centre
    // must not be used.
    harness.app.reset();
    bridge->didReceiveScriptMessage({"qvtBridge", ScriptMessage::BodyKind::string,
                                     R"({"id":"9","type":"settings.snapshot"})", harness.view});
    auto answers = test::responses(*harness.view);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0], BridgeResponse::failure("9", {"bridge_unavailable", "Bridge not ready"}));
}

// ---- every method, any payload: exactly one answer, never a crash ----

class RandomPayloads {
public:
    // A fixed seed repeats the same payloads on each run with the same standard library. The
    // generator's numbers are set by the C++ standard, but the way a distribution maps them to a
    // range is not, so another library may give other payloads.
    explicit RandomPayloads(unsigned seed) : random_(seed) {}

    JSONValue::Object object(int depth) {
        JSONValue::Object object;
        int members = pick(0, 5);
        // The right side of an assignment is evaluated first, so a value is drawn before its key
        // and the sequence of draws is fixed. A key drawn twice overwrites the earlier member, so
        // five draws may leave fewer than five members.
        for (int i = 0; i < members; ++i) object[key()] = value(depth + 1);
        return object;
    }

private:
    std::string key() {
        static const std::vector<std::string> keys = {
            "path",      "value", "window", "anchor",     "windowId", "bundleId", "id",        "ids",
            "size",      "frame", "query",  "permission", "pane",     "level",    "enabled",   "command",
            "source",    "start", "end",    "order",      "prompt",   "key",      "sessionId", "windowIds",
            "minimized", "x",     "width",  "kind",       "url",      "",
        };
        // One key in ten is taken from the texts, so member names with quotes or backslashes occur
        // too.
        if (pick(0, 9) == 0) return text();
        return keys[pick(0, static_cast<int>(keys.size()) - 1)];
    }
    std::string text() {
        // Mixes real settings paths with quotes and backslashes, which would end a script's string
        // literal early if they were not escaped, and with words such as "null" and "1" that must
        // remain strings.
        static const std::vector<std::string> texts = {
            "",
            "start",
            "taskbar",
            "taskbar.size",
            "trackpad.middleClick.enabled",
            "taskbar.showWindowPreviews",
            "large",
            "'); alert(1); ('",
            "\\",
            "\xE2\x80\xA8",
            "com.apple.finder",
            "null",
            "1",
            "true",
            "dock.hideDockOnLaunch",
            "settings",
            "\"quoted\"",
            std::string(300, 'x'),
        };
        return texts[pick(0, static_cast<int>(texts.size()) - 1)];
    }
    JSONValue value(int depth) {
        // Depth limits the nesting. The outermost object draws its values at depth 1 and each
        // level adds one; at depth 4 the range shrinks to cases 0 to 3, which are plain values, so
        // the recursion ends.
        switch (pick(0, depth > 3 ? 3 : 5)) {
            case 0: return text();
            case 1: {
                // Covers values that are hard to convert to an integer: a fraction, numbers near
                // the limits of a double, and 4294967296, which is one more than 32 unsigned bits
                // can hold.
                static const std::vector<double> numbers = {0,     1,      -1,           0.5,
                                                            1e308, -1e308, 4294967296.0, 240.5};
                return numbers[pick(0, static_cast<int>(numbers.size()) - 1)];
            }
            case 2: return pick(0, 1) == 1;
            case 3: return nullptr;
            case 4: return object(depth);
            default: {
                JSONValue::Array array;
                for (int i = pick(0, 4); i > 0; --i) array.push_back(value(depth + 1));
                return array;
            }
        }
    }
    // Both ends are included, which is why callers pass the size of a list minus one.
    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

    std::mt19937 random_;
};

TEST(BridgeDispatchProperty, EveryMethodAnswersEveryPayloadExactlyOnce) {
    AppHarness harness;
    harness.launch();
    // The user cancels every file panel, so a request that waits for one is answered as well.
    harness.mac.panels.setOpenPanelAnswer(std::optional<std::string>());
    RandomPayloads random(20260612);
    std::vector<std::optional<JSONValue::Object>> fixed = {
        std::nullopt,
        JSONValue::Object{},
        JSONValue::Object{{"path", nullptr}, {"value", nullptr}, {"window", nullptr}, {"anchor", nullptr}},
        JSONValue::Object{{"path", 1}, {"value", JSONValue::Array{}}, {"window", true}, {"anchor", "x"}},
        JSONValue::Object{{"window", "Start"},
                          {"anchor", JSONValue::Object{{"x", 0}, {"y", 0}, {"width", 0}}}},
    };
    for (const auto& row : harness.app->dispatcher()->table().rows()) {
        std::vector<std::optional<JSONValue::Object>> payloads = fixed;
        // The generator runs on from row to row, so each method gets different payloads. With the
        // 5 fixed ones that makes 45 requests a row, or 3240 for the 72 methods, and a new row
        // changes the payloads of the rows after it.
        for (int i = 0; i < 40; ++i) payloads.emplace_back(random.object(0));
        for (const auto& payload : payloads) {
            // The harness itself checks that there is exactly one answer with the right id. What
            // is left to check here is its shape: an error with a code and a message, or a result.
            BridgeResponse response = harness.send(std::string(row.name), payload);
            if (!response.ok) {
                ASSERT_TRUE(response.error) << row.name;
                EXPECT_FALSE(response.error->code.empty()) << row.name;
                EXPECT_FALSE(response.error->message.empty()) << row.name;
            } else {
                EXPECT_TRUE(response.result) << row.name;
            }
        }
    }
    // Payloads that are not objects at all: null counts as none, anything else makes the request
    // unreadable; either way exactly one answer comes back.
    for (const auto& row : harness.app->dispatcher()->table().rows()) {
        // These go in as raw JSON text, because the harness's `send` can only carry an object or
        // nothing.
        for (const char* payload : {"null", "[1,2]", "\"text\"", "7", "true"}) {
            std::string body =
                R"({"id":"p","type":")" + std::string(row.name) + R"(","payload":)" + payload + "}";
            std::size_t before = harness.view->evaluatedScripts.size();
            harness.app->bridge()->didReceiveScriptMessage(
                {"qvtBridge", ScriptMessage::BodyKind::string, body, harness.view});
            // Requests that answer later (media) get their bounded waits in virtual time.
            harness.mac.runtime.advance(2.0);
            std::vector<std::string> fresh(harness.view->evaluatedScripts.begin() + before,
                                           harness.view->evaluatedScripts.end());
            std::size_t answers = 0;
            // Looks for the quoted event name in the script text. Events that the request set off
            // carry another name and add 0.
            for (const auto& script : fresh) answers += script.find("'qvt:response'") != std::string::npos;
            EXPECT_EQ(answers, 1u) << body;
        }
    }
    // A request whose body is not a request at all is answered too.
    harness.app->bridge()->didReceiveScriptMessage(
        {"qvtBridge", ScriptMessage::BodyKind::string, "[1,2]", harness.view});
    // No id can be read from an array, so the answer uses "unknown" in its place.
    EXPECT_EQ(test::responses(*harness.view).back().id, "unknown");
}

}  // namespace
}  // namespace qvt
