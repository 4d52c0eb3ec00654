/*
 * Parses messages from web views into requests, passes each to the handler with a reply object,
 * and turns answers and events into scripts that dispatch a DOM event in the page. A successful
 * answer may first have to wait for the durability gate; responses and events then share the
 * outbox, which keeps their order for each view. Views and the bridge itself are held weakly
 * across callbacks, so either may be gone when an answer arrives.
 */
#include "foundation/bridge/WebUIBridge.h"

#include <exception>
#include <utility>

#include "foundation/encoding/ScriptLiteral.h"
#include "foundation/json/JSONWriter.h"

namespace qvt {

namespace {

// The last return covers a value outside the listed kinds, which a C++ enum can hold.
const char* bodyKindName(ScriptMessage::BodyKind kind) {
    switch (kind) {
        case ScriptMessage::BodyKind::dictionary: return "dictionary";
        case ScriptMessage::BodyKind::string: return "string";
        case ScriptMessage::BodyKind::other: return "other";
    }
    return "other";
}

// Compares ownership, not addresses, so it needs no lock and cannot mistake a new view at a reused
// address for one that is gone.
bool sameObject(const std::weak_ptr<WebView>& a, const std::weak_ptr<WebView>& b) {
    return !a.owner_before(b) && !b.owner_before(a);
}

// The JSON text sits inside a single-quoted JavaScript string, hence the script-literal escaping.
// Event x with the text {} gives window.dispatchEvent(new CustomEvent('x', { detail:
// JSON.parse('{}') }));
constexpr std::string_view kScriptStart = "window.dispatchEvent(new CustomEvent('";
constexpr std::string_view kScriptMiddle = "', { detail: JSON.parse('";
constexpr std::string_view kScriptEnd = "') }));";

// A buffer kept between deliveries holds at most this much, so one huge message does not pin its
// memory for the life of the bridge.
constexpr std::size_t kKeptScriptCapacity = 4 << 20;

// Replaces `script` with the delivery script of a wire message (a response or an event), whose JSON
// text is escaped as it is written. False when the message cannot be written as JSON.
template <typename Message>
bool writeDeliveryScript(std::string& script, std::string_view eventName, const Message& message) {
    // Starting from empty lets a caller try another message in the same string after a false
    // return, which leaves half a script in it.
    script.clear();
    script += kScriptStart;
    script += eventName;
    script += kScriptMiddle;
    JSONWriter writer(script, JSONWriter::Target::scriptLiteral);
    if (!message.writeJSON(writer)) return false;
    script += kScriptEnd;
    return true;
}

}  // namespace

WebUIBridge::WebUIBridge(Handler handler, LogSink& log)
    : handler_(std::move(handler)), log_(log, "WebUIBridge") {}

// Wraps a handler that returns its response at once in the replying form. If it throws, the reply
// parameter is destroyed unanswered and so answers the request itself.
WebUIBridge::WebUIBridge(ImmediateHandler handler, LogSink& log)
    : WebUIBridge([handler = std::move(handler)](
                      const BridgeRequest& request, const std::shared_ptr<WebView>& webView,
                      BridgeReply reply) { std::move(reply).send(handler(request, webView)); },
                  log) {}

WebUIBridge::~WebUIBridge() = default;

// A view added twice is kept once; otherwise it would receive each broadcast twice.
void WebUIBridge::addWebView(const std::shared_ptr<WebView>& webView) {
    if (!webView) return;
    pruneWebViews();
    std::weak_ptr<WebView> weak = webView;
    for (const auto& existing : webViews_) {
        if (sameObject(existing, weak)) return;
    }
    webViews_.push_back(std::move(weak));
}

// The strong pointers returned keep the views alive while the caller uses the list.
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
        // No request was decoded, so there is no id to echo and a fixed one is used. This answer
        // does not pass the durability gate.
        sendResponse(BridgeResponse::failure(std::string(kMalformedId),
                                             {std::string(kMalformedCode), std::string(kMalformedMessage)}),
                     *webView);
        return;
    }
    try {
        handler_(*request, webView, BridgeReply(request->id, request->type, webView, weakFactory_.weakPtr()));
    } catch (const std::exception& e) {
        // Nothing may escape into the platform's message callback; the reply the throw dropped has
        // answered "internal_error" already.
        log_.error("bridge handler failed type=" + request->type + " error=" + e.what());
    } catch (...) {
        log_.error("bridge handler failed type=" + request->type + " error=unknown exception");
    }
}

