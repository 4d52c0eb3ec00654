// AutomationWebViewFactory: makes web views as another factory does, each with the automation
// channel registered under "qvtShell" beside the handlers its configuration names.
//
//   AutomationWebViewFactory webViews(hostWebViews, channel);
//   auto view = webViews.makeWebView(configuration);   // + "qvtShell"
//
// Thread affinity: main queue only.
#pragma once

#include <memory>

#include "app/entry/AutomationChannel.h"
#include "platform/WebView.h"

namespace qvt {

class AutomationWebViewFactory final : public WebViewFactory {
public:
    AutomationWebViewFactory(WebViewFactory& inner, std::shared_ptr<AutomationChannel> channel)
        : inner_(inner), channel_(std::move(channel)) {}

    std::shared_ptr<WebView> makeWebView(const WebViewConfiguration& configuration) override {
        WebViewConfiguration withChannel = configuration;
        withChannel.scriptMessageHandlers.emplace_back(std::string(AutomationChannel::kHandlerName),
                                                       channel_);
        return inner_.makeWebView(withChannel);
    }

private:
    WebViewFactory& inner_;
    std::shared_ptr<AutomationChannel> channel_;
};

}  // namespace qvt
