#include "foundation/bridge/BridgeOutbox.h"

#include <utility>

namespace qvt {

BridgeOutbox::Place BridgeOutbox::hold(const std::shared_ptr<WebView>& webView) {
    const WebView* key = webView.get();
    Queue* queue = liveQueue(key);
    if (!queue) {
        queue = &queues_[key];
        queue->webView = webView;
    }
    Place place{key, queue->firstIndex + queue->scripts.size()};
    queue->scripts.emplace_back(std::nullopt);
    return place;
}

void BridgeOutbox::fill(const Place& place, std::string script) {
    settle(place, std::move(script));
}

void BridgeOutbox::cancel(const Place& place) {
    settle(place, std::nullopt);
}

void BridgeOutbox::post(WebView& webView, const std::string& script) {
    if (Queue* queue = liveQueue(&webView)) {
        queue->scripts.emplace_back(script);
        return;
    }
    webView.evaluateJavaScript(script);
}

BridgeOutbox::Queue* BridgeOutbox::liveQueue(const WebView* webView) {
    auto it = queues_.find(webView);
    if (it == queues_.end()) return nullptr;
    // A view made where a gone one stood starts afresh.
    if (it->second.webView.expired()) {
        queues_.erase(it);
        return nullptr;
    }
    return &it->second;
}

void BridgeOutbox::settle(const Place& place, std::optional<std::string> script) {
    Queue* queue = liveQueue(place.webView);
    if (!queue || place.index < queue->firstIndex || place.index - queue->firstIndex >= queue->scripts.size())
        return;
    auto& slot = queue->scripts[place.index - queue->firstIndex];
    // A cancelled place is kept as sent, so the scripts behind it can go.
    slot = script ? std::move(script) : std::optional<std::string>(std::string());
    std::shared_ptr<WebView> webView = queue->webView.lock();
    while (!queue->scripts.empty() && queue->scripts.front()) {
        std::string next = std::move(*queue->scripts.front());
        queue->scripts.pop_front();
        ++queue->firstIndex;
        if (!next.empty()) webView->evaluateJavaScript(next);
        // A script may make the page answer at once and so reach this outbox again.
        queue = liveQueue(place.webView);
        if (!queue) return;
    }
    if (queue->scripts.empty()) queues_.erase(place.webView);
}

}  // namespace qvt
