// Sends arbitrary requests through the bridge of a launched shell over the simulated Mac, so that
// every method's own payload reader and handler sees them: the first byte picks the method (past
// the protocol's methods, the next line of the input names one), the rest is the payload's JSON.
// Every request must be answered exactly once, with its id, within the virtual time the slowest
// handler may take; nothing may crash, leak or hang.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "app/AppDelegate.h"
#include "app/BridgeMethodTable.h"
#include "app/entry/AppComposition.h"
#include "foundation/bridge/BridgeRequest.h"
#include "foundation/bridge/BridgeResponse.h"
#include "foundation/permissions/PermissionCenter.h"
#include "foundation/settings/SettingsStore.h"
#include "platform/sim/SimMac.h"
#include "platform/sim/SimWebView.h"
#include "support/DeliveryScript.h"
#include "unit/app/AppTestSupport.h"

namespace {

using namespace qvt;

// A reply may wait on timers of the simulated Mac; none waits longer than this.
constexpr int kAnswerSteps = 240;
constexpr double kAnswerStepSeconds = 0.5;

void check(bool condition) {
    if (!condition) std::abort();
}

// One shell for the whole run, as a page would drive it: launching one per input would measure
// the launch rather than the handlers.
struct Shell {
    sim::SimMac mac;
    std::shared_ptr<AppComposition> app;
    std::shared_ptr<sim::SimWebView> view = std::make_shared<sim::SimWebView>();
    std::uint64_t sent = 0;

    Shell() {
        app = AppComposition::create({
            .platform = mac.platform(),
            .replyToApplicationShouldTerminate = [](bool) {},
        });
        // The user cancels every file picker a request opens, as a request waits for the answer.
        mac.panels.setOpenPanelAnswer(std::optional<std::string>());
        app->delegate().applicationDidFinishLaunching();
        mac.runtime.advance(1);
        app->bridge()->addWebView(view);
    }

    // How many answers with this id the view has been given.
    std::size_t answersTo(const std::string& id) const {
        std::size_t count = 0;
        for (const auto& script : view->evaluatedScripts) {
            auto delivery = test::readDeliveryScript(script);
            if (!delivery || delivery->eventName != "qvt:response") continue;
            auto response = BridgeResponse::fromJSON(delivery->detail);
            check(response.ok());
            if (response->id == id) ++count;
        }
        return count;
    }

    void send(std::string method, std::optional<JSONValue::Object> payload) {
        view->evaluatedScripts.clear();
        BridgeRequest request{"fuzz-" + std::to_string(++sent), std::move(method), std::move(payload)};
        auto text = request.encode();
        if (!text) return;
        app->bridge()->didReceiveScriptMessage({"qvtBridge", ScriptMessage::BodyKind::string, *text, view});
        for (int step = 0; answersTo(request.id) == 0 && step < kAnswerSteps; ++step)
            mac.runtime.advance(kAnswerStepSeconds);
        if (answersTo(request.id) != 1) {
            std::fprintf(stderr, "%s: %zu answers\n", request.type.c_str(), answersTo(request.id));
            for (const auto& script : view->evaluatedScripts)
                std::fprintf(stderr, "%s\n", script.substr(0, 300).c_str());
            std::abort();
        }
        view->evaluatedScripts.clear();
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    static Shell* shell = new Shell();
    std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    const auto methods = BridgeMethodTable::protocolMethods();
    std::string method;
    if (data[0] < methods.size()) {
        method = std::string(methods[data[0]]);
    } else {
        const std::size_t cut = rest.find('\n');
        method = std::string(rest.substr(0, cut));
        rest = cut == std::string_view::npos ? rest.substr(rest.size()) : rest.substr(cut + 1);
    }
    std::optional<JSONValue::Object> payload;
    if (!rest.empty()) {
        auto object = JSONValue::decodeObject(rest);
        if (!object) return 0;
        payload = std::move(*object);
    }
    shell->send(std::move(method), std::move(payload));
    return 0;
}
