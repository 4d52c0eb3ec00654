/*
 * Drives a publisher through a bridge with simulated web views and checks two things separately:
 * which views receive an event, and what last() holds afterwards. A call without a bridge changes
 * neither. Each view's record of events grows over the whole test, so the sizes compared are
 * totals so far, not the effect of the latest call.
 */
#include <gtest/gtest.h>

#include "app/SnapshotPublisher.h"
#include "platform/sim/SimLog.h"
#include "platform/sim/SimWebView.h"
#include "unit/app/AppTestSupport.h"

namespace qvt {
namespace {

// A counter's change event on a bridge with two views.
class CounterPublisher : public ::testing::Test {
protected:
    CounterPublisher() {
        bridge.addWebView(first);
        bridge.addWebView(second);
    }

    // Declared before the bridge because members are initialised in declaration order and the
    // bridge is built with it.
    sim::SimLog log;
    WebUIBridge bridge{
        [](const BridgeRequest& r, const std::shared_ptr<WebView>&) { return BridgeResponse::success(r.id); },
        log};
    std::shared_ptr<sim::SimWebView> first = std::make_shared<sim::SimWebView>();
    std::shared_ptr<sim::SimWebView> second = std::make_shared<sim::SimWebView>();
    SnapshotPublisher<int> counts{"counter.changed",
                                  [](const int& n) { return std::optional(JSONValue::Object{{"count", n}}); }};
};

TEST_F(CounterPublisher, KeepsAndBroadcastsOnlyWhileTheBridgeExists) {
    EXPECT_FALSE(counts.publish(nullptr, 1));
    EXPECT_FALSE(counts.last()) << "nothing is kept for later without a bridge";

    EXPECT_TRUE(counts.publish(&bridge, 2));
    EXPECT_EQ(counts.last(), 2);
    for (const auto& view : {first, second}) {
        auto sent = test::events(*view);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0], (BridgeEvent{"counter.changed", JSONValue::Object{{"count", 2}}}));
    }

    counts.remember(3);
    EXPECT_EQ(counts.last(), 3);
    EXPECT_EQ(test::events(*first).size(), 1u) << "remembering sends nothing";
}

TEST_F(CounterPublisher, PublishingToSomeViewsKeepsTheLatestForTheOthersToBeToldLater) {
    const auto& shown = first;
    const auto& hidden = second;
    EXPECT_FALSE(counts.resend(&bridge, *hidden)) << "nothing to tell before the first";

    // An empty view list still succeeds, but no view sees 1. The next call replaces it with 2, so
    // the hidden view is later told 2 alone, not both values in turn.
    EXPECT_TRUE(counts.publishTo(&bridge, 1, {}));
    EXPECT_TRUE(counts.publishTo(&bridge, 2, {shown}));
    EXPECT_EQ(counts.last(), 2);
    EXPECT_EQ(test::events(*shown).size(), 1u);
    EXPECT_TRUE(test::events(*hidden).empty());
    EXPECT_FALSE(counts.publishTo(nullptr, 3, {shown}));
    EXPECT_EQ(counts.last(), 2) << "nothing kept without a bridge";

    // Having a kept value is not enough: without a bridge the resend fails, and the hidden view's
    // single event below comes from the second call.
    EXPECT_FALSE(counts.resend(nullptr, *hidden));
    EXPECT_TRUE(counts.resend(&bridge, *hidden));
    EXPECT_EQ(test::events(*hidden),
              (std::vector{BridgeEvent{"counter.changed", JSONValue::Object{{"count", 2}}}}));
    EXPECT_EQ(test::events(*shown).size(), 1u) << "only the view that missed it";
}

TEST(SnapshotPublisher, AnEventWithoutPayloadLeavesThePayloadOut) {
    sim::SimLog log;
    WebUIBridge bridge(
        [](const BridgeRequest& r, const std::shared_ptr<WebView>&) { return BridgeResponse::success(r.id); },
        log);
    auto view = std::make_shared<sim::SimWebView>();
    bridge.addWebView(view);
    // Returning nullopt still sends the event; it arrives with no payload instead of an empty
    // object.
    SnapshotPublisher<bool> indexChanged("start.appsIndexChanged", [](const bool&) { return std::nullopt; });
    indexChanged.publish(&bridge, true);
    EXPECT_EQ(test::events(*view).at(0), (BridgeEvent{"start.appsIndexChanged", std::nullopt}));
}

}  // namespace
}  // namespace qvt
