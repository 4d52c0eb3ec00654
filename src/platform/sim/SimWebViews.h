// SimWebViews: the simulated Mac's web engine; makes SimWebView objects and remembers them (weakly) so
// tests can reach the views the system made.
#pragma once

#include <memory>
#include <vector>

#include "platform/WebView.h"
#include "platform/sim/SimWebView.h"

namespace qvt::sim {

class SimWebViews final : public WebViewFactory {
public:
    std::shared_ptr<WebView> makeWebView(const WebViewConfiguration& configuration) override {
        auto view = std::make_shared<SimWebView>(configuration);
        made_.push_back(view);
        return view;
    }

    // ---- test controls ----
    // How many views were made so far, live or not.
    std::size_t madeCount() const { return made_.size(); }
    // The latest view made, while it lives.
    std::shared_ptr<SimWebView> lastWebView() const { return made_.empty() ? nullptr : made_.back().lock(); }
    // The views made so far that still live, oldest first.
    std::vector<std::shared_ptr<SimWebView>> liveWebViews() const {
        std::vector<std::shared_ptr<SimWebView>> live;
        for (const auto& weak : made_) {
            if (auto view = weak.lock()) live.push_back(std::move(view));
        }
        return live;
    }

private:
    std::vector<std::weak_ptr<SimWebView>> made_;
};

}  // namespace qvt::sim