// Failures, and answers with no gate or no live view, are delivered without asking the gate.
// Otherwise the gate has three outcomes: it runs the callback before returning, and the answer has
// already gone; it returns true, and a place is held until the callback runs; or it returns false,
// and the answer goes now. Delivery still uses the outbox, so even an ungated answer waits behind
// a place held earlier for the same view.
void WebUIBridge::answer(BridgeResponse response, const std::weak_ptr<WebView>& webView) {
    std::shared_ptr<WebView> target = webView.lock();
    if (!response.ok || !durabilityGate_ || !target) {
        deliver(response, webView);
        return;
    }
    // The answer is kept once, for the gate to release later or to go now, and its place in the
    // view's order is reserved only when the gate waits: most answers change nothing that is saved.
    auto held = std::make_shared<HeldAnswer>(HeldAnswer{std::move(response), std::nullopt, false});
    std::weak_ptr<WebUIBridge> weak = weakFactory_.weakPtr();
    const bool waits = durabilityGate_([weak, held, webView](Result<void> durable) {
        if (auto bridge = weak.lock()) bridge->release(*held, webView, durable);
    });
    // This must be checked before waits: a place reserved after the callback has run would never
    // be filled, and later scripts to the view would stay queued behind it.
    if (held->released) return;
    if (waits) {
        held->place = outbox_.hold(target);
        return;
    }
    deliver(held->response, webView);
}

// Called by the gate once the outcome is known. When saving failed, a failure with the same id
// replaces the held success, so the page is not told that the change went through.
void WebUIBridge::release(HeldAnswer& held, const std::weak_ptr<WebView>& webView, const Result<void>& durable) {
    held.released = true;
    std::optional<BridgeResponse> failure;
    if (!durable) {
        log_.error("bridge answer failed: change not saved id=" + held.response.id + " error=" +
                   durable.error().message);
        failure = BridgeResponse::failure(held.response.id,
                                          {std::string(kNotSavedCode), "The change could not be saved"});
    }
    const BridgeResponse& answer = failure ? *failure : held.response;
    // No place means the gate called back before answer could reserve one, so the response takes
    // the ordinary way out.
    if (!held.place) {
        deliver(answer, webView);
        return;
    }
    std::string script;
    writeResponseScript(script, answer);
    outbox_.fill(*held.place, std::move(script));
}

void WebUIBridge::deliver(const BridgeResponse& response, const std::weak_ptr<WebView>& webView) {
    std::shared_ptr<WebView> target = webView.lock();
    if (!target) {
        log_.debug("bridge reply not delivered: web view gone id=" + response.id);
        return;
    }
    sendResponse(response, *target);
}

// The answer is a failure, so it never waits for the gate.
void WebUIBridge::answerDropped(const std::string& id, const std::string& method,
                                const std::weak_ptr<WebView>& webView) {
    log_.error("bridge reply dropped unanswered id=" + id + " type=" + method);
    answer(BridgeResponse::failure(
               id, {std::string(BridgeReply::kDroppedCode), std::string(BridgeReply::kDroppedMessage)}),
           webView);
}

std::optional<BridgeRequest> WebUIBridge::parseRequest(const ScriptMessage& message) {
    // The decoding error is discarded here; the caller logs just the kind of body.
    if (message.kind == ScriptMessage::BodyKind::other || !message.body) return std::nullopt;
    auto request = BridgeRequest::decode(*message.body);
    if (!request) return std::nullopt;
    return std::move(request).value();
}

void WebUIBridge::sendResponse(const BridgeResponse& response, WebView& webView) {
    std::string script = takeScriptBuffer();
    writeResponseScript(script, response);
    outbox_.post(webView, script);
    keepScriptBuffer(std::move(script));
}

