// AIProvider: answers one prompt with a hosted language model, using the API key the user stored
// in the Keychain (generic password, service "com.quorvantile.macos.ai", account "apiKey").
//
//   auto ai = AIProvider::create(runtime, session, keychain, log);
//   ai->storeAPIKey("sk-...");                       // trimmed; false for a blank key
//   ai->chat("What is a monad?", [](Result<std::string> reply) {
//       if (reply) show(*reply);                     // on the main queue
//       else show(userText(reply.error()));
//   });
//
// A key that begins with "sk-" goes to OpenAI's chat completions, any other to Gemini's
// generateContent. One user message per call: no history, no streaming, no retry. Failures come
// back as errors with these codes: "missing_key", "invalid_prompt", "invalid_response",
// "api_error" (the message is the service's text for the user), "decoding_failed" for a success
// body of the wrong shape, or the session's transport codes ("timed_out", ...).
//
// The key is a secret: it never appears in a log line or an error message, transport errors
// included (any text holding it is scrubbed).
// Thread affinity: the key calls are synchronous and may block on the key store, so callers on the
// main queue run them on a queue of their own; `chat` and `chatWithKey` are called from the main
// queue and answer on it, later, once, unless the provider is gone by then.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Keychain.h"
#include "platform/Log.h"
#include "platform/Network.h"
#include "platform/Runtime.h"

namespace qvt {

inline constexpr std::string_view kAIErrorMissingKey = "missing_key";
inline constexpr std::string_view kAIErrorInvalidPrompt = "invalid_prompt";
inline constexpr std::string_view kAIErrorInvalidResponse = "invalid_response";
inline constexpr std::string_view kAIErrorAPI = "api_error";

// Where each chat service is reached: scheme, host and port, without a path.
struct AIEndpoints {
    // Names one base address (an http or https one) for both services, for runs against a local
    // server that answers as each of them does.
    static constexpr std::string_view kEnvironmentVariable = "QVT_AI_ENDPOINT";

    std::string openAI = "https://api.openai.com";
    std::string gemini = "https://generativelanguage.googleapis.com";

    // The services' own addresses, or both at `base` (the variable's value, read by the shell at
    // start); a value that is no web address is ignored.
    static AIEndpoints at(const std::optional<std::string>& base);
};

class AIProvider : public std::enable_shared_from_this<AIProvider> {
public:
    using Completion = std::function<void(Result<std::string>)>;

    static constexpr std::string_view kKeychainService = "com.quorvantile.macos.ai";
    static constexpr std::string_view kKeychainAccount = "apiKey";
    static constexpr double kRequestTimeout = 60.0;

    static std::shared_ptr<AIProvider> create(Runtime& runtime, HTTPSession& session, Keychain& keychain,
                                              LogSink& log, AIEndpoints endpoints = {});

    std::optional<std::string> readAPIKey();
    bool storeAPIKey(std::string_view key);
    bool deleteAPIKey();
    // `chat` with a key read earlier (off the main queue), so the main queue never waits on the
    // key store.
    void chatWithKey(const std::optional<std::string>& key, std::string_view prompt, Completion completion);

    void chat(std::string_view prompt, Completion completion);

private:
    AIProvider(Runtime& runtime, HTTPSession& session, Keychain& keychain, LogSink& log,
               AIEndpoints endpoints);

    void send(HTTPRequest request, const std::string& key,
              std::function<Result<std::string>(const HTTPResponse&)> read, Completion completion);
    Result<HTTPRequest> openAIRequest(const std::string& key, const std::string& prompt) const;
    Result<HTTPRequest> geminiRequest(const std::string& key, const std::string& prompt) const;
    void deliver(Completion completion, Result<std::string> outcome);

    Logger logger_;
    Runtime& runtime_;
    HTTPSession& session_;
    Keychain& keychain_;
    AIEndpoints endpoints_;
};

// What the service answered, as the reply text or the error for the user.
Result<std::string> readOpenAIAnswer(const HTTPResponse& response);
Result<std::string> readGeminiAnswer(const HTTPResponse& response);

}  // namespace qvt
