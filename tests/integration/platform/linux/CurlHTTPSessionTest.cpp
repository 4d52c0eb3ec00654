/*
 * Sends real requests through CurlHTTPSession to a small HTTP server in the test process and
 * checks what comes back. The server asks route for its reply, so the request path selects the
 * behaviour under test, from a plain body to a hanging connection. Most tests go through fetch,
 * which starts a task and runs the main loop until the completion has travelled from the session's
 * callback queue to the main queue. The others hold the task themselves to cancel it or to destroy
 * the session under it, count worker threads, or take libcurl away.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/linux/CurlHTTPSession.h"
#include "platform/linux/HostRuntime.h"
#include "support/LoopbackHTTPServer.h"
#include "support/MainLoop.h"

namespace qvt {
namespace {

using test::LoopbackHTTPServer;
using test::MainLoop;

// The reply depends on the target alone. A path that is not listed gets 500, so a mistyped one
// does not pass for the deliberate 404 of /missing.
LoopbackHTTPServer::Reply route(const LoopbackHTTPServer::Request& request) {
    if (request.target == "/hello")
        return {.status = 200, .body = "hello", .headers = {{"X-Kind", "greeting"}}};
    if (request.target == "/echo") return {.status = 201, .body = request.method + ":" + request.body};
    if (request.target == "/missing") return {.status = 404, .body = "<h1>Not here</h1>"};
    if (request.target == "/slow") return {.isHanging = true};
    if (request.target == "/moved") return {.status = 302, .headers = {{"Location", "/hello"}}};
    // Redirects out of HTTP to a local file, which the session must refuse to follow.
    if (request.target == "/elsewhere")
        return {.status = 302, .headers = {{"Location", "file:///etc/passwd"}}};
    // Announces 100 bytes but carries 5, so the client sees the transfer end early.
    if (request.target == "/truncated") return {.status = 200, .body = "short", .contentLength = 100};
    // The length is given because the bytes contain a zero, at which a plain literal would end
    // after one byte.
    if (request.target == "/binary") return {.status = 200, .body = std::string("\xff\x00\xfe{", 4)};
    if (request.target == "/garbage") return {.rawResponse = "NOT HTTP AT ALL\r\n\r\n"};
    if (request.target == "/many-headers") {
        std::string raw = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n";
        // At up to 57 bytes a line this comes to roughly 280 KB of headers. The blank line and the
        // two-byte body that follow keep the reply well formed, so its size is the only reason to
        // refuse it.
        for (int i = 0; i < 5000; ++i)
            raw += "X-Filler-" + std::to_string(i) + ": " + std::string(40, 'x') + "\r\n";
        return {.rawResponse = raw + "\r\nok"};
    }
    return {.status = 500};
}

// The threads of this process that carry the session worker's name.
std::size_t transferWorkers() {
    std::size_t count = 0;
    // Linux lists one directory per thread here, and its comm file holds the thread's name
    // followed by a newline, which getline removes.
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        // A thread can end between the listing and the read; getline then fails and the thread is
        // not counted.
        if (std::getline(comm, name) && name == host::CurlHTTPSession::kWorkerThreadName) ++count;
    }
    return count;
}

class CurlHTTPSessionTest : public ::testing::Test {
protected:
    // Sends one request and waits on the main loop for its completion.
    Result<HTTPResponse> fetch(HTTPRequest request) {
        std::optional<Result<HTTPResponse>> outcome;
        // Atomic because the callback queue sets it while the test waits elsewhere.
        std::atomic<bool> isOnCallbackQueue{false};
        session->dataTask(std::move(request), [&](Result<HTTPResponse> received) {
            isOnCallbackQueue = session->callbackQueue().isCurrent();
            // The outcome is stored from the main queue, the same one the waiting loop runs, so
            // outcome itself needs no lock.
            runtime.mainQueue().async(
                [&, received = std::move(received)]() mutable { outcome.emplace(received); });
        });
        // ASSERT macros return without a value and cannot be used in a function that returns a
        // Result, hence EXPECT here.
        EXPECT_TRUE(MainLoop::runUntil([&] { return outcome.has_value(); }));
        EXPECT_TRUE(isOnCallbackQueue);
        // If nothing arrived in time the caller gets an error with the code "test", which fails
        // its own checks instead of reading an empty optional.
        return outcome.value_or(Result<HTTPResponse>(makeError("test", "no completion")));
    }
    HTTPRequest get(const std::string& path, double timeout = 10) {
        return HTTPRequest{.method = "GET", .url = server.baseURL() + path, .timeoutSeconds = timeout};
    }

    // Members are destroyed in reverse order, so the session goes first, while the server and the
    // runtime it was built with still exist.
    host::HostRuntime runtime;
    LoopbackHTTPServer server{route};
    std::unique_ptr<host::CurlHTTPSession> session = std::make_unique<host::CurlHTTPSession>(runtime);
};

TEST_F(CurlHTTPSessionTest, SendsTheHeadersInOrderAndReturnsStatusHeadersAndBody) {
    HTTPRequest request = get("/hello");
    request.headers = {{"User-Agent", "Test/1.0"}, {"Accept", "text/html"}, {"Pragma", "no-cache"}};
    auto response = fetch(request);
    ASSERT_TRUE(response.ok()) << response.error().message;
    EXPECT_EQ(response->statusCode, 200);
    EXPECT_EQ(response->body, "hello");
    // Searches for the header rather than comparing the whole list, so others in the reply do not
    // matter.
    EXPECT_NE(std::find(response->headers.begin(), response->headers.end(), HTTPHeader{"X-Kind", "greeting"}),
              response->headers.end());

    auto seen = server.requests().at(0);
    EXPECT_EQ(seen.header("User-Agent"), "Test/1.0");
    EXPECT_EQ(seen.header("Accept"), "text/html");
    EXPECT_EQ(seen.header("Pragma"), "no-cache");
}

TEST_F(CurlHTTPSessionTest, PostsTheBody) {
    HTTPRequest request = get("/echo");
    request.method = "POST";
    request.body = R"({"a":1})";
    request.headers = {{"Content-Type", "application/json"}};
    auto response = fetch(request);
    ASSERT_TRUE(response.ok());
    EXPECT_EQ(response->statusCode, 201);
    EXPECT_EQ(response->body, R"(POST:{"a":1})");
    EXPECT_EQ(server.requests().at(0).header("Content-Type"), "application/json");
    EXPECT_EQ(server.requests().at(0).header("Expect"), "");
}

TEST_F(CurlHTTPSessionTest, AFailureStatusIsAResponseNotAnError) {
    auto response = fetch(get("/missing"));
    ASSERT_TRUE(response.ok());
    EXPECT_EQ(response->statusCode, 404);
    EXPECT_EQ(response->body, "<h1>Not here</h1>");
}

TEST_F(CurlHTTPSessionTest, FollowsRedirectsOverHTTPOnly) {
    auto moved = fetch(get("/moved"));
    ASSERT_TRUE(moved.ok());
    EXPECT_EQ(moved->body, "hello");
    // The response carries the address that finally answered, not the one requested.
    EXPECT_EQ(moved->url, server.baseURL() + "/hello");

    auto elsewhere = fetch(get("/elsewhere"));
    ASSERT_FALSE(elsewhere.ok());
    EXPECT_EQ(elsewhere.error().code, kHTTPBadURL);
}

TEST_F(CurlHTTPSessionTest, ASilentServerTimesOut) {
    auto response = fetch(get("/slow", 0.3));
    ASSERT_FALSE(response.ok());
    EXPECT_EQ(response.error().code, kHTTPTimedOut);
}

TEST_F(CurlHTTPSessionTest, MalformedAnswersAreTransportErrorsAndBytesPassUnchanged) {
    auto truncated = fetch(get("/truncated"));
    ASSERT_FALSE(truncated.ok());
    EXPECT_EQ(truncated.error().code, kHTTPFailed);

    auto garbage = fetch(get("/garbage"));
    EXPECT_FALSE(garbage.ok());

    // A server that sends header after header is refused rather than kept in memory.
    auto flooded = fetch(get("/many-headers"));
    ASSERT_FALSE(flooded.ok());
    EXPECT_EQ(flooded.error().code, kHTTPTooLarge);

    auto binary = fetch(get("/binary"));
    ASSERT_TRUE(binary.ok());
    EXPECT_EQ(binary->body, std::string("\xff\x00\xfe{", 4));
}

TEST_F(CurlHTTPSessionTest, RefusedConnectionsAndOtherSchemesFail) {
    // The inner scope destroys its server before the port is used, which leaves a port number that
    // nothing listens on any more.
    int closedPort;
    {
        LoopbackHTTPServer gone(route);
        closedPort = gone.port();
    }
    auto refused =
        fetch({.url = "http://127.0.0.1:" + std::to_string(closedPort) + "/", .timeoutSeconds = 5});
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().code, kHTTPCannotConnect);

    auto file = fetch({.url = "file:///etc/hostname", .timeoutSeconds = 5});
    ASSERT_FALSE(file.ok());
    EXPECT_EQ(file.error().code, kHTTPBadURL);
}

TEST_F(CurlHTTPSessionTest, ACancelledTaskNeverCompletes) {
    std::atomic<bool> isCalled{false};
    auto task = session->dataTask(get("/slow"), [&](Result<HTTPResponse>) { isCalled = true; });
    // Waits until the server has the request, so that cancel meets a transfer under way and not
    // one still waiting to start.
    ASSERT_TRUE(MainLoop::runUntil([&] { return server.requests().size() == 1; }));
    task->cancel();
    // A whole later fetch on the same session gives a wrongly delivered completion time to show up
    // before the flag is read.
    ASSERT_TRUE(fetch(get("/hello")).ok());
    EXPECT_FALSE(isCalled);
}

TEST_F(CurlHTTPSessionTest, DestroyingTheSessionStopsItsTransfers) {
    std::atomic<bool> isCalled{false};
    auto task = session->dataTask(get("/slow"), [&](Result<HTTPResponse>) { isCalled = true; });
    ASSERT_TRUE(MainLoop::runUntil([&] { return server.requests().size() == 1; }));
    session.reset();
    // The task handle outlives its session here, and cancelling it then must do no harm.
    task->cancel();
    // Runs whatever is still queued on the main loop, so that a late completion would be seen by
    // the check below.
    MainLoop::drain();
    EXPECT_FALSE(isCalled);
}

// Most runs of the shell never fetch anything; curl and its worker start with the first task, and a
// worker that went idle is woken by the next one rather than by a clock.
TEST_F(CurlHTTPSessionTest, StartsItsWorkerWithTheFirstTaskAndWakesItForTheNext) {
    // The fixture has already built a session at this point, so construction alone must not start
    // the thread.
    EXPECT_EQ(transferWorkers(), 0u);
    ASSERT_TRUE(fetch(get("/hello")).ok());
    EXPECT_EQ(transferWorkers(), 1u);
    for (int round = 0; round < 3; ++round) ASSERT_TRUE(fetch(get("/hello")).ok()) << round;
    EXPECT_EQ(transferWorkers(), 1u);
}

// Without libcurl the shell still runs: each request fails with the reason, at once or after the
// worker's attempt, and none reaches the network.
TEST_F(CurlHTTPSessionTest, ALibraryThatCannotBeLoadedFailsEveryTaskWithTheReason) {
    session = std::make_unique<host::CurlHTTPSession>(
        runtime, std::make_shared<host::CurlLibrary>("libcurl-not-installed.so.4"));
    std::vector<Result<HTTPResponse>> failures;
    std::size_t completions = 0;
    // A burst before the worker has tried, then one more after it gave up.
    for (int i = 0; i < 3; ++i) {
        session->dataTask(get("/hello"), [&](Result<HTTPResponse> outcome) {
            // The outcome is captured by copy, as the callback's parameter is gone by the time the
            // main queue runs this. Both failures and completions are changed on that queue only.
            runtime.mainQueue().async([&, outcome] {
                failures.push_back(outcome);
                ++completions;
            });
        });
    }
    ASSERT_TRUE(MainLoop::runUntil([&] { return completions == 3; }));
    // By now the burst has failed, so this request meets a session that already knows the library
    // is missing.
    failures.push_back(fetch(get("/hello")));
    for (const auto& failure : failures) {
        ASSERT_FALSE(failure.ok());
        EXPECT_EQ(failure.error().code, kHTTPFailed);
        EXPECT_NE(failure.error().message.find("libcurl-not-installed.so.4"), std::string::npos)
            << failure.error().message;
    }
    EXPECT_TRUE(server.requests().empty());
}

}  // namespace
}  // namespace qvt
