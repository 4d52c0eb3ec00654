/*
 * Exercises the AI provider against a simulated keychain, network, log and clock. A test stores a
 * key, routes a canned reply to a service address and runs a chat; the form of the key decides
 * which service is asked. The reply then comes back as trimmed text or as an error code.
 * Parameterised suites cover keychain failures and the range of service answers, and the last test
 * checks the request encoders directly.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/json/JSONValue.h"
#include "platform/sim/SimMac.h"
#include "search/ai/AIProvider.h"
#include "search/ai/AIWireFormats.h"

namespace qvt {
namespace {

using sim::SimKeychain;
using sim::SimNetwork;

constexpr const char* kOpenAI = "https://api.openai.com/v1/chat/completions";
constexpr const char* kGemini =
    "https://generativelanguage.googleapis.com/v1beta/models/gemini-1.5-flash:generateContent";
// The keychain entry the provider uses. A test can write to it directly to plant bytes that
// storeAPIKey would not produce.
const GenericPasswordItem kItem{"com.quorvantile.macos.ai", "apiKey"};

class AIProviderTest : public ::testing::Test {
protected:
    // Runs one chat to its end and returns what the completion received.
    std::optional<Result<std::string>> chat(std::string_view prompt) {
        std::optional<Result<std::string>> received;
        ai->chat(prompt, [&](Result<std::string> reply) { received.emplace(std::move(reply)); });
        // Requests time out after 60 seconds, so 61 is enough for even a stalled one to end. The
        // completion writes to a local variable by reference, so it has to run before this
        // function returns.
        mac.runtime.advance(61);
        return received;
    }
    // Gives "(none)" both for a success and for a completion that never ran, so a comparison with
    // a real error code fails in either case without reading a missing error.
    static std::string codeOf(const std::optional<Result<std::string>>& reply) {
        return reply && !reply->ok() ? reply->error().code : std::string("(none)");
    }

    // Must stay declared before ai: members are built in order and destroyed in reverse, and the
    // provider is created from parts of this Mac.
    sim::SimMac mac;
    std::shared_ptr<AIProvider> ai = AIProvider::create(mac.runtime, mac.network, mac.keychain, mac.log);
};

TEST_F(AIProviderTest, StoresTheKeyTrimmedAndReplacesItInPlace) {
    EXPECT_TRUE(ai->storeAPIKey("  sk-first\n"));
    EXPECT_EQ(ai->readAPIKey(), "sk-first");
    EXPECT_TRUE(ai->storeAPIKey("AIza-second"));
    EXPECT_EQ(ai->readAPIKey(), "AIza-second");
    // One item after two stores shows that the second changed the existing entry and did not add
    // another.
    EXPECT_EQ(mac.keychain.itemCount(), 1u);
}

TEST_F(AIProviderTest, ABlankKeyIsRefusedAndTheOldOneStays) {
    ASSERT_TRUE(ai->storeAPIKey("sk-kept"));
    // Trimming leaves nothing, so the key is refused before the stored item changes. The empty log
    // shows that this does not count as a keychain failure.
    EXPECT_FALSE(ai->storeAPIKey(" \n\t"));
    EXPECT_EQ(ai->readAPIKey(), "sk-kept");
    EXPECT_TRUE(mac.log.entries().empty());
}

TEST_F(AIProviderTest, AnUnreadableItemCanStillBeReplaced) {
    // These two bytes are not valid UTF-8, so the read gives no key although an item exists. An
    // empty read therefore does not prove that the keychain is empty, and storing has to cope with
    // the entry already there.
    ASSERT_EQ(mac.keychain.addGenericPassword(kItem, {0xff, 0xfe}), kKeychainSuccess);
    EXPECT_EQ(ai->readAPIKey(), std::nullopt);
    EXPECT_TRUE(ai->storeAPIKey("sk-new"));
    EXPECT_EQ(ai->readAPIKey(), "sk-new");
}

TEST_F(AIProviderTest, DeletingIsFineWhenNothingIsStored) {
    // Nothing has been stored yet, so an absent item has to count as deleted, not as an error.
    EXPECT_TRUE(ai->deleteAPIKey());
    ASSERT_TRUE(ai->storeAPIKey("sk-x"));
    EXPECT_TRUE(ai->deleteAPIKey());
    EXPECT_EQ(ai->readAPIKey(), std::nullopt);
}

struct KeychainFailureCase {
    const char* name;
    SimKeychain::Call call;
    const char* expectedLine;
};

void PrintTo(const KeychainFailureCase& c, std::ostream* os) {
    *os << c.name;
}

class AIKeychainFailures : public AIProviderTest,
                           public ::testing::WithParamInterface<KeychainFailureCase> {};

TEST_P(AIKeychainFailures, AreLoggedWithTheirStatusAndNeverWithTheKey) {
    // The key is stored before the failure is switched on. That leaves an item to read or delete,
    // and makes the next store go through update instead of add.
    ASSERT_TRUE(ai->storeAPIKey("sk-secret-value"));
    mac.keychain.failCalls(GetParam().call, kKeychainInteractionNotAllowed);
    switch (GetParam().call) {
        case SimKeychain::Call::copy: EXPECT_EQ(ai->readAPIKey(), std::nullopt); break;
        case SimKeychain::Call::update: EXPECT_FALSE(ai->storeAPIKey("sk-secret-value-2")); break;
        case SimKeychain::Call::remove: EXPECT_FALSE(ai->deleteAPIKey()); break;
        // No case below uses add; the label only completes the switch.
        case SimKeychain::Call::add: break;
    }
    EXPECT_TRUE(mac.log.contains(LogLevel::error, GetParam().expectedLine));
    // Both keys used here contain "secret", so finding that word anywhere in the log would mean
    // that part of a key had been written out.
    EXPECT_FALSE(mac.log.contains("secret"));
}

// The status in each line is the number behind kKeychainInteractionNotAllowed, the failure
// injected by the test. Each case pairs one keychain call with the wording of the provider
// operation that depends on it.
INSTANTIATE_TEST_SUITE_P(Cases, AIKeychainFailures,
                         ::testing::Values(KeychainFailureCase{"Read", SimKeychain::Call::copy,
                                                               "Keychain read failed (status: -25308)"},
                                           KeychainFailureCase{"Write", SimKeychain::Call::update,
                                                               "Keychain write failed (status: -25308)"},
                                           KeychainFailureCase{"Delete", SimKeychain::Call::remove,
                                                               "Keychain delete failed (status: -25308)"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AIProviderTest, WithoutAKeyTheAnswerIsMissingKeyEvenForABlankPrompt) {
    // The prompt is blank as well, so this fixes the order of the checks: the key is looked at
    // before the prompt.
    EXPECT_EQ(codeOf(chat("")), kAIErrorMissingKey);
    EXPECT_TRUE(mac.network.requests().empty());
}

TEST_F(AIProviderTest, ABlankPromptSendsNothing) {
    ASSERT_TRUE(ai->storeAPIKey("sk-x"));
    EXPECT_EQ(codeOf(chat(" \n ")), kAIErrorInvalidPrompt);
    EXPECT_TRUE(mac.network.requests().empty());
}

TEST_F(AIProviderTest, AnOpenAIKeyPostsTheChatCompletionWithABearerHeader) {
    ASSERT_TRUE(ai->storeAPIKey("sk-abc"));
    mac.network.route(kOpenAI, SimNetwork::respond(200, R"({"choices":[{"message":{"content":"  hi\n"}}]})"));
    // The trailing U+2028 is a Unicode line separator, so trimming must go beyond ASCII spaces.
    // The apostrophes inside the text must survive, as the expected body shows.
    auto reply = chat("  Hello 'there' \u2028 ");
    ASSERT_TRUE(reply && reply->ok());
    // The first star opens the optional, the second the result inside it. The surrounding spaces
    // and newline of the service's content are gone.
    EXPECT_EQ(**reply, "hi");

    auto requests = mac.network.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].url, kOpenAI);
    EXPECT_EQ(requests[0].timeoutSeconds, 60.0);
    EXPECT_EQ(requests[0].header("Content-Type"), "application/json");
    EXPECT_EQ(requests[0].header("Authorization"), "Bearer sk-abc");
    // Both sides are decoded first, so spacing does not matter here; the exact text is checked in
    // the encoder test at the end.
    EXPECT_EQ(
        *JSONValue::decode(requests[0].body),
        *JSONValue::decode(R"({"model":"gpt-4o-mini","messages":[{"role":"user","content":"Hello 'there'"}],)"
                           R"("temperature":0.2})"));
}

TEST_F(AIProviderTest, AnyOtherKeyPostsToGeminiWithTheKeyInTheQueryOnly) {
    // The "sk-" prefix is matched with regard to case, so this key goes to Gemini. Its last three
    // characters have a meaning in URLs and must be percent-encoded: + becomes %2B, / becomes %2F
    // and = becomes %3D.
    ASSERT_TRUE(ai->storeAPIKey("SK-upper+/="));
    // The route is registered without a query, yet it answers the request that carries ?key=.
    mac.network.route(kGemini,
                      SimNetwork::respond(200, R"({"candidates":[{"content":{"parts":[{"text":"a"}]}}]})"));
    auto reply = chat("Hi");
    ASSERT_TRUE(reply && reply->ok());

    auto requests = mac.network.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].url, std::string(kGemini) + "?key=SK-upper%2B%2F%3D");
    EXPECT_EQ(requests[0].header("Authorization"), std::nullopt);
    EXPECT_EQ(*JSONValue::decode(requests[0].body),
              *JSONValue::decode(R"({"contents":[{"parts":[{"text":"Hi"}]}]})"));
}

TEST_F(AIProviderTest, TheEnvironmentCanNameOneBaseAddressForBothServices) {
    struct Case {
        const char* name;
        std::optional<std::string> variable;
        std::string openAI;
        std::string gemini;
    };
    // A default-constructed value holds the normal service addresses, which the unset and rejected
    // cases must fall back to.
    const AIEndpoints services;
    const Case cases[] = {
        {"unset", std::nullopt, services.openAI, services.gemini},
        {"a loopback server", "http://127.0.0.1:8123", "http://127.0.0.1:8123", "http://127.0.0.1:8123"},
        {"not a web address", "file:///tmp/ai", services.openAI, services.gemini},
        {"no host", "http://", services.openAI, services.gemini},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AIEndpoints endpoints = AIEndpoints::at(c.variable);
        EXPECT_EQ(endpoints.openAI, c.openAI);
        EXPECT_EQ(endpoints.gemini, c.gemini);
    }
    // Replaces the fixture's provider with one that uses the local base address. The route below
    // shows that the service path is appended to that base.
    ai = AIProvider::create(mac.runtime, mac.network, mac.keychain, mac.log,
                            AIEndpoints::at("http://127.0.0.1:8123"));
    ASSERT_TRUE(ai->storeAPIKey("sk-local"));
    mac.network.route("http://127.0.0.1:8123/v1/chat/completions",
                      SimNetwork::respond(200, R"({"choices":[{"message":{"content":"local"}}]})"));
    auto reply = chat("Hi");
    ASSERT_TRUE(reply && reply->ok());
    EXPECT_EQ(**reply, "local");
}

// The key picks the service, and the reply is what that service sends back. A failure case with an
// empty expectedText checks the code alone and leaves the message open.
struct AnswerCase {
    const char* name;
    const char* key;
    SimNetwork::Reply reply;
    std::string expectedCode;  // empty: success
    std::string expectedText;  // the reply, or the error message
};

void PrintTo(const AnswerCase& c, std::ostream* os) {
    *os << c.name;
}

class AIAnswers : public AIProviderTest, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(AIAnswers, MapEachServiceAnswerToAReplyOrAnError) {
    const auto& c = GetParam();
    ASSERT_TRUE(ai->storeAPIKey(c.key));
    // Both addresses get the same reply, so a case needs no separate field for the service: its
    // key decides which route is used.
    mac.network.route(kOpenAI, c.reply);
    mac.network.route(kGemini, c.reply);
    auto reply = chat("question");
    ASSERT_TRUE(reply.has_value());
    if (c.expectedCode.empty()) {
        ASSERT_TRUE(reply->ok()) << reply->error().code;
        EXPECT_EQ(**reply, c.expectedText);
    } else {
        ASSERT_FALSE(reply->ok());
        EXPECT_EQ(reply->error().code, c.expectedCode);
        if (!c.expectedText.empty()) {
            EXPECT_EQ(reply->error().message, c.expectedText);
        }
    }
}

// An empty OpenAI choices list is an invalid response, but a missing choices key fails decoding;
// Gemini treats missing candidates like an empty list. In the joining case the parts "a", {} and
// "b" become "a\nb": the part without text adds no blank line, and "c" is ignored because it
// belongs to the second candidate. A first candidate without parts is passed over, however. The
// slow reply is due at 90 seconds, so the 60 second limit ends the request first.
INSTANTIATE_TEST_SUITE_P(
    Cases, AIAnswers,
    ::testing::Values(
        AnswerCase{"OpenAIEmptyChoices", "sk-x", SimNetwork::respond(200, R"({"choices":[]})"),
                   "invalid_response", ""},
        AnswerCase{"OpenAINoContent", "sk-x", SimNetwork::respond(200, R"({"choices":[{"message":{}}]})"),
                   "invalid_response", ""},
        AnswerCase{"OpenAIBlankContent", "sk-x",
                   SimNetwork::respond(200, R"({"choices":[{"message":{"content":" \n"}}]})"),
                   "invalid_response", ""},
        AnswerCase{"OpenAINoChoicesKey", "sk-x", SimNetwork::respond(200, "{}"), "decoding_failed", ""},
        AnswerCase{"OpenAIChoiceWithoutMessage", "sk-x", SimNetwork::respond(200, R"({"choices":[{}]})"),
                   "decoding_failed", ""},
        AnswerCase{"OpenAINotJSON", "sk-x", SimNetwork::respond(200, "<html>"), "decoding_failed", ""},
        AnswerCase{"OpenAIErrorMessage", "sk-x",
                   SimNetwork::respond(401, R"({"error":{"message":"Bad key"}})"), "api_error", "Bad key"},
        AnswerCase{"OpenAIErrorWithoutMessage", "sk-x", SimNetwork::respond(400, R"({"error":{}})"),
                   "api_error", "OpenAI request failed"},
        AnswerCase{"OpenAIHTMLFailure", "sk-x", SimNetwork::respond(500, "<html>oops</html>"), "api_error",
                   "OpenAI request failed"},
        AnswerCase{"OpenAINotHTTP", "sk-x", SimNetwork::respondWithoutStatus("{}"), "api_error",
                   "OpenAI request failed"},
        AnswerCase{
            "GeminiJoinsTextsOfTheFirstCandidate", "AIza",
            SimNetwork::respond(200, R"({"candidates":[{"content":{"parts":[{"text":"a"},{},{"text":"b"}]}},)"
                                     R"({"content":{"parts":[{"text":"c"}]}}]})"),
            "", "a\nb"},
        AnswerCase{"GeminiSkipsCandidatesWithoutParts", "AIza",
                   SimNetwork::respond(
                       200, R"({"candidates":[{},{"content":{}},{"content":{"parts":[{"text":" z "}]}}]})"),
                   "", "z"},
        AnswerCase{"GeminiNoCandidates", "AIza", SimNetwork::respond(200, "{}"), "invalid_response", ""},
        AnswerCase{"GeminiEmptyCandidates", "AIza", SimNetwork::respond(200, R"({"candidates":[]})"),
                   "invalid_response", ""},
        AnswerCase{"GeminiWrongType", "AIza", SimNetwork::respond(200, R"({"candidates":"x"})"),
                   "decoding_failed", ""},
        AnswerCase{"GeminiFailureWhateverTheBody", "AIza",
                   SimNetwork::respond(429, R"({"error":{"message":"quota"}})"), "api_error",
                   "Gemini request failed"},
        AnswerCase{"TransportErrorPassesThrough", "sk-x",
                   SimNetwork::fail(kHTTPCannotConnect, "Could not connect."), "cannot_connect",
                   "Could not connect."},
        AnswerCase{"SlowServiceTimesOut", "sk-x", SimNetwork::respond(200, "{}").after(90), "timed_out", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AIProviderTest, TheKeyNeverReachesAnErrorMessage) {
    ASSERT_TRUE(ai->storeAPIKey("AIza+secret"));
    // The transport error carries the key twice, percent-encoded and raw. Transport messages are
    // otherwise passed on to the caller, so both forms must be removed; looking only for the raw
    // key would leave AIza%2Bsecret behind.
    mac.network.route(kGemini, SimNetwork::fail(kHTTPFailed, "Failed for " + std::string(kGemini) +
                                                                 "?key=AIza%2Bsecret and AIza+secret"));
    auto reply = chat("q");
    ASSERT_TRUE(reply && !reply->ok());
    EXPECT_EQ(reply->error().message.find("secret"), std::string::npos) << reply->error().message;
}

TEST_F(AIProviderTest, NoReplyArrivesOnceTheProviderIsGone) {
    ASSERT_TRUE(ai->storeAPIKey("sk-x"));
    mac.network.route(kOpenAI,
                      SimNetwork::respond(200, R"({"choices":[{"message":{"content":"hi"}}]})").after(1));
    bool isCalled = false;
    ai->chat("q", [&](Result<std::string>) { isCalled = true; });
    // The reply is due after one second, so the request is still in flight when the last reference
    // to the provider goes. Advancing five seconds passes that moment, and the completion must
    // stay silent.
    ai.reset();
    mac.runtime.advance(5);
    EXPECT_FALSE(isCalled);
}

TEST(AIWireFormats, RequestBodiesAreCompactAndEscaped) {
    // The comparison is on the raw text, so key order, the lack of spaces and the form of each
    // escape all matter.
    EXPECT_EQ(encodeOpenAIRequest("a\"b"),
              R"({"model":"gpt-4o-mini","messages":[{"role":"user","content":"a\"b"}],"temperature":0.2})");
    EXPECT_EQ(encodeGeminiRequest("x\ny"), R"({"contents":[{"parts":[{"text":"x\ny"}]}]})");
    // The byte 0xff cannot occur in UTF-8. The encoder must still produce a body that decodes as
    // JSON.
    EXPECT_TRUE(JSONValue::decode(encodeGeminiRequest("bad \xff byte")).ok());
}

}  // namespace
}  // namespace qvt
