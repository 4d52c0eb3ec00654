/*
 * Runs HTTP requests on one worker thread that drives a curl multi handle. dataTask and cancel
 * only put transfers in lists under mutex_ and wake the worker; run empties those lists each
 * round, starts or removes transfers, and passes finished ones to deliver, which calls the
 * completion on the serial queue. The multi handle is touched by other threads only to wake it,
 * until the destructor has joined the worker. Where both locks are needed, the link's mutex is
 * taken before mutex_.
 */
#include "platform/linux/CurlHTTPSession.h"

#include <pthread.h>

#include <atomic>
#include <map>
#include <string>

#include "platform/linux/HTTPHeaderReader.h"

namespace qvt::host {

namespace {

// Ten redirects are followed; one more ends the transfer with an error that transportError reports
// as kHTTPFailed.
constexpr long kMaxRedirects = 10;
// With no transfer running the worker sleeps until a new task or the session's end wakes it;
// while transfers run, curl shortens the wait to its own next time-out.
constexpr int kIdlePollMilliseconds = 24 * 60 * 60 * 1000;
constexpr int kBusyPollMilliseconds = 1000;

// Maps curl's codes to the session's error names. isTooLarge tells a refusal by onBody or onHeader
// apart from other write errors, since curl reports both as CURLE_WRITE_ERROR.
Error transportError(const CurlLibrary::Api& curl, CURLcode code, bool isTooLarge) {
    std::string description = curl.easyStrerror(code);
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
    // Read and cleared under the mutex, so a cancel that finds a session here keeps the destructor
    // waiting until it is done.
    CurlHTTPSession* session = nullptr;  // nothing once the session is being destroyed

    bool isAlive() {
        std::lock_guard hold(mutex);
        return session != nullptr;
    }
};

// One request with its curl handle, buffers and completion. Curl holds raw pointers to it and to
// its header list, so it must stay alive while its handle is in the multi handle; the worker's map
// of running transfers sees to that.
struct CurlHTTPSession::Transfer : HTTPTask {
    // Weak, as a strong pointer to itself would keep the transfer alive for ever.
    std::weak_ptr<Transfer> self;
    std::shared_ptr<Link> link;
    HTTPRequest request;
    HTTPCompletion completion;
    HTTPResponse response;
    // A task may outlive its session; the library its handles came from stays with it.
    std::shared_ptr<CurlLibrary> library;
    const CurlLibrary::Api* curl = nullptr;  // set with `easy`
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    HTTPHeaderReader headerReader;
    bool isTooLarge = false;
    std::atomic<bool> isCancelled{false};

    ~Transfer() override {
        // The handle goes before the header list, which curl uses without copying. A set `easy`
        // implies that `curl` is set too.
        if (easy) curl->easyCleanup(easy);
        if (headers) curl->slistFreeAll(headers);
    }

    void cancel() override {
        // The flag is raised before the session is told, so a transfer still waiting in incoming_
        // is skipped by the worker and a delivery already queued is dropped. Later calls do
        // nothing.
        if (isCancelled.exchange(true)) return;
        auto me = self.lock();
        std::lock_guard hold(link->mutex);
        if (link->session && me) link->session->cancel(me);
    }

