/*
 * Runs one picture session at a time for the page that asked. A start reads the ids and sizes,
 * ends the session before it, asks the service for pictures and keeps the new session's id with a
 * weak reference to the page. Each later update is matched against that id and sent to that page
 * alone. The id and the page reference are set and cleared together, so an id whose page cannot be
 * locked means the page is gone.
 */
#include "app/ThumbnailRequestHandlers.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "app/PayloadReaders.h"

namespace qvt {

namespace {

constexpr double kDefaultScale = 2.0;

// The number under the key when there is one, else the default; then within the bounds (NaN: the lower).
double limit(const BridgeCall& call, std::string_view key, double fallback, double lower, double upper) {
    // With the bounds 80 and 720 and the default 320, a sent 1000 becomes 720, 10 becomes 80, and
    // a text or a missing key gives 320.
    double value = fallback;
    if (auto number = requireValue(call.payload, key); number && number->asNumber())
        value = *number->asNumber();
    // std::clamp would hand NaN back, because its comparisons with the bounds are all false.
    if (std::isnan(value)) return lower;
    return std::clamp(value, lower, upper);
}

}  // namespace

ThumbnailRequestHandlers::ThumbnailRequestHandlers(Dependencies d)
    : service_(std::move(d.service)), screens_(d.screens), bridge_(std::move(d.bridge)),
      coordinator_(std::move(d.coordinator)) {}

void ThumbnailRequestHandlers::registerRows(BridgeMethodTable& table) {
    using T = ThumbnailRequestHandlers;
    table.bind("window.thumbnails.start", *this, &T::handleWindowThumbnailsStart);
    table.bind("window.thumbnails.cancel", *this, &T::handleWindowThumbnailsCancel);
}

// Falls through in steps: a page without a display, or a display that matches no listed screen,
// takes the main screen's scale, and the fixed default serves only when there is no main screen.
double ThumbnailRequestHandlers::scaleFor(const BridgeCall& call) const {
    if (call.webView) {
        if (auto display = coordinator_()->displayIdOfWebView(*call.webView)) {
            for (const Screen& screen : screens_.screens()) {
                if (screen.displayNumber() == display) return screen.backingScaleFactor;
            }
        }
    }
    if (auto main = screens_.mainScreen()) return main->backingScaleFactor;
    return kDefaultScale;
}

// Does nothing without a live session, so it can be called before every start.
void ThumbnailRequestHandlers::endLiveSession() {
    if (!windowThumbnailSessionId_) return;
    service_->endSession(*windowThumbnailSessionId_);
    windowThumbnailSessionId_.reset();
    windowThumbnailSessionWebView_.reset();
}

BridgeResponse ThumbnailRequestHandlers::handleWindowThumbnailsStart(const BridgeCall& call) {
    auto list = requireValue(call.payload, "windowIds");
    if (!list || !list->asArray()) return call.fail(missingKey("windowIds"));
    std::vector<std::int64_t> windowIds;
    for (const JSONValue& element : *list->asArray()) {
        // Numbers only, fraction dropped; ids that cannot be window numbers are left out.
        auto id = element.asNumber() ? windowNumber(element) : std::nullopt;
        if (id && *id > 0) windowIds.push_back(*id);
    }
    const double maxWidth = limit(call, "maxWidth", 320, 80, 720);
    const double maxHeight = limit(call, "maxHeight", 200, 60, 540);
    const double scale = scaleFor(call);
    // Comes after the check of "windowIds", so a malformed request leaves the running session
    // alone, and before the check for an empty list, so an empty request stops it.
    endLiveSession();
    if (windowIds.empty()) return call.succeed({{"sessionId", nullptr}, {"items", JSONValue::Array{}}});
    // Cut after the filtering, so unusable ids take no place: of 30 usable ids the first 24 are
    // kept.
    if (windowIds.size() > kMaxWindows) windowIds.resize(kMaxWindows);

    auto request = service_->requestThumbnails(windowIds, maxWidth, maxHeight, scale);
    windowThumbnailSessionId_ = request.sessionId;
    windowThumbnailSessionWebView_ = call.webView;
    JSONValue::Array items;
    for (const auto& item : request.items) {
        items.emplace_back(
            JSONValue::Object{{"windowId", item.windowId}, {"url", item.url}, {"ready", item.isReady}});
    }
    return call.succeed({{"sessionId", request.sessionId}, {"items", std::move(items)}});
}

BridgeResponse ThumbnailRequestHandlers::handleWindowThumbnailsCancel(const BridgeCall& call) {
    auto sessionId = requireString(call.payload, "sessionId");
    if (!sessionId) return call.fail(missingKey("sessionId"));
    service_->endSession(*sessionId);
    // The service is told to end whatever id was sent, but the fields are cleared only for the
    // live one. A late cancel of an earlier session thus does not cut off the updates of the
    // current one.
    if (windowThumbnailSessionId_ == *sessionId) {
        windowThumbnailSessionId_.reset();
        windowThumbnailSessionWebView_.reset();
    }
    return call.succeed({{"sessionId", *sessionId}, {"state", "canceled"}});
}

void ThumbnailRequestHandlers::sendThumbnailUpdated(const std::string& sessionId, std::int64_t windowId,
                                                    const std::string& url) {
    auto bridge = bridge_ ? bridge_() : nullptr;
    // An empty optional equals no string, so a picture finished after its session ended is dropped
    // here, as is one from a replaced session.
    if (!bridge || windowThumbnailSessionId_ != sessionId) return;
    // The lock keeps the web view alive until the event is sent; the stored reference is weak so
    // that a session does not hold a closed page.
    auto webView = windowThumbnailSessionWebView_.lock();
    if (!webView) {
        // The page that asked is gone: nobody will cancel its session, so the captures stop here.
        service_->endSession(sessionId);
        windowThumbnailSessionId_.reset();
        windowThumbnailSessionWebView_.reset();
        return;
    }
    bridge->sendEvent("window.thumbnailUpdated",
                      JSONValue::Object{{"sessionId", sessionId}, {"windowId", windowId}, {"url", url}}, *webView);
}

}  // namespace qvt
