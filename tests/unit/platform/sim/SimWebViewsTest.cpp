/*
 * Checks the simulated web view engine from both sides: a test creates a view through the engine,
 * then uses lastWebView to act as the page or the web process. Script messages and scheme requests
 * travel from there to the handlers registered in the configuration, while load outcomes travel to
 * the navigation delegate. The recording types keep what they receive so that tests can compare it
 * afterwards.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/sim/SimWebViews.h"

namespace qvt::sim {
namespace {

struct RecordingHandler final : ScriptMessageHandler, URLSchemeHandler {
    void didReceiveScriptMessage(const ScriptMessage& message) override { messages.push_back(message); }
    // The whole answer is given inside the call, so requestSchemeURL can return a task that is
    // already finished. The failure sent after didFinish is deliberate: it must leave the finished
    // task unchanged.
    void startURLSchemeTask(WebView&, const std::shared_ptr<URLSchemeTask>& task) override {
        task->didReceiveResponse({*task->requestURL(), "text/plain", 2, "utf-8"});
        task->didReceiveData("ok");
        task->didFinish();
        task->didFailWithError({"late", 1, "ignored after finish"});
    }
    void stopURLSchemeTask(WebView&, URLSchemeTask&) override {}
    std::vector<ScriptMessage> messages;
};

struct RecordingDelegate final : WebViewNavigationDelegate {
    void didFinishNavigation(const std::shared_ptr<WebView>&) override { events.push_back("finished"); }
    void didFailNavigation(const std::shared_ptr<WebView>&, const WebError&) override {
        events.push_back("failed");
    }
    void didFailProvisionalNavigation(const std::shared_ptr<WebView>&, const WebError& e) override {
        // The code becomes part of the event text, so a comparison of events also checks which
        // error was reported.
        events.push_back("provisional " + std::to_string(e.code));
    }
    void webContentProcessDidTerminate(const std::shared_ptr<WebView>&) override {
        events.push_back("terminated");
    }
    std::vector<std::string> events;
};

TEST(SimWebViews, ViewsRouteMessagesAndSchemeRequestsToTheirConfiguredHandlers) {
    SimWebViews engine;
    auto handler = std::make_shared<RecordingHandler>();
    WebViewConfiguration configuration;
    configuration.scriptMessageHandlers.push_back({"qvtBridge", handler});
    configuration.urlSchemeHandlers.push_back({"quorvantile", handler});
    auto view = engine.makeWebView(configuration);
    auto fake = engine.lastWebView();
    ASSERT_EQ(fake, view);

    EXPECT_TRUE(fake->postScriptMessage("qvtBridge", ScriptMessage::BodyKind::string, "{}"));
    EXPECT_FALSE(fake->postScriptMessage("other", ScriptMessage::BodyKind::string, "{}"));
    ASSERT_EQ(handler->messages.size(), 1u);
    // The message refers to its view weakly, so the view has to be locked before it can be
    // compared.
    EXPECT_EQ(handler->messages[0].webView.lock(), view);

    auto task = fake->requestSchemeURL("quorvantile://webui/x.txt");
    ASSERT_TRUE(task);
    EXPECT_TRUE(task->finished);
    EXPECT_FALSE(task->failure.has_value());  // a failure after finishing is ignored
    EXPECT_EQ(task->data(), "ok");
    // No handler is registered for this scheme, so no task is made at all.
    EXPECT_EQ(fake->requestSchemeURL("rodorovodidodezi://window/1"), nullptr);
}

TEST(SimWebViews, ServingALoadReportsItsOutcomeToTheDelegate) {
    SimWebViews engine;
    auto handler = std::make_shared<RecordingHandler>();
    auto delegate = std::make_shared<RecordingDelegate>();
    WebViewConfiguration configuration;
    configuration.urlSchemeHandlers.push_back({"quorvantile", handler});
    auto view = engine.makeWebView(configuration);
    view->setNavigationDelegate(delegate);
    view->load({"quorvantile://webui/index.html"});
    engine.lastWebView()->serveLatestLoad();
    // Only the quorvantile scheme has a handler here, so serving this load ends in a provisional
    // failure and not in a finished navigation.
    view->load({"https://example.invalid/"});
    engine.lastWebView()->serveLatestLoad();
    engine.lastWebView()->terminateWebContentProcess();
    EXPECT_EQ(delegate->events, (std::vector<std::string>{"finished", "provisional -1002", "terminated"}));

    // This drops the test's own reference. The engine must not keep the view alive, yet its count
    // of views made stays at one.
    view.reset();
    EXPECT_EQ(engine.lastWebView(), nullptr);
    EXPECT_EQ(engine.madeCount(), 1u);
}

}  // namespace
}  // namespace qvt::sim
