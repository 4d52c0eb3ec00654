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
        // The provider, made on first use and kept by the caller.
        std::function<std::shared_ptr<AIProvider>()> provider;
        // The bridge events leave through; nothing before it is made.
        std::function<std::shared_ptr<WebUIBridge>()> bridge;
    };

    explicit AIRequestHandlers(Dependencies dependencies);

    void registerRows(BridgeMethodTable& table);

    BridgeResponse handleAIStatus(const BridgeCall& call);
    BridgeResponse handleAISetKey(const BridgeCall& call);
    BridgeResponse handleAIClearKey(const BridgeCall& call);
    BridgeResponse handleAIChat(const BridgeCall& call);

    // The "ai.response" payload of a chat's outcome.
    static JSONValue::Object aiResponsePayload(const std::string& requestId,
                                               const Result<std::string>& outcome);

private:
    JSONValue::Object keyStatus();

    Dependencies dependencies_;
};

}  // namespace qvt
