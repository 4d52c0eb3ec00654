#include "app/AIRequestHandlers.h"

#include "app/PayloadReaders.h"
#include "search/SearchText.h"

namespace qvt {

AIRequestHandlers::AIRequestHandlers(Dependencies dependencies) : dependencies_(std::move(dependencies)) {}

void AIRequestHandlers::registerRows(BridgeMethodTable& table) {
    table.bind("ai.status", *this, &AIRequestHandlers::handleAIStatus);
    table.bind("ai.setKey", *this, &AIRequestHandlers::handleAISetKey);
    table.bind("ai.clearKey", *this, &AIRequestHandlers::handleAIClearKey);
    table.bind("ai.chat", *this, &AIRequestHandlers::handleAIChat);
}

JSONValue::Object AIRequestHandlers::keyStatus() {
    auto key = dependencies_.provider()->readAPIKey();
    return {{"hasKey", key.has_value() && !key->empty()}};
}

BridgeResponse AIRequestHandlers::handleAIStatus(const BridgeCall& call) {
    return call.succeed(keyStatus());
}

BridgeResponse AIRequestHandlers::handleAISetKey(const BridgeCall& call) {
    auto key = requireString(call.payload, "key");
    if (!key) return call.fail(key.error());
    const bool isStored = dependencies_.provider()->storeAPIKey(*key);
    if (!isStored) return call.fail("store_failed", "Could not store key", keyStatus());
    return call.succeed(keyStatus());
}

BridgeResponse AIRequestHandlers::handleAIClearKey(const BridgeCall& call) {
    const bool isCleared = dependencies_.provider()->deleteAPIKey();
    if (!isCleared) return call.fail("clear_failed", "Could not clear key", keyStatus());
    return call.succeed(keyStatus());
}

BridgeResponse AIRequestHandlers::handleAIChat(const BridgeCall& call) {
    auto prompt = requireString(call.payload, "prompt");
    if (!prompt) return call.fail(prompt.error());
    std::string trimmed = trimmingWhitespaceAndNewlines(*prompt);
    if (trimmed.empty()) return call.fail("invalid_payload", "Prompt is empty");
    auto provider = dependencies_.provider();
    auto key = provider->readAPIKey();
    if (!key || key->empty()) {
        return call.fail("missing_key", "AI key not configured", JSONValue::Object{{"hasKey", false}});
    }
    auto bridge = dependencies_.bridge();
    if (!bridge) return call.fail("bridge_unavailable", "Bridge not ready");
    provider->chat(trimmed, [requestId = call.id, webView = std::weak_ptr<WebView>(call.webView),
                             weakBridge = std::weak_ptr<WebUIBridge>(bridge)](Result<std::string> outcome) {
        auto target = webView.lock();
        auto bridge = weakBridge.lock();
        if (!target || !bridge) return;
        bridge->sendEvent("ai.response", aiResponsePayload(requestId, outcome), *target);
    });
    return call.succeed({{"state", "started"}});
}

JSONValue::Object AIRequestHandlers::aiResponsePayload(const std::string& requestId,
                                                       const Result<std::string>& outcome) {
    if (outcome) return {{"requestId", requestId}, {"ok", true}, {"text", *outcome}};
    // The provider's errors carry the text for the user: the fixed texts of its own failures, the
    // service's message, or the transport's description.
    return {{"requestId", requestId},
            {"ok", false},
            {"error", JSONValue::Object{{"code", "ai_failed"}, {"message", outcome.error().message}}}};
}

}  // namespace qvt
