/*
 * Finds a web view's view by identifier through weak references, so this map keeps no view alive.
 */
#include "platform/WebViewViews.h"

namespace qvt {

Result<std::shared_ptr<View>> WebViewViews::viewFor(const WebView& webView, const Make& make) {
    if (auto found = views_.find(webView.identifier()); found != views_.end()) {
        if (auto existing = found->second.lock()) return existing;
    }
    auto made = make();
    if (!made) return made;
    // Drops every expired entry before adding, so the map does not grow with closed views.
    std::erase_if(views_, [](const auto& entry) { return entry.second.expired(); });
    views_[webView.identifier()] = *made;
    return made;
}

}  // namespace qvt
