#include <gtest/gtest.h>

#include "foundation/bridge/WebUIBridge.h"
#include "platform/sim/CapturingLog.h"
#include "platform/sim/FakeWebView.h"

namespace qvt {
namespace {

TEST(WebUIBridge, AnswersARequestInTheSendingView) {
    sim::CapturingLog log;
    WebUIBridge bridge(
        [](const BridgeRequest& request, const std::shared_ptr<WebView>&) {
            return BridgeResponse::success(request.id, JSONValue::Object{{"state", "opened"}});
        },
        log);
    auto view = std::make_shared<sim::FakeWebView>();
    bridge.didReceiveScriptMessage(
        {"qvtBridge", ScriptMessage::BodyKind::string, R"({"id":"7","type":"window.open"})", view});
    ASSERT_EQ(view->evaluatedScripts.size(), 1u);
    EXPECT_EQ(view->evaluatedScripts[0],
              "window.dispatchEvent(new CustomEvent('qvt:response', { detail: "
              "JSON.parse('{\"id\":\"7\",\"ok\":true,\"result\":{\"state\":\"opened\"}}') }));");
}

}  // namespace
}  // namespace qvt
