// HostURLSchemeTask: one WebKitGTK custom-scheme request, answered through the URLSchemeTask port.
//
// The response and data are collected and handed to WebKit in one piece when the handler calls
// didFinish; WebKitGTK takes a whole stream, not pieces. A task dropped unanswered fails its
// request as cancelled, so the page never waits forever.
#pragma once

#include <webkit2/webkit2.h>

#include <optional>
#include <string>

#include "platform/WebView.h"

namespace qvt::host {

class HostURLSchemeTask final : public URLSchemeTask {
public:
    explicit HostURLSchemeTask(WebKitURISchemeRequest* request);
    ~HostURLSchemeTask() override;
    HostURLSchemeTask(const HostURLSchemeTask&) = delete;
    HostURLSchemeTask& operator=(const HostURLSchemeTask&) = delete;

    std::optional<std::string> requestURL() const override;
    void didReceiveResponse(const URLResponse& response) override;
    void didReceiveData(std::string_view bytes) override;
    void didFinish() override;
    void didFailWithError(const WebError& error) override;

private:
    WebKitURISchemeRequest* request_;
    std::optional<URLResponse> response_;
    std::string data_;
    bool isDone_ = false;
};

}  // namespace qvt::host
