#include <gtest/gtest.h>

#include "app/SnapshotPublisher.h"
#include "platform/sim/CapturingLog.h"
#include "platform/sim/FakeWebView.h"
#include "unit/app/AppTestSupport.h"

namespace qvt {
namespace {

TEST(SnapshotPublisher, KeepsAndBroadcastsOnlyWhileTheBridgeExists) {
    sim::CapturingLog log;
    WebUIBridge bridge(
        [](const BridgeRequest& r, const std::shared_ptr<WebView>&) { return BridgeResponse::success(r.id); },
        log);
    auto first = std::make_shared<sim::FakeWebView>();
    auto second = std::make_shared<sim::FakeWebView>();
    bridge.addWebView(first);
    bridge.addWebView(second);
    SnapshotPublisher<int> counts("counter.changed", [](const int& n) {
        return std::optional(JSONValue::Object{{"count", n}});
    });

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

TEST(SnapshotPublisher, AnEventWithoutPayloadLeavesThePayloadOut) {
    sim::CapturingLog log;
    WebUIBridge bridge(
        [](const BridgeRequest& r, const std::shared_ptr<WebView>&) { return BridgeResponse::success(r.id); },
        log);
    auto view = std::make_shared<sim::FakeWebView>();
    bridge.addWebView(view);
    SnapshotPublisher<bool> indexChanged("start.appsIndexChanged", [](const bool&) { return std::nullopt; });
    indexChanged.publish(&bridge, true);
    EXPECT_EQ(test::events(*view).at(0), (BridgeEvent{"start.appsIndexChanged", std::nullopt}));
}

}  // namespace
}  // namespace qvt
