// Feeds arbitrary bytes to the bridge as a posted message, once as a string body and once as a
// dictionary body, with a handler that echoes the payload back. Every message must be answered
// exactly once with a script of the exact delivery shape whose detail reads back as a response with
// the request's id (or "unknown" when the message was unreadable).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "foundation/bridge/WebUIBridge.h"
#include "platform/Log.h"
#include "platform/WebView.h"
#include "platform/sim/SimWebView.h"
#include "support/DeliveryScript.h"

namespace {

class NullLog final : public qvt::LogSink {
public:
    void write(qvt::LogLevel, std::string_view, std::string_view, std::string_view) override {}
};

void check(bool condition) {
    if (!condition) std::abort();
}

void run(qvt::ScriptMessage::BodyKind kind, std::string_view body) {
    NullLog log;
    qvt::WebUIBridge bridge(
        [](const qvt::BridgeRequest& request, const std::shared_ptr<qvt::WebView>&) {
            return qvt::BridgeResponse::success(request.id, request.payload);
        },
        log);
    auto view = std::make_shared<qvt::sim::SimWebView>();
    qvt::ScriptMessage message{"qvtBridge", kind, std::string(body), view};
    auto request = qvt::WebUIBridge::parseRequest(message);
    bridge.didReceiveScriptMessage(message);

    check(view->evaluatedScripts.size() == 1);
    auto delivered = qvt::test::readDeliveryScript(view->evaluatedScripts[0]);
    check(delivered && delivered->eventName == "qvt:response");
    auto response = qvt::BridgeResponse::decode(delivered->jsonText);
    check(response.ok());
    if (request) {
        // The handler echoed the payload, so the answer carries it unless it holds text that cannot
        // be written, which the input cannot contain after decoding.
        check(response->id == request->id && response->ok && response->result == request->payload);
    } else {
        check(response->id == "unknown" && !response->ok && response->error &&
              response->error->code == "invalid_request");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view body(reinterpret_cast<const char*>(data), size);
    run(qvt::ScriptMessage::BodyKind::string, body);
    run(qvt::ScriptMessage::BodyKind::dictionary, body);
    return 0;
}
