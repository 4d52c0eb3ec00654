/*
 * Answers the four "ai." bridge methods in two steps that withKeyStore joins: work that touches
 * the stored key runs on a serial key queue and returns a closure, and that closure answers the
 * reply on the main queue. Bad payloads are refused before either step. A chat goes one step
 * further: its closure starts the provider's request, answers "started", and the outcome later
 * leaves as an event through the bridge.
 */
#include "app/AIRequestHandlers.h"

#include "app/PayloadReaders.h"
#include "foundation/encoding/UnicodeText.h"

namespace qvt {

AIRequestHandlers::AIRequestHandlers(Dependencies dependencies) : dependencies_(std::move(dependencies)) {}

void AIRequestHandlers::registerRows(BridgeMethodTable& table) {
    table.bind("ai.status", *this, &AIRequestHandlers::handleAIStatus);
    table.bind("ai.setKey", *this, &AIRequestHandlers::handleAISetKey);
    table.bind("ai.clearKey", *this, &AIRequestHandlers::handleAIClearKey);
    table.bind("ai.chat", *this, &AIRequestHandlers::handleAIChat);
}

namespace {

// Reads the store, so it belongs on the key queue. A stored but empty key counts as no key, which
// matches the check handleAIChat makes.
JSONValue::Object keyStatus(AIProvider& provider) {
    auto key = provider.readAPIKey();
    return {{"hasKey", key.has_value() && !key->empty()}};
}

}  // namespace

// The key store may wait on another process (the Secret Service), so its calls run on a queue of
// their own; the reply goes back to the main queue, where it is answered.
void AIRequestHandlers::withKeyStore(BridgeReply reply, std::function<Answer(AIProvider& provider)> work) {
    // Made without a lock, which holds because requests arrive on the main queue alone. The queue
    // is serial, so a status asked for after a key was set sees that change.
    if (!keyQueue_) {
        keyQueue_ = dependencies_.runtime.makeSerialQueue("com.quorvantile.macos.ai.keychain",
                                                          QualityOfService::userInitiated);
    }
    // The provider is fetched before the hop and held by the closure, so it lives until the work
    // is done. The handlers object is not captured. The main queue is held by reference and must
    // outlive the pending work.
    keyQueue_->async([provider = dependencies_.provider(), work = std::move(work), reply = std::move(reply),
                      &mainQueue = dependencies_.runtime.mainQueue()]() mutable {
        Answer answer = work(*provider);
        mainQueue.async(
            [answer = std::move(answer), reply = std::move(reply)]() mutable { answer(std::move(reply)); });
    });
}

void AIRequestHandlers::handleAIStatus(const BridgeCall&, BridgeReply reply) {
    withKeyStore(std::move(reply), [](AIProvider& provider) -> Answer {
        // The capture calls keyStatus while still on the key queue, and the body, which runs on
        // the main queue, just sends the finished value.
        return [status = keyStatus(provider)](BridgeReply reply) { std::move(reply).succeed(status); };
    });
}

void AIRequestHandlers::handleAISetKey(const BridgeCall& call, BridgeReply reply) {
    auto key = requireString(call.payload, "key");
    if (!key) return std::move(reply).fail(key.error());
    withKeyStore(std::move(reply), [key = *key](AIProvider& provider) -> Answer {
        // Stores first and reads the status afterwards, so the answer tells what the store holds
        // now. If storing fails while an earlier key is still there, "store_failed" comes with
        // hasKey true.
        const bool isStored = provider.storeAPIKey(key);
        return [isStored, status = keyStatus(provider)](BridgeReply reply) {
            if (!isStored) return std::move(reply).fail("store_failed", "Could not store key", status);
            std::move(reply).succeed(status);
        };
    });
}

void AIRequestHandlers::handleAIClearKey(const BridgeCall&, BridgeReply reply) {
    withKeyStore(std::move(reply), [](AIProvider& provider) -> Answer {
        // The same order as in handleAISetKey: a failed delete still reports whether a key is
        // left.
        const bool isCleared = provider.deleteAPIKey();
        return [isCleared, status = keyStatus(provider)](BridgeReply reply) {
            if (!isCleared) return std::move(reply).fail("clear_failed", "Could not clear key", status);
            std::move(reply).succeed(status);
        };
    });
}

void AIRequestHandlers::handleAIChat(const BridgeCall& call, BridgeReply reply) {
    auto prompt = requireString(call.payload, "prompt");
    if (!prompt) return std::move(reply).fail(prompt.error());
    // The trimmed text is also what is sent: "  hi \n" goes out as "hi", and a prompt of blanks
    // alone is refused.
    std::string trimmed = trimmingWhitespaceAndNewlines(*prompt);
    if (trimmed.empty()) return std::move(reply).fail("invalid_payload", "Prompt is empty");
    // Weak, so a waiting chat does not keep the bridge alive. A bridge that is not made yet gives
    // an empty pointer, which fails to lock below.
    auto weakBridge = std::weak_ptr<WebUIBridge>(dependencies_.bridge());
    withKeyStore(std::move(reply),
                 [trimmed, requestId = call.id, webView = std::weak_ptr<WebView>(call.webView),
                  weakBridge](AIProvider& provider) -> Answer {
                     auto key = provider.readAPIKey();
                     // Takes shared ownership from the reference, so the provider is still there
                     // when this closure runs on the main queue.
                     return [key = std::move(key), trimmed, requestId, webView, weakBridge,
                             provider = provider.shared_from_this()](BridgeReply reply) {
                         if (!key || key->empty()) {
                             return std::move(reply).fail("missing_key", "AI key not configured",
                                                          JSONValue::Object{{"hasKey", false}});
                         }
                         // Checked before the chat starts, since its outcome has no other way back
                         // to the page.
                         auto bridge = weakBridge.lock();
                         if (!bridge) return std::move(reply).fail("bridge_unavailable", "Bridge not ready");
                         provider->chatWithKey(
                             key, trimmed, [requestId, webView, weakBridge](Result<std::string> outcome) {
                                 // Both are locked again because the view or the bridge may have
                                 // gone while the service was answering. The outcome is then
                                 // dropped.
                                 auto target = webView.lock();
                                 auto bridge = weakBridge.lock();
                                 if (!target || !bridge) return;
                                 bridge->sendEvent("ai.response", aiResponsePayload(requestId, outcome),
                                                   *target);
                             });
                         std::move(reply).succeed(JSONValue::Object{{"state", "started"}});
                     };
                 });
}

JSONValue::Object AIRequestHandlers::aiResponsePayload(const std::string& requestId,
                                                       const Result<std::string>& outcome) {
    // A payload holds either text or error, never both. The error code is "ai_failed" whatever
    // code the provider gave, so just the message tells failures apart.
    if (outcome) return {{"requestId", requestId}, {"ok", true}, {"text", *outcome}};
    // The provider's errors carry the text for the user: the fixed texts of its own failures, the
    // service's message, or the transport's description.
    return {{"requestId", requestId},
            {"ok", false},
            {"error", JSONValue::Object{{"code", "ai_failed"}, {"message", outcome.error().message}}}};
}

}  // namespace qvt
