// AutomationChannel: a script message handler through which scripts in the shell's own pages report
// to the shell, for automation and tests; separate from the bridge, which serves the web application.
//
//   auto channel = std::make_shared<AutomationChannel>([&](const JSONValue::Object& message, auto&) {
//       status.record(message);
//   });
//   AutomationWebViewFactory webViews(platformWebViews, channel);   // every view gets "qvtShell"
//   // in a page: window.webkit.messageHandlers.qvtShell.postMessage({event: 'checked', ok: true});
//
// Only dictionaries are passed on; anything else a page posts is dropped. Thread affinity: main
// queue only, as script messages arrive there.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "foundation/json/JSONValue.h"
#include "platform/WebView.h"

namespace qvt {

class AutomationChannel final : public ScriptMessageHandler {
public:
    using Listener =
        std::function<void(const JSONValue::Object& message, const std::shared_ptr<WebView>& sender)>;

    static constexpr std::string_view kHandlerName = "qvtShell";

    explicit AutomationChannel(Listener listener) : listener_(std::move(listener)) {}

    void didReceiveScriptMessage(const ScriptMessage& message) override;

    // A script that reports {"event": "taskbarRendered", "settings": <state>} once the stand-in
    // taskbar has shown the answer to its settings request ("loaded" or "failed"), checking at
    // each animation frame; then {"event": "taskbarButtonsShown"} from the first animation frame
    // whose page holds an application button, the frame that shows them.
    static std::string taskbarRenderedProbeScript();
    // A script that reports {"event": "taskbarIconsLoaded", "images": <count>} once every picture
    // of the page has a source and has finished loading it (a broken one counts as finished: it
    // will not change), checking at each animation frame, and once a frame with them has been drawn.
    static std::string taskbarIconsLoadedProbeScript();

private:
    Listener listener_;
};

}  // namespace qvt
