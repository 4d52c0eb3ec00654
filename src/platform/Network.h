// Network: the HTTP session the providers fetch web pages and call web services through.
//
//   HTTPRequest request{.method = "GET", .url = "https://www.example.com/search?q=x", .timeoutSeconds = 8};
//   request.headers.push_back({"Accept", "text/html"});
//   task_ = session.dataTask(std::move(request), [weak = weak_from_this()](Result<HTTPResponse> outcome) {
//       if (auto self = weak.lock()) self->handle(std::move(outcome));   // on the session's queue
//   });
//   task_->cancel();   // a completion that has not started by now never will
//
// Shaped after a shared URL session: one request, one completion, redirects followed, compressed
// bodies decoded, the time-out covering the whole exchange. Only "http" and "https" URLs are
// fetched, also along redirects.
//
// Completions run on the session's own serial callback queue (`callbackQueue()`), never on the
// main queue and never inside `dataTask`; owners hop to the main queue themselves. A completion
// runs at most once, and does not start once `cancel()` has returned. Adapters: libcurl on a worker
// thread (host) and scripted replies in virtual time with every request recorded (simulated Mac).
// Thread affinity: `dataTask` and `cancel` may be called from any thread.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Result.h"
#include "platform/Runtime.h"

namespace qvt {

struct HTTPHeader {
    std::string name;
    std::string value;

    bool operator==(const HTTPHeader&) const = default;
};

enum class HTTPCachePolicy { useProtocolCachePolicy, reloadIgnoringLocalCacheData };

struct HTTPRequest {
    std::string method = "GET";
    std::string url;
    std::vector<HTTPHeader> headers;  // sent in this order
    std::string body;                 // sent when not empty
    double timeoutSeconds = 60;       // for the whole exchange, redirects included
    HTTPCachePolicy cachePolicy = HTTPCachePolicy::useProtocolCachePolicy;

    // The value of the first header of that name (compared without regard to ASCII case).
    std::optional<std::string> header(std::string_view name) const;
};

struct HTTPResponse {
    std::optional<int> statusCode;    // nothing when the response was not an HTTP response
    std::vector<HTTPHeader> headers;  // of the final response, in the order received
    std::string body;                 // decoded (no transfer or content encoding left)
    std::string url;                  // the final URL, after redirects
};

// Transport failures, as the `code` of the Error a completion receives.
inline constexpr std::string_view kHTTPTimedOut = "timed_out";            // the time-out passed
inline constexpr std::string_view kHTTPCannotConnect = "cannot_connect";  // refused, unreachable, no host
inline constexpr std::string_view kHTTPBadURL = "bad_url";                // not an http or https URL
inline constexpr std::string_view kHTTPTooLarge = "response_too_large";   // past the session's body limit
inline constexpr std::string_view kHTTPFailed = "network_error";          // anything else on the way

using HTTPCompletion = std::function<void(Result<HTTPResponse>)>;

// One running exchange. Dropping the handle does not cancel it.
class HTTPTask {
public:
    virtual ~HTTPTask() = default;
    virtual void cancel() = 0;
};

class HTTPSession {
public:
    virtual ~HTTPSession() = default;

    // Starts the exchange at once. The completion receives the response, whatever its status, or
    // the transport failure (codes above; the message describes it for a user or a log line).
    virtual std::shared_ptr<HTTPTask> dataTask(HTTPRequest request, HTTPCompletion completion) = 0;

    // The serial queue every completion of this session runs on.
    virtual DispatchQueue& callbackQueue() = 0;
};

}  // namespace qvt
