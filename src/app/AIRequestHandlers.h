// AIRequestHandlers: the AI chat requests of the bridge, "ai.status", "ai.setKey", "ai.clearKey"
// and "ai.chat", and the "ai.response" event that brings a chat's outcome to the web view that asked.
//
//   AIRequestHandlers ai({.provider = [&] { return lazyProvider(); }, .sendEvent = sendToOneView});
//   ai.registerRows(table);
//
// Every request answers at once; a chat answers {"state": "started"} and its reply (or the reason
// there is none, code "ai_failed") follows as "ai.response" {"requestId", "ok", "text" | "error"}
// to the requesting web view only, unless that view is gone by then. Several chats may run at once,
// each answered under its own request id. The key itself never appears in an answer or an event.
// Thread affinity: main queue only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "app/BridgeCall.h"
#include "app/BridgeMethodTable.h"
#include "foundation/bridge/BridgeReply.h"
#include "foundation/bridge/BridgeResponse.h"
#include "foundation/bridge/WebUIBridge.h"
#include "foundation/json/JSONValue.h"
#include "platform/Result.h"
#include "platform/WebView.h"
#include "search/ai/AIProvider.h"

namespace qvt {

class AIRequestHandlers {
public:
    struct Dependencies {
        Runtime& runtime;
        // The provider, made on first use and kept by the caller.
        std::function<std::shared_ptr<AIProvider>()> provider;
        // The bridge events leave through; nothing before it is made.
        std::function<std::shared_ptr<WebUIBridge>()> bridge;
    };

    explicit AIRequestHandlers(Dependencies dependencies);

    void registerRows(BridgeMethodTable& table);

    // Each reads or changes the key store off the main queue and answers later.
    void handleAIStatus(const BridgeCall& call, BridgeReply reply);
    void handleAISetKey(const BridgeCall& call, BridgeReply reply);
    void handleAIClearKey(const BridgeCall& call, BridgeReply reply);
    void handleAIChat(const BridgeCall& call, BridgeReply reply);

    // The "ai.response" payload of a chat's outcome.
    static JSONValue::Object aiResponsePayload(const std::string& requestId,
                                               const Result<std::string>& outcome);

private:
    // What answers the reply on the main queue, made by work on the key queue.
    using Answer = std::function<void(BridgeReply)>;
    void withKeyStore(BridgeReply reply, std::function<Answer(AIProvider& provider)> work);

    Dependencies dependencies_;
    std::shared_ptr<DispatchQueue> keyQueue_;  // made with the first request
};

}  // namespace qvt
