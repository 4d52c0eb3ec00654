/*
 * Drives a WebUIBridge from both ends: script messages go in through handleScriptMessage, and what
 * the bridge sends comes out as JavaScript text in the evaluatedScripts of simulated web views.
 * The base fixture puts a recording handler in between, so a test can check both what the handler
 * was given and what the page would run. Expected scripts are mostly compared as whole strings,
 * which pins member order, escaping and the order of delivery. A second fixture adds a durability
 * gate that keeps the bridge's callbacks, so tests decide when, and in which order, held answers
 * are released.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/bridge/WebUIBridge.h"
#include "platform/sim/SimLog.h"
#include "platform/sim/SimWebView.h"
#include "support/DeliveryScript.h"

namespace qvt {
namespace {

using Kind = ScriptMessage::BodyKind;

// The id is the word "unknown" even when the bad message carried a readable one: a body of
// {"id":"1"} without a type is answered with this same script.
constexpr const char* kMalformedScript =
    "window.dispatchEvent(new CustomEvent('qvt:response', { detail: JSON.parse('"
    "{\"id\":\"unknown\",\"ok\":false,\"error\":{\"code\":\"invalid_request\",\"message\":\"Malformed bridge "
    "message\"}}') }));";

// Pastes the JSON in unescaped, so it fits only text without apostrophes, backslashes or line
// breaks; anything else would differ from what the bridge writes.
std::string responseScript(const std::string& json) {
    return "window.dispatchEvent(new CustomEvent('qvt:response', { detail: JSON.parse('" + json + "') }));";
}

// Spells the script out independently of WebUIBridge::eventScript, which encodes a BridgeEvent and
// can fail, so expected values do not come from the code under test.
std::string eventScript(const std::string& json) {
    return "window.dispatchEvent(new CustomEvent('qvt:event', { detail: JSON.parse('" + json + "') }));";
}

// The message refers to its view weakly, so the caller's shared pointer has to outlive the
// handling for an answer to arrive.
ScriptMessage message(Kind kind, std::optional<std::string> body, const std::shared_ptr<WebView>& view) {
    return ScriptMessage{"qvtBridge", kind, std::move(body), view};
}

// A bridge whose handler records what it was called with and answers with what the test sets.
class BridgeTest : public testing::Test {
protected:
    // Holds its view strongly: as long as a call stays recorded, that view cannot be destroyed. A
    // test that needs a view to die has to clear the calls first.
    struct Call {
        BridgeRequest request;
        std::shared_ptr<WebView> webView;
    };

    // Declared ahead of the bridge because members are initialised in this order and the bridge is
    // constructed with the log.
    sim::SimLog log;
    std::vector<Call> calls;
    // Looked up anew on each call through the captured fixture, so a test may replace it after the
    // bridge has been built.
    std::function<BridgeResponse(const BridgeRequest&)> answer = [](const BridgeRequest& request) {
        return BridgeResponse::success(request.id);
    };
    // The call is recorded before the answer is produced, so it is kept even when the answer
    // throws.
    WebUIBridge bridge{[this](const BridgeRequest& request, const std::shared_ptr<WebView>& view) {
                           calls.push_back({request, view});
                           return answer(request);
                       },
                       log};
    // Not registered with the bridge here. Answers reach it anyway, since they go to the message's
    // own sender; tests that broadcast must call addWebView first.
    std::shared_ptr<sim::SimWebView> view = std::make_shared<sim::SimWebView>();
};

// ---- reading requests ---------------------------------------------------------------------------

struct ParseCase {
    const char* name;
    Kind kind;
    // No value and an empty string are different inputs, and the cases cover both; each ends as
    // malformed.
    std::optional<std::string> body;
    std::optional<BridgeRequest> expected;  // nothing: malformed
    // GoogleTest finds this by argument lookup and prints the case name instead of a dump of the
    // object's bytes.
    friend void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.name; }
};

// Shared by the cases that must give one and the same request: a missing payload, a null payload,
// a string body and unknown extra members.
const BridgeRequest kItems{"7", "taskbar.items", std::nullopt};

// The root object and the payload object add two levels around the arrays. With depth 2 the
// payload is {"a":[[]]} and the whole text is four levels deep, so kMaxDepth - 2 lands exactly on
// the limit.
std::string deepPayload(std::size_t depth) {
    return R"({"id":"1","type":"t","payload":{"a":)" + std::string(depth, '[') + std::string(depth, ']') +
           "}}";
}

class BridgeParse : public BridgeTest, public testing::WithParamInterface<ParseCase> {};

// Each case runs twice, once through the bridge with handler and view, and once through the parser
// alone; both must agree on whether the message is readable.
TEST_P(BridgeParse, HandlesTheBodyOrAnswersMalformed) {
    const ParseCase& c = GetParam();
    bridge.handleScriptMessage(message(c.kind, c.body, view));
    // An assertion rather than an expectation, because the checks below index the first script and
    // must not run on an empty list.
    ASSERT_EQ(view->evaluatedScripts.size(), 1u) << "exactly one answer";
    if (c.expected) {
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].request, *c.expected);
        EXPECT_EQ(calls[0].webView, view);
        // The id is inserted raw, which holds for é. The line separator in that same case sits in
        // the type, which an answer does not carry.
        EXPECT_EQ(view->evaluatedScripts[0],
                  responseScript(R"({"id":")" + c.expected->id + R"(","ok":true})"));
    } else {
        EXPECT_TRUE(calls.empty()) << "the handler never sees a malformed message";
        EXPECT_EQ(view->evaluatedScripts[0], kMalformedScript);
    }
    // Calls the static parser directly, so a wrong verdict can be told apart from a fault in
    // answering.
    EXPECT_EQ(WebUIBridge::parseRequest(message(c.kind, c.body, view)), c.expected);
}

// In NonASCIIText the separator arrives as a JSON escape and has to be decoded to the character.
// StringPayload and TopLevelString hold JSON inside a JSON string, which is not unwrapped.
// OtherBodyIsNeverReadAsText carries a perfectly readable body, so its kind alone decides.
// NestingAtTheLimit takes its expected request from the decoder itself, and 100000 levels must
// come back as malformed rather than exhaust the stack.
INSTANTIATE_TEST_SUITE_P(
    Cases, BridgeParse,
    testing::Values(
        ParseCase{"DictionaryWithoutPayload", Kind::dictionary, R"({"id":"7","type":"taskbar.items"})",
                  kItems},
        ParseCase{"NullPayloadIsNoPayload", Kind::dictionary,
                  R"({"id":"7","type":"taskbar.items","payload":null})", kItems},
        ParseCase{"StringBodyGivesTheSameRequest", Kind::string, R"({"id":"7","type":"taskbar.items"})",
                  kItems},
        ParseCase{
            "PayloadObject", Kind::dictionary,
            R"({"id":"a","type":"window.open","payload":{"window":"start","n":[1,true,null]}})",
            BridgeRequest{"a", "window.open",
                          JSONValue::Object{{"window", "start"}, {"n", JSONValue::Array{1, true, nullptr}}}}},
        ParseCase{"UnknownMembersAreIgnored", Kind::string,
                  R"({"extra":[1],"id":"7","type":"taskbar.items","x":{}})", kItems},
        ParseCase{"NonASCIIText", Kind::string, "{\"id\":\"\u00e9\",\"type\":\"t\\u2028\"}",
                  BridgeRequest{"\u00e9", "t\u2028", std::nullopt}},
        ParseCase{"NumericId", Kind::dictionary, R"({"id":7,"type":"x"})", std::nullopt},
        ParseCase{"NullId", Kind::dictionary, R"({"id":null,"type":"x"})", std::nullopt},
        ParseCase{"MissingId", Kind::dictionary, R"({"type":"x"})", std::nullopt},
        ParseCase{"MissingType", Kind::dictionary, R"({"id":"1"})", std::nullopt},
        ParseCase{"BooleanType", Kind::dictionary, R"({"id":"1","type":true})", std::nullopt},
        ParseCase{"ArrayPayload", Kind::dictionary, R"({"id":"1","type":"x","payload":[]})", std::nullopt},
        ParseCase{"StringPayload", Kind::string, R"({"id":"1","type":"x","payload":"{}"})", std::nullopt},
        ParseCase{"TopLevelArray", Kind::string, R"([{"id":"1","type":"x"}])", std::nullopt},
        ParseCase{"TopLevelString", Kind::string, R"("{\"id\":\"1\",\"type\":\"x\"}")", std::nullopt},
        ParseCase{"NotJSON", Kind::string, "id=1&type=x", std::nullopt},
        ParseCase{"EmptyString", Kind::string, "", std::nullopt},
        ParseCase{"InvalidUTF8", Kind::string, "{\"id\":\"\xff\",\"type\":\"x\"}", std::nullopt},
        ParseCase{"DictionaryTheSerializerRejected", Kind::dictionary, std::nullopt, std::nullopt},
        ParseCase{"OtherBody", Kind::other, std::nullopt, std::nullopt},
        ParseCase{"OtherBodyIsNeverReadAsText", Kind::other, R"({"id":"7","type":"taskbar.items"})",
                  std::nullopt},
        ParseCase{"NestingAtTheLimit", Kind::string, deepPayload(JSONValue::kMaxDepth - 2),
                  BridgeRequest::decode(deepPayload(JSONValue::kMaxDepth - 2)).valueOr(BridgeRequest{})},
        ParseCase{"NestingBeyondTheLimit", Kind::string, deepPayload(100000), std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// The limit case above computes its expected value with this same decoder and would fall back to
// an empty request, so success and the id are asserted separately here.
TEST_F(BridgeTest, NestingAtTheLimitIsAReadableRequest) {
    auto request = BridgeRequest::decode(deepPayload(JSONValue::kMaxDepth - 2));
    // The streamed part is evaluated only when the assertion fails, so error() is not called on a
    // good result.
    ASSERT_TRUE(request.ok()) << request.error().message;
    EXPECT_EQ(request->id, "1");
}

TEST_F(BridgeTest, MessageWithoutSendingViewIsDroppedUnanswered) {
    std::weak_ptr<WebView> gone;
    {
        // Lives only in this block. Registering it does not prolong its life, so the weak pointer
        // is expired once the block ends.
        auto closed = std::make_shared<sim::SimWebView>();
        bridge.addWebView(closed);
        gone = closed;
    }
    // One sender never had a view and the other's view has been destroyed. With nobody to receive
    // an answer, the readable request must not reach the handler either, so no action is taken for
    // a page that is gone.
    for (const auto& sender : {std::weak_ptr<WebView>(), gone}) {
        bridge.handleScriptMessage(
            ScriptMessage{"qvtBridge", Kind::string, R"({"id":"7","type":"taskbar.items"})", sender});
        bridge.handleScriptMessage(ScriptMessage{"qvtBridge", Kind::string, "garbage", sender});
    }
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(view->evaluatedScripts.empty());
}

// Neither view is registered, so the answers can only be routed by each message's sender. Nothing
// is pumped between the calls: the answer is there when handleScriptMessage returns.
TEST_F(BridgeTest, EachMessageIsAnsweredBeforeTheNextAndInItsOwnView) {
    auto other = std::make_shared<sim::SimWebView>();
    bridge.handleScriptMessage(message(Kind::string, R"({"id":"1","type":"a"})", view));
    bridge.handleScriptMessage(message(Kind::string, R"({"id":"2","type":"b"})", other));
    bridge.handleScriptMessage(message(Kind::string, "nonsense", other));
    EXPECT_EQ(view->evaluatedScripts, std::vector<std::string>{responseScript(R"({"id":"1","ok":true})")});
    EXPECT_EQ(other->evaluatedScripts,
              (std::vector<std::string>{responseScript(R"({"id":"2","ok":true})"), kMalformedScript}));
    // Three messages but two calls, as the malformed one is answered without the handler.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].webView, other);
}

// Follows the whole route: the configuration hands the bridge to the page, the page posts, the
// bridge calls the handler, and the answer returns as a script evaluated in the posting page.
TEST(WebUIBridgeRegistered, PagePostingToItsHandlerIsAnsweredInThatPage) {
    sim::SimLog log;
    // Held by a shared pointer because the view configuration takes the bridge as one of its
    // message handlers.
    auto bridge = std::make_shared<WebUIBridge>(
        [](const BridgeRequest& request, const std::shared_ptr<WebView>& sender) {
            // Putting the sender's identifier in the result shows in the answer itself which view
            // the handler was given.
            return BridgeResponse::success(request.id,
                                           JSONValue::Object{{"view", double(sender->identifier())}});
        },
        log);
    WebViewConfiguration configuration;
    // The handler has to be in the configuration before the page is built from it.
    configuration.scriptMessageHandlers.push_back({std::string(WebUIBridge::kHandlerName), bridge});
    auto page = std::make_shared<sim::SimWebView>(configuration);
    bridge->addWebView(page);

    // The name is written out instead of taken from kHandlerName, so a changed constant no longer
    // matches what pages post to.
    ASSERT_TRUE(
        page->postScriptMessage("qvtBridge", Kind::dictionary, R"({"id":"p1","type":"taskbar.items"})"));
    ASSERT_EQ(page->evaluatedScripts.size(), 1u);
    // Reads the script back into an event name and a JSON value, so the comparison below does not
    // depend on how the text was laid out or escaped.
    auto delivered = test::readDeliveryScript(page->evaluatedScripts[0]);
    ASSERT_TRUE(delivered.has_value());
    EXPECT_EQ(delivered->eventName, "qvt:response");
    EXPECT_TRUE(
        delivered->detail ==
        JSONValue(JSONValue::Object{{"id", "p1"},
                                    {"ok", true},
                                    {"result", JSONValue::Object{{"view", double(page->identifier())}}}}));
}

// ---- answering ----------------------------------------------------------------------------------

struct AnswerCase {
    const char* name;
    BridgeResponse response;
    // The JSON alone, without the script around it; responseScript adds that when comparing.
    std::string expectedJSON;
    friend void PrintTo(const AnswerCase& c, std::ostream* os) { *os << c.name; }
};

class BridgeAnswer : public BridgeTest, public testing::WithParamInterface<AnswerCase> {};

TEST_P(BridgeAnswer, DeliversTheExactScript) {
    // GetParam is a static member, so the lambda needs no capture to reach the current case.
    answer = [](const BridgeRequest&) { return GetParam().response; };
    bridge.handleScriptMessage(message(Kind::dictionary, R"({"id":"7","type":"x"})", view));
    ASSERT_EQ(view->evaluatedScripts.size(), 1u);
    EXPECT_EQ(view->evaluatedScripts[0], responseScript(GetParam().expectedJSON));
}

// JSON has no notation for it, so a value holding it can be built in memory but not encoded.
const double kNaN = std::nan("");

// Members come out as id, ok, result, error, and a result's own keys are sorted: state and n go
// in, n and state come out. "Caf\xC3" ends in a lead byte without its continuation, and "\xE2\x82"
// is two bytes of a three-byte character, so neither is valid UTF-8. The encoding failures still
// carry id 7, so the page can match them to its request.
INSTANTIATE_TEST_SUITE_P(
    Cases, BridgeAnswer,
    testing::Values(
        AnswerCase{"OnlyIdAndOk", BridgeResponse::success("7"), R"({"id":"7","ok":true})"},
        AnswerCase{"EmptyResult", BridgeResponse::success("7", JSONValue::Object{}),
                   R"({"id":"7","ok":true,"result":{}})"},
        AnswerCase{"Result", BridgeResponse::success("7", JSONValue::Object{{"state", "opened"}, {"n", 2.5}}),
                   R"({"id":"7","ok":true,"result":{"n":2.5,"state":"opened"}})"},
        AnswerCase{"Error", BridgeResponse::failure("7", {"invalid_payload", "Missing window"}),
                   R"({"id":"7","ok":false,"error":{"code":"invalid_payload","message":"Missing window"}})"},
        AnswerCase{
            "ErrorWithResult",
            BridgeResponse::failure("7", {"permission_denied", "No"},
                                    JSONValue::Object{{"missing", JSONValue::Array{"a"}}}),
            R"({"id":"7","ok":false,"result":{"missing":["a"]},"error":{"code":"permission_denied","message":"No"}})"},
        // Every readable request gets its answer even when the handler's response cannot be written.
        AnswerCase{
            "NonFiniteResultBecomesEncodingFailure",
            BridgeResponse::success("7", JSONValue::Object{{"volume", kNaN}}),
            R"({"id":"7","ok":false,"error":{"code":"encoding_failed","message":"Response could not be encoded"}})"},
        AnswerCase{
            "InvalidUTF8ResultBecomesEncodingFailure",
            BridgeResponse::success("7", JSONValue::Object{{"title", "Caf\xC3"}}),
            R"({"id":"7","ok":false,"error":{"code":"encoding_failed","message":"Response could not be encoded"}})"},
        AnswerCase{
            "InvalidUTF8ErrorMessageBecomesEncodingFailure",
            BridgeResponse::failure("7", {"failed", "bad \xE2\x82"}),
            R"({"id":"7","ok":false,"error":{"code":"encoding_failed","message":"Response could not be encoded"}})"},
        // A reply always answers with its request's id, whatever the handler's response carries.
        AnswerCase{"ResponseIdIsTheRequests", BridgeResponse::success("8"), R"({"id":"7","ok":true})"}),
    [](const auto& info) { return std::string(info.param.name); });

// Calling sendResponse directly means there is no request whose id could replace the bad one. The
// bytes C0 AF are an overlong form and not valid UTF-8, so even an error answer could not be
// written with this id, and "unknown" takes its place.
TEST_F(BridgeTest, AResponseWithAnUnwritableIdFallsBackToUnknown) {
    bridge.sendResponse(BridgeResponse::success("\xC0\xAF"), *view);
    EXPECT_EQ(
        view->evaluatedScripts,
        std::vector<std::string>{responseScript(
            R"({"id":"unknown","ok":false,"error":{"code":"encoding_failed","message":"Response could not be encoded"}})")});
}

// Infinity fails to encode just as NaN does. The page gets a general error, and the log line names
// the request by its id.
TEST_F(BridgeTest, EncodingFailureIsLogged) {
    answer = [](const BridgeRequest& request) {
        return BridgeResponse::success(request.id,
                                       JSONValue::Object{{"n", std::numeric_limits<double>::infinity()}});
    };
    bridge.handleScriptMessage(message(Kind::string, R"({"id":"42","type":"quickSettings.state"})", view));
    EXPECT_TRUE(log.contains(LogLevel::error, "bridge response encoding failed id=42"));
}

TEST_F(BridgeTest, HandlerThatThrowsStillAnswers) {
    // The return type has to be spelled out: a body that only throws would deduce void, which does
    // not convert to the function type of answer.
    answer = [](const BridgeRequest&) -> BridgeResponse { throw std::runtime_error("boom"); };
    bridge.handleScriptMessage(message(Kind::string, R"({"id":"9","type":"x"})", view));
    EXPECT_EQ(view->evaluatedScripts,
              std::vector<std::string>{responseScript(
                  R"({"id":"9","ok":false,"error":{"code":"internal_error","message":"Request failed"}})")});
    // The exception's text goes to the log only; the page is told "Request failed" and never sees
    // "boom".
    EXPECT_TRUE(log.contains(LogLevel::error, "bridge handler failed type=x error=boom"));
}

TEST_F(BridgeTest, HandlerThatThrowsSomethingElseStillAnswers) {
    // Not every throw is a std::exception; none may unwind into the platform's message callback.
    answer = [](const BridgeRequest&) -> BridgeResponse { throw 42; };
    bridge.handleScriptMessage(message(Kind::string, R"({"id":"10","type":"y"})", view));
    EXPECT_EQ(view->evaluatedScripts,
              std::vector<std::string>{responseScript(
                  R"({"id":"10","ok":false,"error":{"code":"internal_error","message":"Request failed"}})")});
    // An int has no what() to report, so the expected log text ends after the type.
    EXPECT_TRUE(log.contains(LogLevel::error, "bridge handler failed type=y"));
}

// ---- events -------------------------------------------------------------------------------------

TEST_F(BridgeTest, SendEventDeliversToOneView) {
    auto other = std::make_shared<sim::SimWebView>();
    bridge.addWebView(view);
    // Registered too, so that its empty script list shows a targeted event is not broadcast.
    bridge.addWebView(other);
    bridge.sendEvent("window.close", JSONValue::Object{{"window", "start"}}, *view);
    // Without a payload the member is left out of the JSON altogether, not written as null.
    bridge.sendEvent("taskbar.pointer", std::nullopt, *view);
    EXPECT_EQ(
        view->evaluatedScripts,
        (std::vector<std::string>{eventScript(R"({"type":"window.close","payload":{"window":"start"}})"),
                                  eventScript(R"({"type":"taskbar.pointer"})")}));
    EXPECT_TRUE(other->evaluatedScripts.empty());
}

// An answer that cannot be encoded is replaced by an error answer because a request is waiting for
// it. Nobody waits for an event, so no substitute is sent, whether it was aimed at one view or
// broadcast.
TEST_F(BridgeTest, EventThatCannotBeEncodedIsDroppedWithAnErrorLine) {
    bridge.addWebView(view);
    bridge.sendEvent("quickSettings.stateChanged", JSONValue::Object{{"volume", kNaN}}, *view);
    bridge.broadcastEvent("taskbar.itemsChanged", JSONValue::Object{{"title", "\xFF"}});
    EXPECT_TRUE(view->evaluatedScripts.empty());
    EXPECT_TRUE(
        log.contains(LogLevel::error, "bridge event encoding failed type=quickSettings.stateChanged"));
    EXPECT_TRUE(log.contains(LogLevel::error, "bridge event encoding failed type=taskbar.itemsChanged"));
}

// Having no views is an ordinary state and must not leave a line in the log.
TEST_F(BridgeTest, BroadcastWithoutViewsDoesNothing) {
    bridge.broadcastEvent("settings.changed", JSONValue::Object{});
    EXPECT_TRUE(bridge.webViews().empty());
    EXPECT_TRUE(log.entries().empty());
}

TEST_F(BridgeTest, BroadcastReachesOnlyLiveViewsOnce) {
    auto second = std::make_shared<sim::SimWebView>();
    auto closed = std::make_shared<sim::SimWebView>();
    bridge.addWebView(view);
    bridge.addWebView(closed);
    bridge.addWebView(second);
    bridge.addWebView(view);  // registered twice, delivered once
    // Drops the only strong reference while the bridge still has the view registered, so the
    // broadcast has to skip an expired entry between two live ones.
    closed.reset();

    bridge.broadcastEvent("settings.changed", JSONValue::Object{{"taskbar", JSONValue::Object{}}});

    const std::string expected = eventScript(R"({"type":"settings.changed","payload":{"taskbar":{}}})");
    EXPECT_EQ(view->evaluatedScripts, std::vector<std::string>{expected});
    EXPECT_EQ(second->evaluatedScripts, std::vector<std::string>{expected});
    // Live views are listed in the order of their first registration, and registering again
    // neither adds an entry nor moves one.
    EXPECT_EQ(bridge.webViews(), (std::vector<std::shared_ptr<WebView>>{view, second}));
}

TEST_F(BridgeTest, BridgeDoesNotKeepItsViewsAlive) {
    // Has to be weak itself, or the watcher would keep alive the very view it observes.
    std::weak_ptr<sim::SimWebView> watch;
    {
        auto panelView = std::make_shared<sim::SimWebView>();
        watch = panelView;
        bridge.addWebView(panelView);
    }
    EXPECT_TRUE(watch.expired());
    EXPECT_TRUE(bridge.webViews().empty());
}

// The handler calls back into the bridge while a message is still being handled. The event goes
// out at once and the answer follows when the handler returns, so broadcastEvent must work in the
// middle of handleScriptMessage.
TEST_F(BridgeTest, HandlerMaySendEventsBeforeItsAnswer) {
    bridge.addWebView(view);
    answer = [this](const BridgeRequest& request) {
        bridge.broadcastEvent("tray.itemsChanged", std::nullopt);
        return BridgeResponse::success(request.id);
    };
    bridge.handleScriptMessage(message(Kind::string, R"({"id":"1","type":"tray.reorder"})", view));
    EXPECT_EQ(view->evaluatedScripts,
              (std::vector<std::string>{eventScript(R"({"type":"tray.itemsChanged"})"),
                                        responseScript(R"({"id":"1","ok":true})")}));
}

// ---- answers held until their change is saved ---------------------------------------------------

// A bridge whose successes wait for a gate the test opens, as they do while a change is being written.
class HeldAnswers : public BridgeTest {
protected:
    // The gate's return value is a contract: false declines, and the answer need not wait for a
    // save; true means the gate has taken the callback and calls it with the outcome. The members
    // it reads are declared below, but they are initialised before this body runs.
    HeldAnswers() {
        bridge.setDurabilityGate([this](std::function<void(Result<void>)> then) {
            if (!writing) return false;
            waiting.push_back(std::move(then));
            return true;
        });
        bridge.addWebView(view);
        bridge.addWebView(other);
    }

    // The id is the only thing that differs between requests, so it is what tells their answers
    // apart. The gate has been asked by the time this returns.
    void ask(const std::shared_ptr<WebView>& from, const std::string& id) {
        bridge.handleScriptMessage(message(Kind::string, R"({"id":")" + id + R"(","type":"taskbar.items"})", from));
    }

    // Releases the callback at the front, with success unless an error is passed. At least one
    // must be waiting, as front() on an empty vector is undefined. It is moved out and erased
    // before it is called, so a callback that leads back to the gate finds the list in order.
    void saved(Result<void> result = {}) {
        auto then = std::move(waiting.front());
        waiting.erase(waiting.begin());
        then(std::move(result));
    }

    // While true the gate holds each answer it is offered; once false it declines new ones, but
    // those already waiting stay until saved() is called.
    bool writing = true;
    std::vector<std::function<void(Result<void>)>> waiting;
    // A second registered page. Unless it asks something itself, no answer is held for it.
    std::shared_ptr<sim::SimWebView> other = std::make_shared<sim::SimWebView>();
};

// Holding works per page as a queue: answer 1 waits for its save, and the event and answer 2 line
// up behind it.
TEST_F(HeldAnswers, WhatIsSentAfterAHeldAnswerReachesItsPageAfterIt) {
    ask(view, "1");
    bridge.broadcastEvent("taskbar.itemsChanged", std::nullopt);
    // The gate no longer holds answer 2, so the only thing keeping it back is answer 1 in front.
    writing = false;
    ask(view, "2");
    EXPECT_TRUE(view->evaluatedScripts.empty());
    // A page with nothing held hears the event at once.
    EXPECT_EQ(other->evaluatedScripts, (std::vector<std::string>{eventScript(R"({"type":"taskbar.itemsChanged"})")}));

    // One release empties the whole queue, since just the first entry was waiting for a save.
    saved();
    EXPECT_EQ(view->evaluatedScripts,
              (std::vector<std::string>{responseScript(R"({"id":"1","ok":true})"),
                                        eventScript(R"({"type":"taskbar.itemsChanged"})"),
                                        responseScript(R"({"id":"2","ok":true})")}));
    // With the queue drained, events reach the page directly again.
    bridge.broadcastEvent("tray.itemsChanged", std::nullopt);
    EXPECT_EQ(view->evaluatedScripts.back(), eventScript(R"({"type":"tray.itemsChanged"})"));
}

TEST_F(HeldAnswers, AnswersReleasedOutOfOrderStillReachThePageInOrder) {
    ask(view, "1");
    ask(view, "2");
    // Makes the first saved() release the answer to request 2, which is then ready but has an
    // unsaved one in front.
    std::swap(waiting[0], waiting[1]);
    saved();
    EXPECT_TRUE(view->evaluatedScripts.empty());
    // A failed save turns the handler's success into a store_failed answer, and answer 2, saved
    // earlier, follows it at once.
    saved(Error{"io", "disk full"});
    EXPECT_EQ(view->evaluatedScripts,
              (std::vector<std::string>{
                  responseScript(R"({"id":"1","ok":false,"error":{"code":"store_failed","message":"The change could not be saved"}})"),
                  responseScript(R"({"id":"2","ok":true})")}));
    // The cause appears only in the log; the page gets a general message.
    EXPECT_TRUE(log.contains("bridge answer failed: change not saved id=1 error=disk full"));
}

TEST_F(HeldAnswers, AViewGoneWhileItsAnswerWasHeldLeavesNothingBehind) {
    auto watch = std::weak_ptr<sim::SimWebView>(view);
    ask(view, "1");
    bridge.broadcastEvent("taskbar.itemsChanged", std::nullopt);
    view.reset();
    // The recorded call holds the view strongly. Without this line the view would outlive the
    // reset and the test would not show what it is for.
    calls.clear();
    // Neither the bridge's queue nor the callback still waiting in the gate may keep the view
    // alive.
    EXPECT_TRUE(watch.expired());
    // The save finishes after the page is gone, so the callback has to cope with a view that no
    // longer exists.
    saved();
    writing = false;
    // A new view, perhaps where the old one stood, is not held back by what was held for the old.
    view = std::make_shared<sim::SimWebView>();
    bridge.addWebView(view);
    ask(view, "2");
    EXPECT_EQ(view->evaluatedScripts, (std::vector<std::string>{responseScript(R"({"id":"2","ok":true})")}));
}

// The callback runs inside the gate, before the gate returns true. The bridge must not take that
// true to mean the answer is still pending, nor send it again.
TEST_F(HeldAnswers, AGateThatAnswersAtOnceSendsTheAnswerOnceAndHoldsNothingBack) {
    struct Case {
        const char* what;
        Result<void> durable;
        std::string expected;
    };
    const std::vector<Case> cases{
        {"saved at once", Result<void>{}, responseScript(R"({"id":"1","ok":true})")},
        {"refused at once", Error{"io", "disk full"},
         responseScript(R"({"id":"1","ok":false,"error":{"code":"store_failed","message":"The change could not be saved"}})")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The view is shared by both rounds, so the scripts of the first must go before the second
        // is compared.
        view->evaluatedScripts.clear();
        // Replaces the gate installed by the fixture's constructor, so writing and waiting play no
        // part here.
        bridge.setDurabilityGate([durable = c.durable](std::function<void(Result<void>)> then) {
            then(durable);
            return true;
        });
        ask(view, "1");
        // Would stay queued if the bridge still believed an answer was held.
        bridge.broadcastEvent("tray.itemsChanged", std::nullopt);
        EXPECT_EQ(view->evaluatedScripts,
                  (std::vector<std::string>{c.expected, eventScript(R"({"type":"tray.itemsChanged"})")}));
    }
}

// ---- escaping -----------------------------------------------------------------------------------

struct EscapeCase {
    const char* name;
    std::string text;
    std::string expected;
    friend void PrintTo(const EscapeCase& c, std::ostream* os) { *os << c.name; }
};

// Needs no bridge or view, as the escaping is a static function.
class BridgeEscape : public testing::TestWithParam<EscapeCase> {};

TEST_P(BridgeEscape, EscapesForASingleQuotedLiteral) {
    EXPECT_EQ(WebUIBridge::escapeForJavaScriptLiteral(GetParam().text), GetParam().expected);
}

// A backslash before an apostrophe gives four characters: the backslash is doubled and the
// apostrophe gets its own. U+2027 and U+202A share their first two bytes, E2 80, with the
// separators, so the third byte has to be checked, and a text ending after E2 80 passes unchanged.
// Double quotes, tabs and a script end tag stay, as none of them ends a single-quoted literal.
INSTANTIATE_TEST_SUITE_P(
    Cases, BridgeEscape,
    testing::Values(EscapeCase{"Plain", "taskbar.items", "taskbar.items"},
                    EscapeCase{"Apostrophe", "it's", "it\\'s"}, EscapeCase{"Backslash", "a\\b", "a\\\\b"},
                    EscapeCase{"BackslashBeforeApostropheIsNotDoubledTwice", "\\'", "\\\\\\'"},
                    EscapeCase{"LineFeedAndCarriageReturn", "a\nb\rc", "a\\nb\\rc"},
                    EscapeCase{"LineAndParagraphSeparators", "a\u2028b\u2029c", "a\\u2028b\\u2029c"},
                    EscapeCase{"NeighboursOfTheSeparatorsStay", "\u2027\u202a\u20ac", "\u2027\u202a\u20ac"},
                    EscapeCase{"TruncatedSeparatorStays", "x\xE2\x80", "x\xE2\x80"},
                    EscapeCase{"Injection", "'); alert(1); ('", "\\'); alert(1); (\\'"},
                    EscapeCase{"ScriptEndTagAndTabStay", "</script>\t\"", "</script>\t\""}),
    [](const auto& info) { return std::string(info.param.name); });

// Two layers are applied and undone: JSON encoding, then escaping for the literal. A line feed
// first becomes backslash and n in the JSON, and that backslash is then doubled for the script, so
// reading back must reverse both in turn.
TEST(WebUIBridgeScript, DetailSurvivesEveryEscapedCharacter) {
    JSONValue::Object payload{
        {"text", "it's a \\ path\nnext\rline\u2028sep\u2029para'); alert(1); ('</script>"}};
    auto script = WebUIBridge::eventScript(BridgeEvent{"search.results", payload});
    ASSERT_TRUE(script.ok());
    auto delivered = test::readDeliveryScript(*script);
    ASSERT_TRUE(delivered.has_value()) << *script;
    EXPECT_EQ(delivered->eventName, "qvt:event");
    EXPECT_TRUE(delivered->detail ==
                JSONValue(JSONValue::Object{{"type", "search.results"}, {"payload", payload}}));
}

// The JSON goes in unescaped and deliveryScript does the escaping: the apostrophe in a'b gains a
// backslash, while the double quotes around it stay.
TEST(WebUIBridgeScript, DeliveryScriptShape) {
    EXPECT_EQ(
        WebUIBridge::deliveryScript("qvt:event", R"({"type":"a'b"})"),
        R"(window.dispatchEvent(new CustomEvent('qvt:event', { detail: JSON.parse('{"type":"a\'b"}') }));)");
}

}  // namespace
}  // namespace qvt