    static std::size_t onBody(char* data, std::size_t size, std::size_t count, void* context) {
        auto* transfer = static_cast<Transfer*>(context);
        const std::size_t bytes = size * count;
        // Checked before appending, so the body never grows past kMaxBodyBytes. Returning fewer
        // bytes than were given makes curl abort the transfer.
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

    bool prepare(const CurlLibrary::Api& library) {
        curl = &library;
        easy = curl->easyInit();
        if (!easy) return false;
        curl->easySetopt(easy, CURLOPT_URL, request.url.c_str());
        // Also limits where a redirect may lead; another scheme fails as
        // CURLE_UNSUPPORTED_PROTOCOL, reported as kHTTPBadURL.
        curl->easySetopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
        curl->easySetopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl->easySetopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
        curl->easySetopt(easy, CURLOPT_MAXREDIRS, kMaxRedirects);
        curl->easySetopt(easy, CURLOPT_ACCEPT_ENCODING, "");
        // Keeps curl from using signals for its time-outs, which does not work well with several
        // threads.
        curl->easySetopt(easy, CURLOPT_NOSIGNAL, 1L);
        const long timeout = static_cast<long>(request.timeoutSeconds * 1000);
        // Curl reads 0 as no limit, so a time-out that truncates to 0 becomes 1 ms: 0.0005 seconds
        // gives 1, 2.5 seconds give 2500.
        curl->easySetopt(easy, CURLOPT_TIMEOUT_MS, timeout > 0 ? timeout : 1L);
        curl->easySetopt(easy, CURLOPT_WRITEFUNCTION, &Transfer::onBody);
        curl->easySetopt(easy, CURLOPT_WRITEDATA, this);
        curl->easySetopt(easy, CURLOPT_HEADERFUNCTION, &Transfer::onHeader);
        curl->easySetopt(easy, CURLOPT_HEADERDATA, this);
        setMethodAndBody();
        for (const auto& header : request.headers) {
            headers = curl->slistAppend(headers, (header.name + ": " + header.value).c_str());
        }
        // No "Expect: 100-continue" round trip before a body.
        headers = curl->slistAppend(headers, "Expect:");
        curl->easySetopt(easy, CURLOPT_HTTPHEADER, headers);
        curl->easySetopt(easy, CURLOPT_PRIVATE, this);
        return true;
    }

    // GET and HEAD leave the request's body unsent. For other methods the body options make curl
    // send a POST, and CURLOPT_CUSTOMREQUEST replaces just the method's name, as for PUT.
    void setMethodAndBody() {
        if (request.method == "GET") return;
        if (request.method == "HEAD") {
            curl->easySetopt(easy, CURLOPT_NOBODY, 1L);
            return;
        }
        if (request.method == "POST") {
            curl->easySetopt(easy, CURLOPT_POST, 1L);
        } else {
            curl->easySetopt(easy, CURLOPT_CUSTOMREQUEST, request.method.c_str());
        }
        // The size must be set before the copy: without it curl would measure the body as a C
        // string and stop at its first zero byte.
        curl->easySetopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
        curl->easySetopt(easy, CURLOPT_COPYPOSTFIELDS, request.body.c_str());
    }

    // Any completed exchange is a success here, whatever its status: a 404 comes back as a
    // response with statusCode 404. It moves the headers and response out, so it can be called
    // once per transfer.
    Result<HTTPResponse> outcome(CURLcode code) {
        if (code != CURLE_OK) return transportError(*curl, code, isTooLarge);
        long status = 0;
        curl->easyGetinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        if (status > 0) response.statusCode = static_cast<int>(status);
        response.headers = headerReader.takeHeaders();
        char* finalURL = nullptr;
        curl->easyGetinfo(easy, CURLINFO_EFFECTIVE_URL, &finalURL);
        // The URL curl returns belongs to its handle, so it is copied into the response; after
        // redirects it is the last one reached.
        response.url = finalURL ? finalURL : request.url;
        return std::move(response);
    }
};

CurlHTTPSession::CurlHTTPSession(Runtime& runtime, std::shared_ptr<CurlLibrary> library)
    : queue_(runtime.makeSerialQueue(std::string(kCallbackQueueLabel), QualityOfService::userInitiated)),
      link_(std::make_shared<Link>()),
      library_(std::move(library)) {
    link_->session = this;
}

CurlHTTPSession::~CurlHTTPSession() {
    {
        std::lock_guard hold(link_->mutex);
        // Cleared first, so that later cancels do not enter the session and deliveries that have
        // not yet checked the link are dropped.
        link_->session = nullptr;
    }
    {
        std::lock_guard hold(mutex_);
        isStopping_ = true;
        // Without the wake an idle worker could sleep on for up to a day while join waits. If the
        // worker is still loading, multi_ is null and run sees isStopping_ in its first round.
        if (multi_) api_->multiWakeup(multi_);
    }
    if (worker_.joinable()) worker_.join();
    // Only after the join, as run uses the multi handle to its end.
    if (multi_) api_->multiCleanup(multi_);
}

// Curl, its TLS library and the worker cost memory and start-up time that most sessions of the
// shell never need, so they start with the first task: the worker loads the library itself, off
// the caller's queue. Called with `mutex_` held.
void CurlHTTPSession::startWorkerIfNeeded() {
    // A thread that has returned stays joinable until joined, so a failed start is not tried
    // again; startError_ answers later tasks.
    if (worker_.joinable()) return;
    worker_ = std::thread([this] {
        pthread_setname_np(pthread_self(), kWorkerThreadName);
        if (start()) run();
    });
}

std::shared_ptr<HTTPTask> CurlHTTPSession::dataTask(HTTPRequest request, HTTPCompletion completion) {
    auto transfer = std::make_shared<Transfer>();
    transfer->self = transfer;
    transfer->link = link_;
    transfer->library = library_;
    transfer->request = std::move(request);
    transfer->completion = std::move(completion);
    std::lock_guard hold(mutex_);
    // The task is returned but never started, and its completion is not called.
    if (isStopping_) return transfer;
    if (startError_) {
        deliver(transfer, *startError_);
        return transfer;
    }
    startWorkerIfNeeded();
    incoming_.push_back(transfer);
    // Pushed before the wake, so the round it triggers finds the transfer. While multi_ is null
    // the worker is still starting, and its first round takes whatever is waiting.
    if (multi_) api_->multiWakeup(multi_);
    return transfer;
}

void CurlHTTPSession::cancel(const std::shared_ptr<Transfer>& transfer) {
    std::lock_guard hold(mutex_);
    // Before multi_ exists no transfer is running, and isCancelled alone keeps a waiting one from
    // starting.
    if (isStopping_ || !multi_) return;
    cancelled_.push_back(transfer);
    api_->multiWakeup(multi_);
}

// On the worker: loads the library and makes the multi handle, or fails every task waiting and
// every later one with the reason.
bool CurlHTTPSession::start() {
    // Loading happens outside the lock, so callers of dataTask and cancel do not wait for it.
    Result<const CurlLibrary::Api*> api = library_->load();
    CURLM* multi = api ? (*api)->multiInit() : nullptr;
    std::lock_guard hold(mutex_);
    if (multi) {
        api_ = *api;
        multi_ = multi;
        return true;
    }
    startError_ = makeError(std::string(kHTTPFailed),
                            api ? "Could not start the transfer." : "HTTP is unavailable. " + api.error().message);
    // Still under the lock that guards startError_: a task is either failed here or sees the error
    // in dataTask, never both.
    for (auto& transfer : incoming_) deliver(transfer, *startError_);
    incoming_.clear();
    return false;
}

void CurlHTTPSession::deliver(const std::shared_ptr<Transfer>& transfer, Result<HTTPResponse> outcome) {
    // The shared pointer lets copies of the callable share one outcome, and lets this non-mutable
    // lambda move it out.
    queue_->async([transfer, outcome = std::make_shared<Result<HTTPResponse>>(std::move(outcome))] {
        if (transfer->isCancelled || !transfer->link->isAlive()) return;
        // Moved to a local, so whatever the completion captured is released when it returns, even
        // if the caller keeps the task.
        auto completion = std::move(transfer->completion);
        completion(std::move(*outcome));
    });
}

void CurlHTTPSession::run() {
    CURLM* multi = nullptr;
    const CurlLibrary::Api* curl = nullptr;
    {
        std::lock_guard hold(mutex_);
        multi = multi_;
        curl = api_;
    }
    std::map<CURL*, std::shared_ptr<Transfer>> running;
    auto remove = [&](CURL* easy) {
        curl->multiRemoveHandle(multi, easy);
        running.erase(easy);
    };
    for (;;) {
        std::vector<std::shared_ptr<Transfer>> incoming, cancelled;
        {
            std::lock_guard hold(mutex_);
            if (isStopping_) break;
            // Swapping keeps the lock short: curl runs and completions are queued without it.
            incoming.swap(incoming_);
            cancelled.swap(cancelled_);
        }
        for (auto& transfer : incoming) {
            if (transfer->isCancelled) continue;
            if (!transfer->prepare(*curl)) {
                deliver(transfer, makeError(std::string(kHTTPFailed), "Could not start the transfer."));
                continue;
            }
            curl->multiAddHandle(multi, transfer->easy);
            running[transfer->easy] = transfer;
        }
        for (auto& transfer : cancelled) {
            // `easy` is null for a transfer cancelled before it was prepared, and a finished one
            // is no longer in the map; both are passed over.
            if (transfer->easy && running.count(transfer->easy)) remove(transfer->easy);
        }
        int stillRunning = 0;
        curl->multiPerform(multi, &stillRunning);
        int queued = 0;
        while (CURLMsg* message = curl->multiInfoRead(multi, &queued)) {
            if (message->msg != CURLMSG_DONE) continue;
            auto found = running.find(message->easy_handle);
            if (found == running.end()) continue;
            std::shared_ptr<Transfer> transfer = found->second;
            // Read before remove, because curl's message is no longer valid once its handle leaves
            // the multi handle. The shared pointer taken above likewise keeps the transfer alive
            // past the erase.
            CURLcode code = message->data.result;
            remove(message->easy_handle);
            deliver(transfer, transfer->outcome(code));
        }
        // A wake sent before this call is not lost: curl then returns from the poll at once.
        curl->multiPoll(multi, nullptr, 0, running.empty() ? kIdlePollMilliseconds : kBusyPollMilliseconds,
                        nullptr);
    }
    // Handles must leave the multi handle before they are cleaned up, which happens when the map
    // drops its transfers. Their completions are not called.
    for (auto& [easy, transfer] : running) curl->multiRemoveHandle(multi, easy);
}

}  // namespace qvt::host
