/*
 * Sends a prompt to OpenAI or Gemini, whichever the form of the stored key selects, and hands back
 * the answer text or an error. A chat reads the key from the keychain, checks key and prompt,
 * builds the service's request, and lets a matching reader turn the HTTP response into text. Each
 * outcome, early validation errors included, goes through one delivery step on the main queue. The
 * asynchronous steps hold the provider only weakly, so results arriving after its destruction are
 * dropped without a call.
 */
#include "search/ai/AIProvider.h"

#include "foundation/encoding/UTF8.h"
#include "foundation/encoding/UnicodeText.h"
#include "foundation/webview/ParsedURL.h"
#include "search/ai/AIWireFormats.h"
#include "search/web/WebLink.h"

namespace qvt {

namespace {

// Read, update, add and delete all build their item here, so they address the same keychain entry.
GenericPasswordItem keyItem() {
    return {std::string(AIProvider::kKeychainService), std::string(AIProvider::kKeychainAccount)};
}

// A response without a status code counts as a failure.
bool isSuccess(const HTTPResponse& response) {
    return response.statusCode && *response.statusCode >= 200 && *response.statusCode <= 299;
}

Error invalidResponse() {
    return makeError(std::string(kAIErrorInvalidResponse), "Invalid AI response");
}

Error apiError(std::string text) {
    return makeError(std::string(kAIErrorAPI), std::move(text));
}

// The search resumes behind the inserted mask, so a secret that also occurs inside the mask cannot
// loop forever. With secret "a" and the 10-character mask "<redacted>", "bad" becomes
// "b<redacted>d" and the search goes on at 1 + 10 = 11. An empty secret would match everywhere,
// hence the early return.
void replaceAll(std::string& text, std::string_view secret, std::string_view mask) {
    if (secret.empty()) return;
    for (auto at = text.find(secret); at != std::string::npos; at = text.find(secret, at + mask.size())) {
        text.replace(at, secret.size(), mask);
    }
}

// A transport error as the caller may show it: without the key, in either spelling it travels in.
Error withoutKey(Error error, const std::string& key) {
    replaceAll(error.message, key, "<redacted>");
    replaceAll(error.message, percentEncodeQueryValue(key), "<redacted>");
    return error;
}

HTTPRequest jsonPost(std::string url, std::string body) {
    HTTPRequest request;
    request.method = "POST";
    request.url = std::move(url);
    request.body = std::move(body);
    request.timeoutSeconds = AIProvider::kRequestTimeout;
    request.headers.push_back({"Content-Type", "application/json"});
    return request;
}

// Needs both a web link and a host, because the request builders append their paths directly to
// the base.
bool isServiceBase(const std::string& base) {
    return isWebLink(base) && hostOf(base).has_value();
}

}  // namespace

// On a failed status, the service's own message is passed on if the body holds one, otherwise a
// general text. On success only the first choice is read, and content that is blank after trimming
// is an invalid response.
Result<std::string> readOpenAIAnswer(const HTTPResponse& response) {
    if (!isSuccess(response)) {
        auto message = decodeOpenAIErrorMessage(response.body);
        if (!message || !*message) return apiError("OpenAI request failed");
        return apiError(**message);
    }
    auto decoded = decodeOpenAIResponse(response.body);
    if (!decoded) return decoded.error();
    if (decoded->choices.empty() || !decoded->choices.front().content) return invalidResponse();
    std::string text = trimmingWhitespaceAndNewlines(*decoded->choices.front().content);
    if (text.empty()) return invalidResponse();
    return text;
}

// The first candidate that has parts decides the result: later ones are not tried, even when its
// text turns out blank. Candidates without parts are skipped.
Result<std::string> readGeminiAnswer(const HTTPResponse& response) {
    if (!isSuccess(response)) return apiError("Gemini request failed");
    auto decoded = decodeGeminiResponse(response.body);
    if (!decoded) return decoded.error();
    if (!decoded->candidates) return invalidResponse();
    for (const auto& candidate : *decoded->candidates) {
        if (!candidate.parts) continue;
        std::string joined;
        bool isFirst = true;
        for (const auto& part : *candidate.parts) {
            // Parts without text add neither text nor a separator: "one", no text, "two" gives
            // "one\ntwo".
            if (!part.text) continue;
            if (!isFirst) joined += '\n';
            joined += *part.text;
            isFirst = false;
        }
        std::string text = trimmingWhitespaceAndNewlines(joined);
        if (text.empty()) return invalidResponse();
        return text;
    }
    return invalidResponse();
}

// A valid base replaces both services' addresses at once. A missing or invalid one leaves the
// defaults without reporting it.
AIEndpoints AIEndpoints::at(const std::optional<std::string>& base) {
    AIEndpoints endpoints;
    if (base && isServiceBase(*base)) endpoints.openAI = endpoints.gemini = *base;
    return endpoints;
}

// Ownership by a shared_ptr is required: send and deliver use weak_from_this, which would be empty
// otherwise, and every result would be dropped.
std::shared_ptr<AIProvider> AIProvider::create(Runtime& runtime, HTTPSession& session, Keychain& keychain,
                                               LogSink& log, AIEndpoints endpoints) {
    return std::shared_ptr<AIProvider>(new AIProvider(runtime, session, keychain, log, std::move(endpoints)));
}

AIProvider::AIProvider(Runtime& runtime, HTTPSession& session, Keychain& keychain, LogSink& log,
                       AIEndpoints endpoints)
    : logger_(log, "AIProvider"),
      runtime_(runtime),
      session_(session),
      keychain_(keychain),
      endpoints_(std::move(endpoints)) {}

// A missing item is the normal unconfigured state and is not logged. Other keychain failures are
// logged with their status alone. Callers see nullopt for all of these, and for bytes that are not
// valid UTF-8.
std::optional<std::string> AIProvider::readAPIKey() {
    KeychainRead read = keychain_.copyGenericPassword(keyItem());
    if (read.status == kKeychainItemNotFound) return std::nullopt;
    if (read.status != kKeychainSuccess) {
        logger_.error("Keychain read failed (status: " + std::to_string(read.status) + ")");
        return std::nullopt;
    }
    std::string key(read.data.begin(), read.data.end());
    if (!isValidUTF8(key)) return std::nullopt;
    return key;
}

// A blank key is rejected before the keychain is touched, so the stored key survives.
bool AIProvider::storeAPIKey(std::string_view key) {
    std::string trimmed = trimmingWhitespaceAndNewlines(key);
    if (trimmed.empty()) return false;
    const std::vector<std::uint8_t> data(trimmed.begin(), trimmed.end());
    // Update first and add only when there is nothing to update: an item that exists but cannot be
    // read as a key must still be replaceable.
    OSStatus status = keychain_.updateGenericPassword(keyItem(), data);
    if (status == kKeychainItemNotFound) {
        status = keychain_.addGenericPassword(keyItem(), data);
        // The item can appear between the failed update and the add, for example through another
        // writer. The add then reports a duplicate, and one more update puts this key in place.
        if (status == kKeychainDuplicateItem) status = keychain_.updateGenericPassword(keyItem(), data);
    }
    if (status == kKeychainSuccess) return true;
    logger_.error("Keychain write failed (status: " + std::to_string(status) + ")");
    return false;
}

// Deleting a key that is not there counts as success, so the call can be repeated.
bool AIProvider::deleteAPIKey() {
    OSStatus status = keychain_.deleteGenericPassword(keyItem());
    if (status == kKeychainSuccess || status == kKeychainItemNotFound) return true;
    logger_.error("Keychain delete failed (status: " + std::to_string(status) + ")");
    return false;
}

void AIProvider::chat(std::string_view prompt, Completion completion) {
    chatWithKey(readAPIKey(), prompt, std::move(completion));
}

// The key is checked before the prompt, so with both missing the caller gets the missing-key
// error. No request is sent in either case.
void AIProvider::chatWithKey(const std::optional<std::string>& key, std::string_view prompt,
                             Completion completion) {
    if (!key || key->empty()) {
        return deliver(std::move(completion),
                       makeError(std::string(kAIErrorMissingKey), "AI key not configured"));
    }
    std::string text = trimmingWhitespaceAndNewlines(prompt);
    if (text.empty()) {
        return deliver(std::move(completion),
                       makeError(std::string(kAIErrorInvalidPrompt), "Prompt is empty"));
    }
    // Tests the prefix at position 0 only: "sk-abc" selects OpenAI, while "my-sk-1" and any other
    // key go to Gemini. The same flag must choose both the request and the reader, as the two
    // formats differ.
    const bool isOpenAI = key->rfind("sk-", 0) == 0;
    auto request = isOpenAI ? openAIRequest(*key, text) : geminiRequest(*key, text);
    if (!request) return deliver(std::move(completion), request.error());
    send(std::move(*request), *key, isOpenAI ? readOpenAIAnswer : readGeminiAnswer, std::move(completion));
}

Result<HTTPRequest> AIProvider::openAIRequest(const std::string& key, const std::string& prompt) const {
    // Checked again here because create accepts endpoints that did not pass through
    // AIEndpoints::at.
    if (!isServiceBase(endpoints_.openAI))
        return makeError(std::string(kHTTPBadURL), "The OpenAI address is not valid");
    HTTPRequest request = jsonPost(endpoints_.openAI + "/v1/chat/completions", encodeOpenAIRequest(prompt));
    request.headers.push_back({"Authorization", "Bearer " + key});
    return request;
}

Result<HTTPRequest> AIProvider::geminiRequest(const std::string& key, const std::string& prompt) const {
    if (!isServiceBase(endpoints_.gemini)) return invalidResponse();
    // The key travels in the query, so it is percent-encoded to keep reserved characters from
    // splitting the URL. This is the second spelling that withoutKey masks.
    std::string url = endpoints_.gemini + "/v1beta/models/" + std::string(kGeminiModel) +
                      ":generateContent?key=" + percentEncodeQueryValue(key);
    return jsonPost(std::move(url), encodeGeminiRequest(prompt));
}

// The key is copied into the callback because the caller's reference may be gone when the response
// arrives. Any HTTP response goes to the reader, whatever its status; only transport errors take
// the masking path.
void AIProvider::send(HTTPRequest request, const std::string& key,
                      std::function<Result<std::string>(const HTTPResponse&)> read, Completion completion) {
    session_.dataTask(
        std::move(request), [weak = weak_from_this(), key, read = std::move(read),
                             completion = std::move(completion)](Result<HTTPResponse> outcome) mutable {
            auto self = weak.lock();
            if (!self) return;
            Result<std::string> answer =
                outcome ? read(*outcome) : Result<std::string>(withoutKey(outcome.error(), key));
            self->deliver(std::move(completion), std::move(answer));
        });
}

// Completions never run inside the chat call itself, even for immediate errors. The provider is
// checked again when the queued block runs, since it may have been destroyed while waiting.
void AIProvider::deliver(Completion completion, Result<std::string> outcome) {
    runtime_.mainQueue().async([weak = weak_from_this(), completion = std::move(completion),
                                outcome = std::move(outcome)]() mutable {
        if (weak.expired() || !completion) return;
        completion(std::move(outcome));
    });
}

}  // namespace qvt
