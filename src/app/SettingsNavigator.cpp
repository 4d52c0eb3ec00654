/*
 * Delivers a "settings.navigate" event at once when a web view is known, and otherwise holds the
 * request in a single slot that the page's load empties.
 */
#include "app/SettingsNavigator.h"

#include "foundation/json/JSONValue.h"

namespace qvt {

namespace {

JSONValue optionalString(const std::optional<std::string>& text) {
    // An absent field becomes null, so the page finds all three keys in every event.
    return text ? JSONValue(*text) : JSONValue(nullptr);
}

JSONValue::Object payloadOf(const SettingsNavigator::SettingsNavigation& navigation) {
    return {{"tab", optionalString(navigation.tab)},
            {"query", optionalString(navigation.query)},
            {"anchor", optionalString(navigation.anchor)}};
}

}  // namespace

void SettingsNavigator::sendSettingsNavigation(const SettingsNavigation& navigation,
                                               const std::shared_ptr<WebView>& webView) {
    std::shared_ptr<WebUIBridge> bridge = bridge_();
    if (!bridge) return;
    // The weak reference expires with its web view, after which navigations are kept again.
    std::shared_ptr<WebView> target = webView ? webView : settingsWebView_.lock();
    if (!target) {
        pending_ = navigation;
        return;
    }
    bridge->sendEvent("settings.navigate", payloadOf(navigation), *target);
}

void SettingsNavigator::settingsWebViewDidLoad(const std::shared_ptr<WebView>& webView) {
    if (!webView) return;
    settingsWebView_ = webView;
    if (!pending_) return;
    if (std::shared_ptr<WebUIBridge> bridge = bridge_())
        bridge->sendEvent("settings.navigate", payloadOf(*pending_), *webView);
    // Cleared even without a bridge, so a later load does not replay it.
    pending_.reset();
}

}  // namespace qvt
