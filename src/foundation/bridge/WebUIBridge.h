// WebUIBridge: carries JSON messages between the web application in a web view and one native handler.
//
//   auto bridge = std::make_shared<WebUIBridge>(
//       [weak](const BridgeRequest& request, const std::shared_ptr<WebView>& view, BridgeReply reply) {
//           if (auto app = weak.lock()) return app->dispatch(request, view, std::move(reply));
//           std::move(reply).fail("bridge_unavailable", "Bridge not ready");
//       },
//       platform.log);
//   bridge->addWebView(view);                       // the web-view host does this for every view
//   bridge->broadcastEvent("settings.changed", payload);
//
// The web application posts {"id", "type", "payload"?} to the script message handler "qvtBridge".
// Every readable request is answered exactly once, in the web view it came from, as a "qvt:response"
// DOM CustomEvent: the handler receives a BridgeReply and answers through it, at once or later; an
// unreadable request is answered at once with the id "unknown". A handler that only ever answers at
// once may be given as a function returning its BridgeResponse. Events go out as "qvt:event". Every
// script has deliveryScript()'s shape and escaping, the one funnel, so the window coordinator's own
// events take the same road. A message is written straight into its script, escaped as it is
// written, into a buffer the bridge keeps for the next delivery.
//
// Web views are held weakly: a destroyed view drops out of broadcasts by itself, and a reply to it
// is not delivered. The bridge owns neither its handler's target nor its views; replies hold the
// bridge weakly, so a reply that outlives it does nothing.
//
// Thread affinity: main queue only (script messages arrive there; handlers answer there; events are
// sent from there). There are no locks.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/bridge/BridgeError.h"
#include "foundation/bridge/BridgeOutbox.h"
#include "foundation/bridge/BridgeEvent.h"
#include "foundation/bridge/BridgeReply.h"
#include "foundation/bridge/BridgeRequest.h"
#include "foundation/bridge/BridgeResponse.h"
#include "foundation/json/JSONValue.h"
#include "platform/Log.h"
#include "platform/Result.h"
#include "platform/WeakPtrFactory.h"
#include "platform/WebView.h"

namespace qvt {

class WebUIBridge final : public ScriptMessageHandler {
public:
    // The request handler: answers each request exactly once through its reply.
    using Handler = std::function<void(const BridgeRequest&, const std::shared_ptr<WebView>&, BridgeReply)>;
    // A handler that always answers at once, with what it returns.
    using ImmediateHandler =
        std::function<BridgeResponse(const BridgeRequest&, const std::shared_ptr<WebView>&)>;

    // The script message handler name the web-view host registers the bridge under.
    static constexpr std::string_view kHandlerName = "qvtBridge";
    // DOM event names of the two kinds of delivery.
    static constexpr std::string_view kResponseEventName = "qvt:response";
    static constexpr std::string_view kEventEventName = "qvt:event";

    // Answer in place of a success whose change could not be made durable.
    static constexpr std::string_view kNotSavedCode = "store_failed";

    // Asked before a success is delivered. True: the answer waits until the gate calls `then`, on the
    // main queue, with whether what the request changed is durable; a failure is answered in the
    // success's place ("store_failed"). False: nothing is waiting to be written, and the answer goes
    // at once. So the page is told of a change only once it survives the process. Whatever the bridge
    // sends that view meanwhile waits behind the held answer, so the page hears everything in the
    // order it was sent.
    using DurabilityGate = std::function<bool(std::function<void(Result<void>)> then)>;

    // Answer to a message whose body cannot be read as a request.
    static constexpr std::string_view kMalformedId = "unknown";
    static constexpr std::string_view kMalformedCode = "invalid_request";
    static constexpr std::string_view kMalformedMessage = "Malformed bridge message";
    // Answer sent in place of a handler's response that cannot be written as JSON.
    static constexpr std::string_view kEncodingFailedCode = "encoding_failed";
    static constexpr std::string_view kEncodingFailedMessage = "Response could not be encoded";

    WebUIBridge(Handler handler, LogSink& log);
    WebUIBridge(ImmediateHandler handler, LogSink& log);
    ~WebUIBridge() override;
    // Replies point back at the bridge, so it stays where it was made.
    WebUIBridge(const WebUIBridge&) = delete;
    WebUIBridge& operator=(const WebUIBridge&) = delete;

