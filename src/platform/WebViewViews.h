// WebViewViews: the view that shows each web view in a panel, the same one for as long as anything
// holds it, for every platform's panels. Web views come and go with the flyouts opened and closed,
// so the views of those gone are forgotten as new ones are made.
//
//   WebViewViews views;
//   auto view = views.viewFor(*webView, [&]() -> Result<std::shared_ptr<View>> { return makeView(); });
//
// Main queue only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>

#include "platform/Panels.h"
#include "platform/Result.h"
#include "platform/WebView.h"

namespace qvt {

class WebViewViews {
public:
    using Make = std::function<Result<std::shared_ptr<View>>()>;

    // The view kept for the web view while something holds it; otherwise one `make` makes, kept from
    // then on unless it failed.
    Result<std::shared_ptr<View>> viewFor(const WebView& webView, const Make& make);
    // Views kept, including any let go of since the last one was made.
    std::size_t keptCount() const { return views_.size(); }

private:
    std::map<std::uint64_t, std::weak_ptr<View>> views_;  // by web view identifier
};

}  // namespace qvt
