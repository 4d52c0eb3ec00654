// FakeWebView: a web view of the simulated Mac that records the scripts evaluated in it.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "platform/WebView.h"

namespace qvt::sim {

class FakeWebView : public WebView {
public:
    FakeWebView() : identifier_(nextIdentifier()) {}

    void evaluateJavaScript(const std::string& script) override { evaluatedScripts.push_back(script); }
    std::uint64_t identifier() const override { return identifier_; }

    std::vector<std::string> evaluatedScripts;

private:
    static std::uint64_t nextIdentifier() {
        static std::atomic<std::uint64_t> next{1};
        return next++;
    }
    std::uint64_t identifier_;
};

}  // namespace qvt::sim
