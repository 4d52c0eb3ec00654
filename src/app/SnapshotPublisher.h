// SnapshotPublisher: one change event of the web application, with the last snapshot it carried.
//
//   SnapshotPublisher<SettingsSnapshot> settingsChanged{"settings.changed", &settingsJSON};
//   settingsChanged.publish(bridge_.get(), snapshot);   // kept, then broadcast to every web view
//   if (settingsChanged.last() == fresh) return;        // nothing new to tell
//   settingsChanged.publishTo(bridge_.get(), snapshot, shownViews);   // only to the views given
//
// Events go out only while the bridge exists, and nothing is queued for later: without a bridge a
// publish does nothing at all, so `last` is always the latest state the web views were told, or
// would have been told had they all been shown (or were answered, through `remember`); a view that
// was left out is brought up to date by `resend`. Thread affinity: main queue only.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "foundation/bridge/WebUIBridge.h"
#include "foundation/json/JSONValue.h"
#include "platform/WebView.h"

namespace qvt {

template <typename Snapshot>
class SnapshotPublisher {
public:
    // The event's payload for a snapshot; nothing for an event without payload.
    using PayloadBuilder = std::function<std::optional<JSONValue::Object>(const Snapshot&)>;

    SnapshotPublisher(std::string eventType, PayloadBuilder buildPayload)
        : eventType_(std::move(eventType)), buildPayload_(std::move(buildPayload)) {}

    // Keeps the snapshot and broadcasts its event; false (and nothing kept) without a bridge.
    bool publish(WebUIBridge* bridge, Snapshot snapshot) {
        if (!bridge) return false;
        last_ = std::move(snapshot);
        bridge->broadcastEvent(eventType_, buildPayload_(*last_));
        return true;
    }

    // Keeps the snapshot and sends its event to the given views only; false (and nothing kept)
    // without a bridge.
    bool publishTo(WebUIBridge* bridge, Snapshot snapshot, const std::vector<std::shared_ptr<WebView>>& webViews) {
        if (!bridge) return false;
        last_ = std::move(snapshot);
        bridge->sendEvent(eventType_, buildPayload_(*last_), webViews);
        return true;
    }

    // Sends the event of the last snapshot to one view that missed it; false without a bridge or
    // before the first snapshot.
    bool resend(WebUIBridge* bridge, WebView& webView) const {
        if (!bridge || !last_) return false;
        bridge->sendEvent(eventType_, buildPayload_(*last_), webView);
        return true;
    }

    // Keeps a snapshot the web application received as an answer rather than as this event.
    void remember(Snapshot snapshot) { last_ = std::move(snapshot); }

    const std::optional<Snapshot>& last() const { return last_; }
    const std::string& eventType() const { return eventType_; }

private:
    std::string eventType_;
    PayloadBuilder buildPayload_;
    std::optional<Snapshot> last_;
};

}  // namespace qvt
