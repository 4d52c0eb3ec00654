// SimNetwork: the simulated Mac's HTTP session, answering from scripted replies in virtual time
// and recording every request.
//
//   mac.network.route("https://www.google.com/search", SimNetwork::respond(200, page));
//   mac.network.routeOnce("https://html.duckduckgo.com/", SimNetwork::respond(503, ""));
//   mac.network.route("https://search.brave.com/", SimNetwork::respond(200, page).after(3.0));
//   provider->search("foo", 8, done);
//   mac.runtime.advance(3.0);
//   EXPECT_EQ(mac.network.requests().size(), 3u);
//
// A request takes the first unused one-time reply whose URL prefix matches, else the persistent
// reply with the longest matching prefix; a request nothing matches fails with "cannot_connect".
// A reply arrives on the callback queue after its delay; a delay at or beyond the request's
// time-out yields "timed_out" at the time-out instead. Thread affinity: the test's thread.
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/Network.h"
#include "platform/sim/SimRuntime.h"

namespace qvt::sim {

class SimNetwork final : public HTTPSession {
public:
    struct Reply {
        Result<HTTPResponse> outcome = makeError(std::string(kHTTPCannotConnect), "No route");
        double delaySeconds = 0;

        Reply after(double seconds) && {
            delaySeconds = seconds;
            return std::move(*this);
        }
    };

    static constexpr std::string_view kCallbackQueueLabel = "com.quorvantile.macos.urlsession";

    explicit SimNetwork(SimRuntime& runtime) : runtime_(runtime) {}

    static Reply respond(int status, std::string body, std::vector<HTTPHeader> headers = {});
    // A response that is not an HTTP response (no status).
    static Reply respondWithoutStatus(std::string body);
    static Reply fail(std::string_view code, std::string message);

    void route(std::string urlPrefix, Reply reply);
    void routeOnce(std::string urlPrefix, Reply reply);
    void clearRoutes();

    std::vector<HTTPRequest> requests() const;
    // Requests whose URL begins with the prefix.
    std::size_t requestCount(std::string_view urlPrefix) const;
    void clearRequests();

    std::shared_ptr<HTTPTask> dataTask(HTTPRequest request, HTTPCompletion completion) override;
    DispatchQueue& callbackQueue() override;

private:
    struct Route {
        std::string prefix;
        Reply reply;
    };
    Reply replyFor(const std::string& url);

    SimRuntime& runtime_;
    mutable std::mutex mutex_;
    std::shared_ptr<DispatchQueue> queue_;  // made at first use, so a machine that never fetches has none
    std::vector<Route> once_;
    std::vector<Route> routes_;
    std::vector<HTTPRequest> requests_;
};

}  // namespace qvt::sim
