// SimURLSchemeTask: a custom-scheme request of the simulated Mac that records how it was answered.
//
//   auto task = std::make_shared<sim::SimURLSchemeTask>("quorvantile://webui/app.js");
//   handler.startURLSchemeTask(*view, task);
//   EXPECT_EQ(task->response->mimeType, "application/javascript");
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/WebView.h"

namespace qvt::sim {

// Each answer from the handler raises callCount, and until the task is done it is also stored in
// the matching field. The first didFinish or didFailWithError ends the task; calls after that are
// still counted but change nothing else, so a test can see late calls in callCount while the
// recorded answer stays intact.
class SimURLSchemeTask final : public URLSchemeTask {
public:
    explicit SimURLSchemeTask(std::optional<std::string> url) : url_(std::move(url)) {}

    std::optional<std::string> requestURL() const override { return url_; }

    void didReceiveResponse(const URLResponse& value) override {
        ++callCount;
        if (!isDone()) response = value;
    }
    void didReceiveData(std::string_view bytes) override {
        ++callCount;
        // The view may not outlive the call, so the bytes are copied; each call stays a piece of
        // its own.
        if (!isDone()) dataPieces.emplace_back(bytes);
    }
    void didFinish() override {
        ++callCount;
        if (!isDone()) finished = true;
    }
    void didFailWithError(const WebError& error) override {
        ++callCount;
        if (!isDone()) failure = error;
    }

    // Every setter checks this before writing, so the calls never set both finished and failure.
    bool isDone() const { return finished || failure.has_value(); }
    // Every data piece, joined.
    std::string data() const {
        std::string all;
        for (const auto& piece : dataPieces) all += piece;
        return all;
    }

    std::optional<URLResponse> response;
    std::vector<std::string> dataPieces;
    bool finished = false;
    std::optional<WebError> failure;
    int callCount = 0;

private:
    std::optional<std::string> url_;
};

}  // namespace qvt::sim
