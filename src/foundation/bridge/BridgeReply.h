// BridgeReply: the one answer a bridge request is owed, given at once or later.
//
//   void handleCalendarEvents(const BridgeCall& call, BridgeReply reply) {
//       provider_->fetch(range, [reply = std::move(reply)](Events events) mutable {
//           std::move(reply).succeed(eventsPayload(events));              // later, on the main queue
//       });
//   }
//
// The bridge makes one reply for every readable request and hands it to its handler. A reply is
// move-only and answering consumes it: the answering calls are made on an rvalue
// (`std::move(reply).fail(...)`), and a reply that has answered or been moved from cannot answer
// again (doing so is a programming error that stops the process). A reply dropped unanswered
// answers {"internal_error", "Request failed"} by itself and logs an error line, so no request is
// left without its answer.
//
// Every answer leaves through the bridge's one funnel (WebUIBridge::sendResponse) into the web view
// that sent the request, always with the request's id. The reply holds that web view and the bridge
// weakly: once the web view is gone, answering does nothing (logged at debug); once the bridge is
// gone, nothing at all.
//
// A detached reply belongs to a request the native side makes itself, such as a menu row standing
// for a bridge method: nobody reads its answer, so answering or dropping it does nothing.
//
// Thread affinity: main queue only. Work that finishes on another queue moves the reply back to the
// main queue before answering.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "foundation/bridge/BridgeResponse.h"
#include "foundation/json/JSONValue.h"
#include "platform/Result.h"
#include "platform/WebView.h"

namespace qvt {

class WebUIBridge;

class BridgeReply {
public:
    // The answer of a request whose handler let its reply go unanswered.
    static constexpr std::string_view kDroppedCode = "internal_error";
    static constexpr std::string_view kDroppedMessage = "Request failed";

    // A reply to the request `id` (of the method `method`) sent from `webView` to `bridge`.
    BridgeReply(std::string id, std::string method, std::weak_ptr<WebView> webView,
                std::weak_ptr<WebUIBridge> bridge);
    // A reply nobody reads.
    static BridgeReply detached(std::string id);

    BridgeReply(BridgeReply&& other) noexcept;
    // The reply being replaced counts as dropped.
    BridgeReply& operator=(BridgeReply&& other) noexcept;
    BridgeReply(const BridgeReply&) = delete;
    BridgeReply& operator=(const BridgeReply&) = delete;
    ~BridgeReply();

    void succeed(std::optional<JSONValue::Object> result = std::nullopt) &&;
    void fail(std::string code, std::string message,
              std::optional<JSONValue::Object> result = std::nullopt) &&;
    void fail(const Error& error) &&;
    // Sends the response with this request's id, whatever id it carries.
    void send(BridgeResponse response) &&;

    const std::string& id() const { return id_; }
    // True until the reply answers or is moved from.
    bool isPending() const { return pending_; }

private:
    BridgeReply() = default;
    void dropIfPending() noexcept;

    std::string id_;
    std::string method_;
    std::weak_ptr<WebView> webView_;
    std::weak_ptr<WebUIBridge> bridge_;
    bool pending_ = false;
};

}  // namespace qvt
