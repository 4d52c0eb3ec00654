/*
 * Turns scripted replies into queued completions. dataTask records the request, lets replyFor pick
 * an outcome under the mutex, then schedules the completion on the callback queue and returns a
 * task that can cancel it. The routes, the request log and the lazily made queue share one
 * non-recursive mutex, so it must be released before callbackQueue is called.
 */
#include "platform/sim/SimNetwork.h"

#include <algorithm>

namespace qvt::sim {

namespace {

class SimHTTPTask final : public HTTPTask {
public:
    explicit SimHTTPTask(TaskHandle handle) : handle_(std::move(handle)) {}
    void cancel() override { handle_.cancel(); }

private:
    TaskHandle handle_;
};

bool startsWith(std::string_view text, std::string_view prefix) {
    // substr clamps to the text's length, so a prefix longer than the text compares unequal
    // instead of throwing.
    return text.substr(0, prefix.size()) == prefix;
}

}  // namespace

SimNetwork::Reply SimNetwork::respond(int status, std::string body, std::vector<HTTPHeader> headers) {
    HTTPResponse response;
    response.statusCode = status;
    response.body = std::move(body);
    response.headers = std::move(headers);
    return Reply{std::move(response)};
}

SimNetwork::Reply SimNetwork::respondWithoutStatus(std::string body) {
    HTTPResponse response;
    response.body = std::move(body);
    return Reply{std::move(response)};
}

SimNetwork::Reply SimNetwork::fail(std::string_view code, std::string message) {
    return Reply{makeError(std::string(code), std::move(message))};
}

void SimNetwork::route(std::string urlPrefix, Reply reply) {
    std::lock_guard hold(mutex_);
    routes_.push_back({std::move(urlPrefix), std::move(reply)});
}

void SimNetwork::routeOnce(std::string urlPrefix, Reply reply) {
    std::lock_guard hold(mutex_);
    once_.push_back({std::move(urlPrefix), std::move(reply)});
}

void SimNetwork::clearRoutes() {
    std::lock_guard hold(mutex_);
    once_.clear();
    routes_.clear();
}

std::vector<HTTPRequest> SimNetwork::requests() const {
    std::lock_guard hold(mutex_);
    return requests_;
}

std::size_t SimNetwork::requestCount(std::string_view urlPrefix) const {
    std::lock_guard hold(mutex_);
    return static_cast<std::size_t>(std::count_if(
        requests_.begin(), requests_.end(), [&](const auto& r) { return startsWith(r.url, urlPrefix); }));
}

void SimNetwork::clearRequests() {
    std::lock_guard hold(mutex_);
    requests_.clear();
}

// The caller must hold mutex_, since a one-time reply is moved out and erased here, while a
// persistent one is copied and stays for later requests.
SimNetwork::Reply SimNetwork::replyFor(const std::string& url) {
    auto once =
        std::find_if(once_.begin(), once_.end(), [&](const Route& r) { return startsWith(url, r.prefix); });
    if (once != once_.end()) {
        Reply reply = std::move(once->reply);
        once_.erase(once);
        return reply;
    }
    const Route* best = nullptr;
    for (const auto& candidate : routes_) {
        // The strict comparison keeps the earlier route when two prefixes have equal length. For
        // "abcd", a route "abc" beats "ab" whichever was added first.
        if (startsWith(url, candidate.prefix) && (!best || candidate.prefix.size() > best->prefix.size())) {
            best = &candidate;
        }
    }
    if (best) return best->reply;
    return fail(kHTTPCannotConnect, "Could not connect to the server.");
}

std::shared_ptr<HTTPTask> SimNetwork::dataTask(HTTPRequest request, HTTPCompletion completion) {
    Reply reply;
    {
        std::lock_guard hold(mutex_);
        // Logged before a reply is chosen, so requests that fail or time out are counted too.
        requests_.push_back(request);
        reply = replyFor(request.url);
    }
    if (reply.outcome.ok()) reply.outcome->url = request.url;
    double delay = reply.delaySeconds;
    // Equality counts as a time-out: a 3.0 s delay with a 3.0 s limit reports the time-out at 3.0
    // s, and the scripted outcome is dropped.
    if (delay >= request.timeoutSeconds) {
        delay = request.timeoutSeconds;
        reply.outcome = makeError(std::string(kHTTPTimedOut), "The request timed out.");
    }
    // One handle both guards the queued completion and goes into the returned task, which is how
    // cancel() reaches the completion.
    auto handle = TaskHandle::make();
    callbackQueue().asyncAfter(delay, handle.guard([completion = std::move(completion),
                                                    outcome = std::move(reply.outcome)]() mutable {
        completion(std::move(outcome));
    }));
    return std::make_shared<SimHTTPTask>(handle);
}

DispatchQueue& SimNetwork::callbackQueue() {
    std::lock_guard hold(mutex_);
    if (!queue_)
        queue_ = runtime_.makeSerialQueue(std::string(kCallbackQueueLabel), QualityOfService::userInitiated);
    return *queue_;
}

}  // namespace qvt::sim