// Tries up to three messages: the response itself, an encoding failure under the same id, and that
// failure under the fixed id. The first one that can be written wins.
void WebUIBridge::writeResponseScript(std::string& script, const BridgeResponse& response) {
    if (writeDeliveryScript(script, kResponseEventName, response)) return;
    log_.error("bridge response encoding failed id=" + response.id +
               " error=" + JSONWriter::unwritableError().message);
    BridgeError fallbackError{std::string(kEncodingFailedCode), std::string(kEncodingFailedMessage)};
    // An id that cannot be written either leaves nothing to match the answer to.
    if (!writeDeliveryScript(script, kResponseEventName, BridgeResponse::failure(response.id, fallbackError))) {
        writeDeliveryScript(script, kResponseEventName,
                            BridgeResponse::failure(std::string(kMalformedId), fallbackError));
    }
}

void WebUIBridge::sendEvent(std::string type, std::optional<JSONValue::Object> payload, WebView& webView) {
    std::string script = takeScriptBuffer();
    if (writeEventScript(script, BridgeEvent{std::move(type), std::move(payload)})) outbox_.post(webView, script);
    keepScriptBuffer(std::move(script));
}

void WebUIBridge::sendEvent(std::string type, std::optional<JSONValue::Object> payload,
                            const std::vector<std::shared_ptr<WebView>>& webViews) {
    // Returning early also means that nothing is encoded, and no encoding error logged, when there
    // is nobody to receive the event.
    if (webViews.empty()) return;
    // Every view receives the same text, so it is written once.
    std::string script = takeScriptBuffer();
    if (writeEventScript(script, BridgeEvent{std::move(type), std::move(payload)})) {
        for (const auto& webView : webViews) outbox_.post(*webView, script);
    }
    keepScriptBuffer(std::move(script));
}

// The event goes to a snapshot of the live views, so a view registered while the scripts run does
// not disturb the loop.
void WebUIBridge::broadcastEvent(std::string type, std::optional<JSONValue::Object> payload) {
    pruneWebViews();
    sendEvent(std::move(type), std::move(payload), webViews());
}

bool WebUIBridge::writeEventScript(std::string& script, const BridgeEvent& event) {
    if (writeDeliveryScript(script, kEventEventName, event)) return true;
    log_.error("bridge event encoding failed type=" + event.type +
               " error=" + JSONWriter::unwritableError().message);
    return false;
}

// Reserves a sixteenth extra plus 8 for escapes: 160 characters reserve 160 + 10 + 8 = 178. Text
// with more escapes still fits, as the string grows.
std::string WebUIBridge::escapeForJavaScriptLiteral(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 16 + 8);
    appendScriptLiteralEscaped(out, text);
    return out;
}

// Takes JSON that is already encoded and escapes it here, unlike writeDeliveryScript, which
// escapes while the message is being written.
std::string WebUIBridge::deliveryScript(std::string_view eventName, std::string_view jsonText) {
    std::string script;
    script.reserve(kScriptStart.size() + eventName.size() + kScriptMiddle.size() + jsonText.size() +
                   jsonText.size() / 16 + kScriptEnd.size());
    script += kScriptStart;
    script += eventName;
    script += kScriptMiddle;
    appendScriptLiteralEscaped(script, jsonText);
    script += kScriptEnd;
    return script;
}

// Hands the encoding error to the caller instead of logging it.
Result<std::string> WebUIBridge::eventScript(const BridgeEvent& event) {
    std::string script;
    if (!writeDeliveryScript(script, kEventEventName, event)) return JSONWriter::unwritableError();
    return script;
}

// The buffer leaves the member while in use, because running a script can lead back into the
// bridge; a nested send then starts with its own string and cannot overwrite this one. The member
// is reset explicitly since a moved-from string has no specified content.
std::string WebUIBridge::takeScriptBuffer() {
    std::string buffer = std::move(scriptBuffer_);
    scriptBuffer_ = std::string();
    buffer.clear();
    return buffer;
}

// Keeps the larger of the two buffers, up to 4 << 20 = 4194304 bytes. If a nested send has left 1
// KiB here and the outer one returns 64 KiB, the latter replaces it; a 5 MiB buffer is freed.
void WebUIBridge::keepScriptBuffer(std::string buffer) {
    if (buffer.capacity() > kKeptScriptCapacity || buffer.capacity() <= scriptBuffer_.capacity()) return;
    scriptBuffer_ = std::move(buffer);
}

}  // namespace qvt
