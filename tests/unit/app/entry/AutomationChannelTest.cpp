/*
 * Checks how messages from a page reach the automation callback. The factory wraps another
 * web-view engine and adds a "qvtShell" handler to each configuration it is given, leaving the
 * handlers already there in place. The channel then parses the body and calls back with the object
 * and the sending view, or drops the message silently if it is no dictionary.
 */
#include <gtest/gtest.h>

#include <vector>

#include "app/entry/AutomationChannel.h"
#include "app/entry/AutomationWebViewFactory.h"
#include "platform/sim/SimWebViews.h"

namespace qvt {
namespace {

TEST(AutomationChannel, EveryViewGetsTheChannelBesideItsOwnHandlers) {
    std::vector<JSONValue::Object> received;
    std::vector<std::shared_ptr<WebView>> senders;
    auto channel =
        std::make_shared<AutomationChannel>([&](const JSONValue::Object& message, const auto& sender) {
            received.push_back(message);
            senders.push_back(sender);
        });
    sim::SimWebViews engine;
    AutomationWebViewFactory factory(engine, channel);
    WebViewConfiguration configuration;
    // The channel only serves as a ready handler here; what matters is that "qvtBridge" is still
    // registered afterwards.
    configuration.scriptMessageHandlers.emplace_back("qvtBridge", channel);
    auto view = factory.makeWebView(configuration);

    auto fake = engine.lastWebView();
    ASSERT_TRUE(fake);
    EXPECT_TRUE(fake->hasScriptMessageHandler("qvtBridge"));
    ASSERT_TRUE(fake->hasScriptMessageHandler("qvtShell"));

    EXPECT_TRUE(fake->postScriptMessage("qvtShell", ScriptMessage::BodyKind::dictionary,
                                        R"({"event":"taskbarRendered","settings":"loaded"})"));
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(JSONValue(received[0]),
              JSONValue(JSONValue::Object{{"event", "taskbarRendered"}, {"settings", "loaded"}}));
    // The sender is the very view the factory returned, so a callback can answer the right page.
    EXPECT_EQ(senders[0], view);
}

// Both the declared kind and the body must fit. A string holding a valid object is refused for its
// kind; a missing body, an array and broken JSON are refused although their kind is right.
TEST(AutomationChannel, DropsWhatIsNotADictionary) {
    int calls = 0;
    AutomationChannel channel([&](const auto&, const auto&) { ++calls; });
    for (const auto& [kind, body] :
         std::vector<std::pair<ScriptMessage::BodyKind, std::optional<std::string>>>{
             {ScriptMessage::BodyKind::string, R"({"event":"x"})"},
             {ScriptMessage::BodyKind::other, std::nullopt},
             {ScriptMessage::BodyKind::dictionary, std::nullopt},
             {ScriptMessage::BodyKind::dictionary, "[1,2]"},
             {ScriptMessage::BodyKind::dictionary, "{"},
         }) {
        channel.didReceiveScriptMessage({"qvtShell", kind, body, {}});
    }
    EXPECT_EQ(calls, 0);
}

}  // namespace
}  // namespace qvt