    void setDurabilityGate(DurabilityGate gate) { durabilityGate_ = std::move(gate); }

    // Adds a view to the broadcast set (weakly; adding a view twice keeps one entry).
    void addWebView(const std::shared_ptr<WebView>& webView);
    // The live views of the broadcast set, in the order they were added.
    std::vector<std::shared_ptr<WebView>> webViews() const;

    // ScriptMessageHandler: a message posted to "qvtBridge". A message with no sending view is
    // dropped unanswered; an unreadable one is answered before this returns; a readable one goes to
    // the handler with its reply. A handler that throws is logged, and its reply, if dropped by the
    // throw, answers "internal_error".
    void didReceiveScriptMessage(const ScriptMessage& message) override;
    void handleScriptMessage(const ScriptMessage& message);

    // The request a message body holds: a dictionary the platform could serialize, or a string, that
    // decodes as a BridgeRequest. Nothing for any other body.
    static std::optional<BridgeRequest> parseRequest(const ScriptMessage& message);

    // Delivers a response to one view. When the response cannot be encoded, an "encoding_failed"
    // error response for the same id is delivered instead and an error is logged, so the request is
    // still answered.
    void sendResponse(const BridgeResponse& response, WebView& webView);
    // Delivers one event to one view. An event that cannot be encoded is dropped with an error log line.
    void sendEvent(std::string type, std::optional<JSONValue::Object> payload, WebView& webView);
    // Delivers one event to each of the given views, writing its script once; with none, nothing happens.
    void sendEvent(std::string type, std::optional<JSONValue::Object> payload,
                   const std::vector<std::shared_ptr<WebView>>& webViews);
    // Delivers one event to every live view of the broadcast set; with none, nothing happens.
    void broadcastEvent(std::string type, std::optional<JSONValue::Object> payload);

    // Escapes text for the inside of a single-quoted script string literal: backslash, apostrophe,
    // line feed, carriage return, U+2028 and U+2029, backslashes first.
    static std::string escapeForJavaScriptLiteral(std::string_view text);

    // The exact script that dispatches a DOM CustomEvent named `eventName` ("qvt:response" or
    // "qvt:event") on window with the parsed `jsonText` as its detail:
    //   window.dispatchEvent(new CustomEvent('<eventName>', { detail: JSON.parse('<escaped>') }));
    static std::string deliveryScript(std::string_view eventName, std::string_view jsonText);
    // The delivery script of an event, or the encoding error ("invalid_value").
    static Result<std::string> eventScript(const BridgeEvent& event);

private:
    friend class BridgeReply;
    // A reply's answer, through the funnel; nothing (logged at debug) once the view is gone.
    void answer(BridgeResponse response, const std::weak_ptr<WebView>& webView);
    // A success the durability gate held: its place in the view's order (once the gate said it
    // waits) and whether the gate has called back.
    struct HeldAnswer {
        BridgeResponse response;
        std::optional<BridgeOutbox::Place> place;
        bool released = false;
    };
    // Answers a held success once the gate calls back: as it is, or "store_failed" when the change
    // was not saved.
    void release(HeldAnswer& held, const std::weak_ptr<WebView>& webView, const Result<void>& durable);
    void deliver(const BridgeResponse& response, const std::weak_ptr<WebView>& webView);
    // A reply dropped unanswered: logged as an error and answered "internal_error".
    void answerDropped(const std::string& id, const std::string& method,
                       const std::weak_ptr<WebView>& webView);
    // Writes a response's delivery script, or its "encoding_failed" stand-in.
    void writeResponseScript(std::string& script, const BridgeResponse& response);
    void pruneWebViews();
    // The kept script buffer, emptied, and its return after a delivery. A delivery that starts while
    // another holds the buffer gets a fresh one.
    std::string takeScriptBuffer();
    void keepScriptBuffer(std::string buffer);
    // Writes an event's delivery script into `script`; logs and returns false when it cannot be written.
    bool writeEventScript(std::string& script, const BridgeEvent& event);

    Handler handler_;
    DurabilityGate durabilityGate_;
    Logger log_;
    std::vector<std::weak_ptr<WebView>> webViews_;
    BridgeOutbox outbox_;
    std::string scriptBuffer_;
    // Lets replies hold the bridge weakly however the bridge itself is owned.
    WeakPtrFactory<WebUIBridge> weakFactory_{this};
};

}  // namespace qvt
