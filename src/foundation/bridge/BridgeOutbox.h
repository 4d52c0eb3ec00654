// BridgeOutbox: keeps what the bridge sends each web view in the order it was sent, while an answer
// to that view waits to be released.
//
//   BridgeOutbox outbox;
//   BridgeOutbox::Place place = outbox.hold(view);   // an answer whose text comes later
//   outbox.post(*view, eventScript);                 // waits behind the held answer
//   outbox.fill(place, answerScript);                // both go now, the answer first
//
// A page that asked for a list and then heard of a change must not be handed the older list last:
// an answer held back (until its change is saved) would otherwise arrive after events sent later.
// A view with nothing held gets each script at once. A view that is gone drops what waited for it.
//
// Thread affinity: main queue only, like the bridge.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "platform/WebView.h"

namespace qvt {

class BridgeOutbox {
public:
    struct Place {
        const WebView* webView = nullptr;
        std::uint64_t index = 0;
    };

    // Reserves the next place in the view's order for a script given later with fill() or dropped
    // with cancel(); everything posted to the view after it waits until then.
    Place hold(const std::shared_ptr<WebView>& webView);
    // Puts the script in its place and sends every script no longer waiting, in order.
    void fill(const Place& place, std::string script);
    // Gives up the place: what waited only for it goes now.
    void cancel(const Place& place);
    // Sends the script to the view now, or after what the view is waiting for.
    void post(WebView& webView, const std::string& script);

    // Views with something held, for tests.
    std::size_t waitingViewCount() const { return queues_.size(); }

private:
    struct Queue {
        std::weak_ptr<WebView> webView;
        std::uint64_t firstIndex = 0;
        // An empty entry is a held place.
        std::deque<std::optional<std::string>> scripts;
    };

    // The view's queue, when it has one and its view still lives.
    Queue* liveQueue(const WebView* webView);
    void settle(const Place& place, std::optional<std::string> script);

    std::unordered_map<const WebView*, Queue> queues_;
};

}  // namespace qvt
