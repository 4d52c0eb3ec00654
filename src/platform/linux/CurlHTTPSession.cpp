#include "platform/linux/CurlHTTPSession.h"

#include <curl/curl.h>
#include <pthread.h>

#include <atomic>
#include <map>
#include <string>

#include "platform/linux/HTTPHeaderReader.h"

namespace qvt::host {

namespace {

constexpr long kMaxRedirects = 10;
// With no transfer running the worker sleeps until a new task or the session's end wakes it;
// while transfers run, curl shortens the wait to its own next time-out.
constexpr int kIdlePollMilliseconds = 24 * 60 * 60 * 1000;
constexpr int kBusyPollMilliseconds = 1000;

void initialiseCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

Error transportError(CURLcode code, bool isTooLarge) {
    std::string description = curl_easy_strerror(code);
    switch (code) {
        case CURLE_OPERATION_TIMEDOUT: return makeError(std::string(kHTTPTimedOut), "The request timed out.");
        case CURLE_COULDNT_CONNECT:
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY: return makeError(std::string(kHTTPCannotConnect), description);
        case CURLE_UNSUPPORTED_PROTOCOL:
        case CURLE_URL_MALFORMAT: return makeError(std::string(kHTTPBadURL), description);
        case CURLE_WRITE_ERROR:
            if (isTooLarge) return makeError(std::string(kHTTPTooLarge), "The response was too large.");
            [[fallthrough]];
        default: return makeError(std::string(kHTTPFailed), description);
    }
}

}  // namespace

// Lets a task outlive its session: cancelling after the session is gone does nothing.
struct CurlHTTPSession::Link {
    std::mutex mutex;
    CurlHTTPSession* session = nullptr;  // nothing once the session is being destroyed

    bool isAlive() {
        std::lock_guard hold(mutex);
        return session != nullptr;
    }
};

struct CurlHTTPSession::Transfer : HTTPTask {
    std::weak_ptr<Transfer> self;
    std::shared_ptr<Link> link;
    HTTPRequest request;
    HTTPCompletion completion;
    HTTPResponse response;
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    HTTPHeaderReader headerReader;
    bool isTooLarge = false;
    std::atomic<bool> isCancelled{false};

    ~Transfer() override {
        if (easy) curl_easy_cleanup(easy);
        if (headers) curl_slist_free_all(headers);
    }

    void cancel() override {
        if (isCancelled.exchange(true)) return;
        auto me = self.lock();
        std::lock_guard hold(link->mutex);
        if (link->session && me) link->session->cancel(me);
    }

    static std::size_t onBody(char* data, std::size_t size, std::size_t count, void* context) {
        auto* transfer = static_cast<Transfer*>(context);
        const std::size_t bytes = size * count;
        if (transfer->response.body.size() + bytes > kMaxBodyBytes) {
            transfer->isTooLarge = true;
            return 0;
        }
        transfer->response.body.append(data, bytes);
        return bytes;
    }

    static std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* context) {
        auto* transfer = static_cast<Transfer*>(context);
        const std::size_t bytes = size * count;
        if (!transfer->headerReader.addLine(std::string_view(data, bytes))) {
            transfer->isTooLarge = true;
            return 0;
        }
        return bytes;
    }

    bool prepare() {
        easy = curl_easy_init();
        if (!easy) return false;
        curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(easy, CURLOPT_MAXREDIRS, kMaxRedirects);
        curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        const long timeout = static_cast<long>(request.timeoutSeconds * 1000);
        curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, timeout > 0 ? timeout : 1L);
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Transfer::onBody);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
        curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Transfer::onHeader);
        curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
        setMethodAndBody();
        for (const auto& header : request.headers) {
            headers = curl_slist_append(headers, (header.name + ": " + header.value).c_str());
        }
        // No "Expect: 100-continue" round trip before a body.
        headers = curl_slist_append(headers, "Expect:");
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
        curl_easy_setopt(easy, CURLOPT_PRIVATE, this);
        return true;
    }

    void setMethodAndBody() {
        if (request.method == "GET") return;
        if (request.method == "HEAD") {
            curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
            return;
        }
        if (request.method == "POST") {
            curl_easy_setopt(easy, CURLOPT_POST, 1L);
        } else {
            curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, request.method.c_str());
        }
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
        curl_easy_setopt(easy, CURLOPT_COPYPOSTFIELDS, request.body.c_str());
    }

    Result<HTTPResponse> outcome(CURLcode code) {
        if (code != CURLE_OK) return transportError(code, isTooLarge);
        long status = 0;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        if (status > 0) response.statusCode = static_cast<int>(status);
        response.headers = headerReader.takeHeaders();
        char* finalURL = nullptr;
        curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &finalURL);
        response.url = finalURL ? finalURL : request.url;
        return std::move(response);
    }
};

