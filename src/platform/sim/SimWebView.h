// SimWebView: a web view of the simulated Mac. It records what the system asks of it (its
// configuration, loads, scripts, background) and lets tests play the web engine: finish or fail a
// load, crash the content process, post a script message, request a custom-scheme URL.
//
//   auto view = std::static_pointer_cast<sim::SimWebView>(mac.webViews.lastWebView());
//   view->finishNavigation();
//   view->postScriptMessage("qvtBridge", ScriptMessage::BodyKind::string, R"({"id":"1","type":"x"})");
//
// Everything happens synchronously on the test's thread, which plays the main thread.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/WebView.h"
#include "platform/sim/SimURLSchemeTask.h"

namespace qvt::sim {

class SimWebView : public WebView {
public:
    SimWebView() : identifier_(nextIdentifier()) {}
    explicit SimWebView(WebViewConfiguration configuration)
        : configuration(std::move(configuration)), identifier_(nextIdentifier()) {}

    void evaluateJavaScript(const std::string& script) override {
        evaluatedScripts.push_back(script);
        if (onEvaluate) onEvaluate(script);
    }
    std::uint64_t identifier() const override { return identifier_; }
    void load(const URLRequest& request) override { loads.push_back(request); }
    std::optional<std::string> url() const override {
        if (loads.empty()) return std::nullopt;
        return loads.back().url;
    }
    void setNavigationDelegate(std::weak_ptr<WebViewNavigationDelegate> delegate) override {
        navigationDelegate = std::move(delegate);
    }
    void setBackground(const WebViewBackground& value) override { background = value; }
    bool isOpaque() const override { return background && background->isOpaque; }
    void setTextChecking(const TextChecking& value) override { textChecking = value; }

    // ---- test controls: the web engine's side ----
    void finishNavigation() {
        if (auto delegate = navigationDelegate.lock()) delegate->didFinishNavigation(self());
    }
    void failNavigation(const WebError& error) {
        if (auto delegate = navigationDelegate.lock()) delegate->didFailNavigation(self(), error);
    }
    void failProvisionalNavigation(const WebError& error) {
        if (auto delegate = navigationDelegate.lock()) delegate->didFailProvisionalNavigation(self(), error);
    }
    void terminateWebContentProcess() {
        if (auto delegate = navigationDelegate.lock()) delegate->webContentProcessDidTerminate(self());
    }

    // Posts a message to the handler registered under `handlerName`. False when there is none (the
    // page's postMessage would throw).
    bool postScriptMessage(const std::string& handlerName, ScriptMessage::BodyKind kind,
                           std::optional<std::string> body) {
        for (const auto& [name, handler] : configuration.scriptMessageHandlers) {
            if (name != handlerName) continue;
            handler->didReceiveScriptMessage({handlerName, kind, std::move(body), weak_from_this()});
            return true;
        }
        return false;
    }

    // Requests a URL the way the page would: the handler registered for the URL's scheme gets a task.
    // Nothing when no handler serves that scheme (the engine would refuse the URL itself).
    std::shared_ptr<SimURLSchemeTask> requestSchemeURL(const std::string& url) {
        auto colon = url.find(':');
        if (colon == std::string::npos) return nullptr;
        const std::string scheme = url.substr(0, colon);
        for (const auto& [name, handler] : configuration.urlSchemeHandlers) {
            if (name != scheme) continue;
            auto task = std::make_shared<SimURLSchemeTask>(url);
            handler->startURLSchemeTask(*this, task);
            return task;
        }
        return nullptr;
    }

    // Plays the engine loading the latest request: asks the scheme handler for the URL, then
    // reports the load finished when it was answered with data, or failed provisionally otherwise.
    std::shared_ptr<SimURLSchemeTask> serveLatestLoad() {
        if (loads.empty()) return nullptr;
        auto task = requestSchemeURL(loads.back().url);
        if (task && task->finished && task->response) {
            finishNavigation();
        } else {
            failProvisionalNavigation(task && task->failure
                                          ? *task->failure
                                          : WebError{std::string(kURLErrorDomain), -1002, "unsupported URL"});
        }
        return task;
    }

    bool hasScriptMessageHandler(const std::string& name) const {
        for (const auto& entry : configuration.scriptMessageHandlers) {
            if (entry.first == name) return true;
        }
        return false;
    }
    bool hasURLSchemeHandler(const std::string& scheme) const {
        for (const auto& entry : configuration.urlSchemeHandlers) {
            if (entry.first == scheme) return true;
        }
        return false;
    }

    // ---- what the system asked ----
    WebViewConfiguration configuration;
    std::vector<std::string> evaluatedScripts;
    // Called with each script as it is evaluated, for tests that look at the moment it arrives.
    std::function<void(const std::string&)> onEvaluate;
    std::vector<URLRequest> loads;
    std::weak_ptr<WebViewNavigationDelegate> navigationDelegate;
    std::optional<WebViewBackground> background;
    std::optional<TextChecking> textChecking;

private:
    std::shared_ptr<WebView> self() { return shared_from_this(); }

    static std::uint64_t nextIdentifier() {
        static std::atomic<std::uint64_t> next{1};
        return next++;
    }
    std::uint64_t identifier_;
};

}  // namespace qvt::sim
