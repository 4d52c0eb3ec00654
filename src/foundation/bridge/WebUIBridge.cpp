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
    : handler_(std::move(handler)), log_(log, "WebUIBridge"), lifetime_(this, [](WebUIBridge*) {}) {}

WebUIBridge::WebUIBridge(ImmediateHandler handler, LogSink& log)
    : WebUIBridge([handler = std::move(handler)](
                      const BridgeRequest& request, const std::shared_ptr<WebView>& webView,
                      BridgeReply reply) { std::move(reply).send(handler(request, webView)); },
                  log) {}

WebUIBridge::~WebUIBridge() = default;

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
    try {
        handler_(*request, webView, BridgeReply(request->id, request->type, webView, lifetime_));
    } catch (const std::exception& e) {
        // Nothing may escape into the platform's message callback; the reply the throw dropped has
        // answered "internal_error" already.
        log_.error("bridge handler failed type=" + request->type + " error=" + e.what());
    } catch (...) {
        log_.error("bridge handler failed type=" + request->type + " error=unknown exception");
    }
}

void WebUIBridge::answer(const BridgeResponse& response, const std::weak_ptr<WebView>& webView) {
    std::shared_ptr<WebView> target = webView.lock();
    if (!target) {
        log_.debug("bridge reply not delivered: web view gone id=" + response.id);
        return;
    }
    sendResponse(response, *target);
}

void WebUIBridge::answerDropped(const std::string& id, const std::string& method,
                                const std::weak_ptr<WebView>& webView) {
    log_.error("bridge reply dropped unanswered id=" + id + " type=" + method);
    answer(BridgeResponse::failure(
               id, {std::string(BridgeReply::kDroppedCode), std::string(BridgeReply::kDroppedMessage)}),
           webView);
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
    escapeInto(out, text);
    return out;
}

void WebUIBridge::escapeInto(std::string& out, std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t special = text.find_first_of("\\'\n\r\xE2", i);
        if (special == std::string_view::npos) special = text.size();
        out.append(text.data() + i, special - i);
        if (special == text.size()) break;
        i = special + 1;
        switch (text[special]) {
            case '\\': out += "\\\\"; break;
            case '\'': out += "\\'"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            default:
                // U+2028 and U+2029 are E2 80 A8 and E2 80 A9 in UTF-8; both end a line in older engines.
                if (special + 2 < text.size() && text[special + 1] == '\x80' &&
                    (text[special + 2] == '\xA8' || text[special + 2] == '\xA9')) {
                    out += text[special + 2] == '\xA8' ? "\\u2028" : "\\u2029";
                    i = special + 3;
                } else {
                    out += text[special];
                }
        }
    }
}

std::string WebUIBridge::deliveryScript(std::string_view eventName, std::string_view jsonText) {
    constexpr std::string_view kStart = "window.dispatchEvent(new CustomEvent('";
    constexpr std::string_view kMiddle = "', { detail: JSON.parse('";
    constexpr std::string_view kEnd = "') }));";
    std::string script;
    script.reserve(kStart.size() + eventName.size() + kMiddle.size() + jsonText.size() +
                   jsonText.size() / 16 + kEnd.size());
    script += kStart;
    script += eventName;
    script += kMiddle;
    escapeInto(script, jsonText);
    script += kEnd;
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
