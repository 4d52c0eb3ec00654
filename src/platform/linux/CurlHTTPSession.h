// CurlHTTPSession: the host's HTTP session, on libcurl.
//
//   host::CurlHTTPSession session(runtime);
//   session.dataTask(request, [](Result<HTTPResponse> outcome) { ... });   // on callbackQueue()
//
// One worker thread of its own, started with the first task, drives every transfer through one curl
// multi handle, so no caller ever waits on the network; with nothing to transfer it sleeps. Redirects are
// followed (at most 10, http and https only), compressed bodies are decoded, the request's time-out bounds
// the whole exchange, and bodies larger than kMaxBodyBytes fail with "response_too_large" rather than filling
// memory. Cookies are not kept. Destroying the session stops its transfers; no completion starts after that.
// Thread affinity: any thread; completions run on the session's serial callback queue
// "com.quorvantile.macos.urlsession".
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "platform/Network.h"
#include "platform/linux/CurlLibrary.h"

namespace qvt::host {

class CurlHTTPSession final : public HTTPSession {
public:
    static constexpr std::size_t kMaxBodyBytes = 32u * 1024u * 1024u;
    static constexpr std::string_view kCallbackQueueLabel = "com.quorvantile.macos.urlsession";
    static constexpr const char* kWorkerThreadName = "curl-transfers";

    explicit CurlHTTPSession(Runtime& runtime,
                             std::shared_ptr<CurlLibrary> library = std::make_shared<CurlLibrary>());
    ~CurlHTTPSession() override;
    CurlHTTPSession(const CurlHTTPSession&) = delete;
    CurlHTTPSession& operator=(const CurlHTTPSession&) = delete;

    std::shared_ptr<HTTPTask> dataTask(HTTPRequest request, HTTPCompletion completion) override;
    DispatchQueue& callbackQueue() override { return *queue_; }

    struct Link;
    struct Transfer;

private:
    void cancel(const std::shared_ptr<Transfer>& transfer);
    void deliver(const std::shared_ptr<Transfer>& transfer, Result<HTTPResponse> outcome);
    void startWorkerIfNeeded();
    bool start();
    void run();

    std::shared_ptr<DispatchQueue> queue_;
    std::shared_ptr<Link> link_;
    std::shared_ptr<CurlLibrary> library_;
    std::mutex mutex_;  // guards api_, multi_, startError_, incoming_, cancelled_ and isStopping_
    const CurlLibrary::Api* api_ = nullptr;
    CURLM* multi_ = nullptr;            // made by the worker before its first transfer
    std::optional<Error> startError_;   // why the worker could not start; every task fails with it
    std::vector<std::shared_ptr<Transfer>> incoming_;
    std::vector<std::shared_ptr<Transfer>> cancelled_;
    bool isStopping_ = false;
    std::thread worker_;
};

}  // namespace qvt::host
