/*
 * Finds a panel's web view by checking its content view and then one level below it, no deeper.
 */
#include "panels/PanelWebView.h"

namespace qvt {

std::shared_ptr<WebView> firstWebView(const Panel& panel) {
    auto content = panel.contentView();
    if (!content) return nullptr;
    if (auto webView = content->webView()) return webView;
    for (const auto& sub : content->subviews()) {
        if (auto webView = sub->webView()) return webView;
    }
    return nullptr;
}

}  // namespace qvt
