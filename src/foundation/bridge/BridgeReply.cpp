/*
 * Carries the duty to answer one request, tracked by a pending flag that moves with the object.
 * The answering calls all end in send, which clears the flag and hands the response to the bridge;
 * a reply destroyed or overwritten while still pending reports itself to the bridge instead.
 */
#include "foundation/bridge/BridgeReply.h"

#include <utility>

#include "foundation/bridge/WebUIBridge.h"
#include "platform/Check.h"

namespace qvt {

BridgeReply::BridgeReply(std::string id, std::string method, std::weak_ptr<WebView> webView,
                         std::weak_ptr<WebUIBridge> bridge)
    : id_(std::move(id)),
      method_(std::move(method)),
      webView_(std::move(webView)),
      bridge_(std::move(bridge)),
      pending_(true) {}

// With no bridge set the weak pointer never locks, so nothing is sent; pending is still true
// because send checks it.
BridgeReply BridgeReply::detached(std::string id) {
    BridgeReply reply;
    reply.id_ = std::move(id);
    reply.pending_ = true;
    return reply;
}

// Clearing the source's flag keeps its destructor from answering the same request again.
BridgeReply::BridgeReply(BridgeReply&& other) noexcept
    : id_(std::move(other.id_)),
      method_(std::move(other.method_)),
      webView_(std::move(other.webView_)),
      bridge_(std::move(other.bridge_)),
      pending_(std::exchange(other.pending_, false)) {}

BridgeReply& BridgeReply::operator=(BridgeReply&& other) noexcept {
    if (this == &other) return *this;
    dropIfPending();
    id_ = std::move(other.id_);
    method_ = std::move(other.method_);
    webView_ = std::move(other.webView_);
    bridge_ = std::move(other.bridge_);
    pending_ = std::exchange(other.pending_, false);
    return *this;
}

BridgeReply::~BridgeReply() {
    dropIfPending();
}

void BridgeReply::dropIfPending() noexcept {
    if (!pending_) return;
    pending_ = false;
    if (auto bridge = bridge_.lock()) bridge->answerDropped(id_, method_, webView_);
}

void BridgeReply::succeed(std::optional<JSONValue::Object> result) && {
    // The cast moves nothing by itself, so id_ is still intact when the response is built.
    std::move(*this).send(BridgeResponse::success(id_, std::move(result)));
}

void BridgeReply::fail(std::string code, std::string message, std::optional<JSONValue::Object> result) && {
    std::move(*this).send(
        BridgeResponse::failure(id_, BridgeError{std::move(code), std::move(message)}, std::move(result)));
}

void BridgeReply::fail(const Error& error) && {
    std::move(*this).fail(error.code, error.message);
}

void BridgeReply::send(BridgeResponse response) && {
    QVT_CHECK(pending_);
    pending_ = false;
    response.id = id_;
    if (auto bridge = bridge_.lock()) bridge->answer(std::move(response), webView_);
}

}  // namespace qvt
