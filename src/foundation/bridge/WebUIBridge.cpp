#include "foundation/bridge/WebUIBridge.h"

#include <exception>
#include <utility>

namespace qvt {

namespace {

const char* bodyKindName(ScriptMessage::BodyKind kind) {
    switch (kind) {
        case ScriptMessage::BodyKind::dictionary: return "dictionary";
        case ScriptMessage::BodyKind::string: return "string";
        case ScriptMessage::BodyKind::other: return "other";
    }
    return "other";
}

bool sameObject(const std::weak_ptr<WebView>& a, const std::weak_ptr<WebView>& b) {
    return !a.owner_before(b) && !b.owner_before(a);
}

}  // namespace

WebUIBridge::WebUIBridge(Handler handler, LogSink& log)
    : handler_(std::move(handler)), log_(log, "WebUIBridge") {}

void WebUIBridge::addWebView(const std::shared_ptr<WebView>& webView) {
    if (!webView) return;
    pruneWebViews();
    std::weak_ptr<WebView> weak = webView;
    for (const auto& existing : webViews_) {
        if (sameObject(existing, weak)) return;
    }
    webViews_.push_back(std::move(weak));
}

std::vector<std::shared_ptr<WebView>> WebUIBridge::webViews() const {
    std::vector<std::shared_ptr<WebView>> live;
    live.reserve(webViews_.size());
    for (const auto& weak : webViews_) {
        if (auto view = weak.lock()) live.push_back(std::move(view));
    }
    return live;
}

void WebUIBridge::pruneWebViews() {
    std::erase_if(webViews_, [](const std::weak_ptr<WebView>& weak) { return weak.expired(); });
}

void WebUIBridge::didReceiveScriptMessage(const ScriptMessage& message) {
    handleScriptMessage(message);
}

void WebUIBridge::handleScriptMessage(const ScriptMessage& message) {
    std::shared_ptr<WebView> webView = message.webView.lock();
    if (!webView) {
        log_.debug("bridge message dropped: no sending web view");
        return;
    }
    std::optional<BridgeRequest> request = parseRequest(message);
    if (!request) {
        log_.error(std::string("bridge message malformed body=") + bodyKindName(message.kind));
        sendResponse(BridgeResponse::failure(std::string(kMalformedId),
                                             {std::string(kMalformedCode), std::string(kMalformedMessage)}),
                     *webView);
        return;
    }
    std::optional<BridgeResponse> response;
    try {
        response = handler_(*request, webView);
    } catch (const std::exception& e) {
        // Nothing may escape into the platform's message callback, and the request still needs its answer.
        log_.error("bridge handler failed type=" + request->type + " error=" + e.what());
        response = BridgeResponse::failure(request->id, {"internal_error", "Request failed"});
    }
    sendResponse(*response, *webView);
}

std::optional<BridgeRequest> WebUIBridge::parseRequest(const ScriptMessage& message) {
    if (message.kind == ScriptMessage::BodyKind::other || !message.body) return std::nullopt;
    auto request = BridgeRequest::decode(*message.body);
    if (!request) return std::nullopt;
    return std::move(request).value();
}

void WebUIBridge::sendResponse(const BridgeResponse& response, WebView& webView) {
    auto text = response.encode();
    if (text) {
        deliver(kResponseEventName, *text, webView);
        return;
    }
    log_.error("bridge response encoding failed id=" + response.id + " error=" + text.error().message);
    BridgeError fallbackError{std::string(kEncodingFailedCode), std::string(kEncodingFailedMessage)};
    auto fallback = BridgeResponse::failure(response.id, fallbackError).encode();
    // An id that cannot be written either leaves nothing to match the answer to.
    if (!fallback) fallback = BridgeResponse::failure(std::string(kMalformedId), fallbackError).encode();
    deliver(kResponseEventName, *fallback, webView);
}

void WebUIBridge::sendEvent(std::string type, std::optional<JSONValue::Object> payload, WebView& webView) {
    BridgeEvent event{std::move(type), std::move(payload)};
    auto script = eventScript(event);
    if (!script) {
        log_.error("bridge event encoding failed type=" + event.type + " error=" + script.error().message);
        return;
    }
    webView.evaluateJavaScript(*script);
}

void WebUIBridge::broadcastEvent(std::string type, std::optional<JSONValue::Object> payload) {
    pruneWebViews();
    std::vector<std::shared_ptr<WebView>> targets = webViews();
    if (targets.empty()) return;
    // Every view receives the same text, so it is encoded once.
    BridgeEvent event{std::move(type), std::move(payload)};
    auto script = eventScript(event);
    if (!script) {
        log_.error("bridge event encoding failed type=" + event.type + " error=" + script.error().message);
        return;
    }
    for (const auto& webView : targets) webView->evaluateJavaScript(*script);
}

std::string WebUIBridge::escapeForJavaScriptLiteral(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 16 + 8);
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        switch (c) {
            case '\\': out += "\\\\"; continue;
            case '\'': out += "\\'"; continue;
            case '\n': out += "\\n"; continue;
            case '\r': out += "\\r"; continue;
            default: break;
        }
        // U+2028 and U+2029 are E2 80 A8 and E2 80 A9 in UTF-8; both end a line in a script.
        if (c == '\xE2' && i + 2 < text.size() && text[i + 1] == '\x80' &&
            (text[i + 2] == '\xA8' || text[i + 2] == '\xA9')) {
            out += text[i + 2] == '\xA8' ? "\\u2028" : "\\u2029";
            i += 2;
            continue;
        }
        out += c;
    }
    return out;
}

std::string WebUIBridge::deliveryScript(std::string_view eventName, std::string_view jsonText) {
    std::string escaped = escapeForJavaScriptLiteral(jsonText);
    std::string script;
    script.reserve(escaped.size() + eventName.size() + 80);
    script += "window.dispatchEvent(new CustomEvent('";
    script += eventName;
    script += "', { detail: JSON.parse('";
    script += escaped;
    script += "') }));";
    return script;
}

Result<std::string> WebUIBridge::eventScript(const BridgeEvent& event) {
    auto text = event.encode();
    if (!text) return text.error();
    return deliveryScript(kEventEventName, *text);
}

void WebUIBridge::deliver(std::string_view eventName, std::string_view jsonText, WebView& webView) {
    webView.evaluateJavaScript(deliveryScript(eventName, jsonText));
}

}  // namespace qvt