CurlHTTPSession::CurlHTTPSession(Runtime& runtime)
    : queue_(runtime.makeSerialQueue(std::string(kCallbackQueueLabel), QualityOfService::userInitiated)),
      link_(std::make_shared<Link>()) {
    link_->session = this;
}

CurlHTTPSession::~CurlHTTPSession() {
    {
        std::lock_guard hold(link_->mutex);
        link_->session = nullptr;
    }
    void* multi = nullptr;
    {
        std::lock_guard hold(mutex_);
        isStopping_ = true;
        multi = multi_;
    }
    if (!multi) return;
    curl_multi_wakeup(static_cast<CURLM*>(multi));
    worker_.join();
    curl_multi_cleanup(static_cast<CURLM*>(multi));
}

// Curl, its TLS library and the worker cost memory and start-up time that most sessions of the
// shell never need, so they start with the first task. Called with `mutex_` held.
bool CurlHTTPSession::startWorkerIfNeeded() {
    if (multi_) return true;
    initialiseCurlOnce();
    multi_ = curl_multi_init();
    if (!multi_) return false;
    worker_ = std::thread([this] {
        pthread_setname_np(pthread_self(), kWorkerThreadName);
        run();
    });
    return true;
}

std::shared_ptr<HTTPTask> CurlHTTPSession::dataTask(HTTPRequest request, HTTPCompletion completion) {
    auto transfer = std::make_shared<Transfer>();
    transfer->self = transfer;
    transfer->link = link_;
    transfer->request = std::move(request);
    transfer->completion = std::move(completion);
    void* multi = nullptr;
    {
        std::lock_guard hold(mutex_);
        if (isStopping_) return transfer;
        if (!startWorkerIfNeeded()) {
            deliver(transfer, makeError(std::string(kHTTPFailed), "Could not start the transfer."));
            return transfer;
        }
        incoming_.push_back(transfer);
        multi = multi_;
    }
    curl_multi_wakeup(static_cast<CURLM*>(multi));
    return transfer;
}

void CurlHTTPSession::cancel(const std::shared_ptr<Transfer>& transfer) {
    void* multi = nullptr;
    {
        std::lock_guard hold(mutex_);
        if (isStopping_ || !multi_) return;
        cancelled_.push_back(transfer);
        multi = multi_;
    }
    curl_multi_wakeup(static_cast<CURLM*>(multi));
}

void CurlHTTPSession::deliver(const std::shared_ptr<Transfer>& transfer, Result<HTTPResponse> outcome) {
    queue_->async([transfer, outcome = std::make_shared<Result<HTTPResponse>>(std::move(outcome))] {
        if (transfer->isCancelled || !transfer->link->isAlive()) return;
        auto completion = std::move(transfer->completion);
        completion(std::move(*outcome));
    });
}

void CurlHTTPSession::run() {
    CURLM* multi = nullptr;
    {
        std::lock_guard hold(mutex_);
        multi = static_cast<CURLM*>(multi_);
    }
    std::map<CURL*, std::shared_ptr<Transfer>> running;
    auto remove = [&](CURL* easy) {
        curl_multi_remove_handle(multi, easy);
        running.erase(easy);
    };
    for (;;) {
        std::vector<std::shared_ptr<Transfer>> incoming, cancelled;
        {
            std::lock_guard hold(mutex_);
            if (isStopping_) break;
            incoming.swap(incoming_);
            cancelled.swap(cancelled_);
        }
        for (auto& transfer : incoming) {
            if (transfer->isCancelled) continue;
            if (!transfer->prepare()) {
                deliver(transfer, makeError(std::string(kHTTPFailed), "Could not start the transfer."));
                continue;
            }
            curl_multi_add_handle(multi, transfer->easy);
            running[transfer->easy] = transfer;
        }
        for (auto& transfer : cancelled) {
            if (transfer->easy && running.count(transfer->easy)) remove(transfer->easy);
        }
        int stillRunning = 0;
        curl_multi_perform(multi, &stillRunning);
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
            if (message->msg != CURLMSG_DONE) continue;
            auto found = running.find(message->easy_handle);
            if (found == running.end()) continue;
            std::shared_ptr<Transfer> transfer = found->second;
            CURLcode code = message->data.result;
            remove(message->easy_handle);
            deliver(transfer, transfer->outcome(code));
        }
        curl_multi_poll(multi, nullptr, 0, running.empty() ? kIdlePollMilliseconds : kBusyPollMilliseconds,
                        nullptr);
    }
    for (auto& [easy, transfer] : running) curl_multi_remove_handle(multi, easy);
}

}  // namespace qvt::host
