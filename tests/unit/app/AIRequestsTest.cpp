/*
 * Drives the AI requests through a launched app whose keychain and network are simulated. A key
 * goes into the keychain first, since a chat without one is turned down. A chat then answers in
 * two steps: a response at once that only says it started, and later an ai.response event that
 * carries the request's id and either the text or an error. Replies arrive only as simulated time
 * is advanced, so tests can look at the moment between the two steps.
 */
#include <gtest/gtest.h>

#include "unit/app/AppTestSupport.h"

namespace qvt {
namespace {

using sim::SimNetwork;

constexpr const char* kOpenAI = "https://api.openai.com/v1/chat/completions";

class AIRequests : public ::testing::Test {
protected:
    void SetUp() override { harness.launch(); }

    BridgeResponse setKey(JSONValue key) {
        return harness.send("ai.setKey", JSONValue::Object{{"key", std::move(key)}});
    }
    BridgeResponse chat(JSONValue prompt) {
        return harness.send("ai.chat", JSONValue::Object{{"prompt", std::move(prompt)}});
    }
    // Wrapped in a JSONValue so that it compares directly with a response's result, which the
    // tests wrap the same way.
    static JSONValue hasKey(bool value) { return JSONValue(JSONValue::Object{{"hasKey", value}}); }

    test::AppHarness harness;
};

TEST_F(AIRequests, TheKeyIsStoredReportedAndClearedWithoutEverBeingAnswered) {
    EXPECT_EQ(JSONValue(*harness.send("ai.status").result), hasKey(false));
    BridgeResponse stored = setKey(" sk-secret-key ");
    ASSERT_TRUE(stored.ok);
    EXPECT_EQ(JSONValue(*stored.result), hasKey(true));
    EXPECT_EQ(JSONValue(*harness.send("ai.status").result), hasKey(true));
    BridgeResponse cleared = harness.send("ai.clearKey");
    ASSERT_TRUE(cleared.ok);
    EXPECT_EQ(JSONValue(*cleared.result), hasKey(false));
    // The fragment "secret" sits inside the key, so a leak is found whether the key is delivered
    // with its outer spaces or trimmed.
    for (const auto& delivery : test::deliveries(*harness.view)) {
        EXPECT_EQ(delivery.detail.encode()->find("secret"), std::string::npos);
    }
}

TEST_F(AIRequests, TheKeyStoreIsNeverAskedOnTheMainQueue) {
    int calls = 0;
    int onMainQueue = 0;
    // Runs on whatever queue touches the keychain, so isCurrent() tells where that access took
    // place.
    harness.mac.keychain.setAccessObserver([&] {
        ++calls;
        if (harness.mac.runtime.mainQueue().isCurrent()) ++onMainQueue;
    });
    ASSERT_TRUE(setKey("sk-secret-key").ok);
    ASSERT_TRUE(harness.send("ai.status").ok);
    ASSERT_TRUE(chat("hello").ok);
    ASSERT_TRUE(harness.send("ai.clearKey").ok);
    // Four requests that need the key should give at least four accesses. Without this check the
    // next one would also pass if the observer had not been called at all.
    EXPECT_GE(calls, 4);
    EXPECT_EQ(onMainQueue, 0);
}

struct FailureCase {
    const char* name;
    std::string method;
    // nullopt sends the request with no payload, which is a different input from an empty object;
    // the cases use both.
    std::optional<JSONValue::Object> payload;
    std::string code;
    std::string message;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in its messages
// instead of the raw bytes of the struct.
void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << c.name;
}

// Inherits SetUp, so each case gets a newly launched app with no key stored, which ChatWithoutKey
// relies on. WithParamInterface is used because AIRequests already derives from ::testing::Test.
class AIRequestFailures : public AIRequests, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(AIRequestFailures, AnswerTheirCodeAndMessage) {
    const auto& c = GetParam();
    BridgeResponse response = harness.send(c.method, c.payload);
    EXPECT_FALSE(response.ok);
    ASSERT_TRUE(response.error);
    EXPECT_EQ(response.error->code, c.code);
    EXPECT_EQ(response.error->message, c.message);
}

// A key of the wrong type counts as missing, while a blank string passes the payload check and
// fails on storing, hence the different codes. The names become part of the test names, so they
// must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, AIRequestFailures,
    ::testing::Values(
        FailureCase{"SetKeyWithoutKey", "ai.setKey", std::nullopt, "invalid_payload", "Missing key"},
        FailureCase{"SetKeyWithANumber", "ai.setKey", JSONValue::Object{{"key", 7}}, "invalid_payload",
                    "Missing key"},
        FailureCase{"SetKeyBlank", "ai.setKey", JSONValue::Object{{"key", "  "}}, "store_failed",
                    "Could not store key"},
        FailureCase{"ChatWithoutPrompt", "ai.chat", JSONValue::Object{}, "invalid_payload", "Missing prompt"},
        FailureCase{"ChatWithBlankPrompt", "ai.chat", JSONValue::Object{{"prompt", " \n"}}, "invalid_payload",
                    "Prompt is empty"},
        FailureCase{"ChatWithoutKey", "ai.chat", JSONValue::Object{{"prompt", "hi"}}, "missing_key",
                    "AI key not configured"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AIRequests, AKeychainThatWillNotDeleteAnswersClearFailedWithTheStatus) {
    ASSERT_TRUE(setKey("sk-x").ok);
    harness.mac.keychain.failCalls(sim::SimKeychain::Call::remove, kKeychainIOError);
    BridgeResponse response = harness.send("ai.clearKey");
    EXPECT_FALSE(response.ok);
    EXPECT_EQ(response.error->code, "clear_failed");
    // The failed answer still carries a result: the key was not removed, so hasKey stays true.
    EXPECT_EQ(JSONValue(*response.result), hasKey(true));
}

TEST_F(AIRequests, AChatStartsAtOnceAndItsReplyGoesToTheAskingViewOnly) {
    // Opened before the chat, so a reply sent to all views would reach it and fail the last check.
    auto other = harness.addWebView();
    ASSERT_TRUE(setKey("sk-x").ok);
    harness.mac.network.route(
        kOpenAI,
        SimNetwork::respond(200, R"({"choices":[{"message":{"content":"It's\u2028 fine"}}]})").after(2));
    BridgeResponse started = chat("  Is it? ");
    ASSERT_TRUE(started.ok);
    EXPECT_EQ(JSONValue(*started.result), JSONValue(JSONValue::Object{{"state", "started"}}));
    EXPECT_TRUE(test::events(*harness.view, "ai.response").empty());

    // The reply is held back until 2, which is why the check above finds no event and this step
    // brings exactly one.
    harness.mac.runtime.advance(2);
    auto replies = test::events(*harness.view, "ai.response");
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(
        JSONValue(*replies[0].payload),
        JSONValue(JSONValue::Object{{"requestId", started.id}, {"ok", true}, {"text", "It's\u2028 fine"}}));
    EXPECT_TRUE(test::events(*other, "ai.response").empty());
}

TEST_F(AIRequests, AFailedChatArrivesAsAnAIFailedEvent) {
    ASSERT_TRUE(setKey("sk-x").ok);
    harness.mac.network.route(kOpenAI,
                              SimNetwork::respond(401, R"({"error":{"message":"Incorrect API key"}})"));
    // The request itself succeeds even though the service answers 401; the failure and the
    // service's message come only with the event.
    BridgeResponse started = chat("q");
    ASSERT_TRUE(started.ok);
    harness.mac.runtime.advance(1);
    auto replies = test::events(*harness.view, "ai.response");
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(JSONValue(*replies[0].payload),
              JSONValue(JSONValue::Object{
                  {"requestId", started.id},
                  {"ok", false},
                  {"error", JSONValue::Object{{"code", "ai_failed"}, {"message", "Incorrect API key"}}}}));
}

TEST_F(AIRequests, NoReplyGoesToAViewThatIsGone) {
    ASSERT_TRUE(setKey("sk-x").ok);
    harness.mac.network.route(
        kOpenAI, SimNetwork::respond(200, R"({"choices":[{"message":{"content":"x"}}]})").after(1));
    auto asking = harness.addWebView();
    ASSERT_TRUE(harness.send("ai.chat", JSONValue::Object{{"prompt", "q"}}, asking).ok);
    // Lets go of the view while the reply, due at 1, is still pending; advancing to 2 then passes
    // that moment. The check is on the remaining view, which must not get the reply instead.
    asking.reset();
    harness.mac.runtime.advance(2);
    EXPECT_TRUE(test::events(*harness.view, "ai.response").empty());
}

}  // namespace
}  // namespace qvt
