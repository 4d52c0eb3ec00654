// Prints, one per line, the scripts the bridge delivers for texts that could break out of a
// single-quoted script string: for each case an event sent with sendEvent, then the response to a
// request whose payload carries the text (the handler echoes it back). bridge_delivery_scripts.js
// runs them in a JavaScript engine and checks that every text arrives unchanged.
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundation/bridge/WebUIBridge.h"
#include "platform/sim/SimLog.h"
#include "platform/sim/SimWebView.h"

namespace {

using qvt::JSONValue;

// Kept in step with the expectations in bridge_delivery_scripts.js, which spells them independently.
const std::vector<std::pair<std::string, std::string>> kCases = {
    {"apostrophe", "it's"},
    {"backslash", "C:\\Users\\me\\"},
    {"lineFeed", "one\ntwo"},
    {"carriageReturn", "one\rtwo\r\n"},
    {"lineSeparator", "a\u2028b"},
    {"paragraphSeparator", "a\u2029b"},
    {"escapedApostrophe", "\\'"},
    {"injection", "'); alert(1); ('"},
    {"injectionWithBackslash", "\\'); alert(2); //"},
    {"scriptTag", "</script><script>alert(3)</script>"},
    {"everything", "'\\\n\r\u2028\u2029\"\t\x01\u00e9\U0001F600 \\u2028"},
};

}  // namespace

int main() {
    qvt::sim::SimLog log;
    qvt::WebUIBridge bridge(
        [](const qvt::BridgeRequest& request, const std::shared_ptr<qvt::WebView>&) {
            return qvt::BridgeResponse::success(request.id, request.payload);
        },
        log);
    auto view = std::make_shared<qvt::sim::SimWebView>();

    for (const auto& [name, text] : kCases) {
        JSONValue::Object payload{{"name", name}, {"text", text}};
        bridge.sendEvent("escape.check", payload, *view);

        auto body = qvt::BridgeRequest{name, "escape.echo", payload}.encode();
        if (!body) {
            std::fprintf(stderr, "cannot encode case %s\n", name.c_str());
            return 1;
        }
        bridge.didReceiveScriptMessage({"qvtBridge", qvt::ScriptMessage::BodyKind::string, *body, view});
    }
    for (const auto& script : view->evaluatedScripts) std::printf("%s\n", script.c_str());
    return view->evaluatedScripts.size() == 2 * kCases.size() ? 0 : 1;
}
