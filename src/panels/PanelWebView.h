// The web view a panel shows: its content view, or the first of the content view's direct subviews
// that is one (the backdrop stacks put it on top of their layers).
//
//   if (auto webView = firstWebView(panel)) webView->evaluateJavaScript(script);
//
// Thread affinity: main queue only.
#pragma once

#include <memory>

#include "platform/Panels.h"
#include "platform/WebView.h"

namespace qvt {

std::shared_ptr<WebView> firstWebView(const Panel& panel);

}  // namespace qvt
