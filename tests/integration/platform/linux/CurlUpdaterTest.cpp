// The host updater's feed check against a small HTTP server on the loopback interface.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/linux/CurlUpdater.h"
#include "platform/sim/SimMac.h"

namespace qvt {
namespace {

// Answers GET requests by path: "/appcast.xml" a feed, "/garbage" a body without a version,
// "/slow" never; anything else 404. It stops (and closes every connection) when destroyed.
class LoopbackFeedServer {
public:
    // The port in the address stays 0, which lets the system pick a free one; getsockname then
    // writes the chosen port back into the address. The thread starts last, once the listener and
    // the port are set.
    LoopbackFeedServer() {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(listener_, 8);
        socklen_t length = sizeof address;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    // The order matters: the flag ends the loop, and join waits for the thread to leave it. Only
    // then are the descriptors closed, as serve uses the listener and adds to held_ without a
    // lock.
    ~LoopbackFeedServer() {
        stop_ = true;
        thread_.join();
        for (int fd : held_) ::close(fd);
        ::close(listener_);
    }
    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }

private:
    void serve() {
        while (!stop_) {
            pollfd waiting{listener_, POLLIN, 0};
            // Waits at most 20 ms at a time so that stop_ is looked at regularly; blocking in
            // accept would leave the destructor waiting in join for a client that may not come.
            if (::poll(&waiting, 1, 20) <= 0) continue;
            int client = ::accept(listener_, nullptr, nullptr);
            if (client < 0) continue;
            char buffer[2048] = {};
            ssize_t n = ::recv(client, buffer, sizeof buffer - 1, 0);
            std::string request(buffer, n > 0 ? static_cast<std::size_t>(n) : 0);
            // Skips the four characters of "GET " and takes everything up to the next space. In
            // "GET /slow HTTP/1.1" that space is at index 9, so 9 - 4 = 5 characters give "/slow".
            std::string path = request.substr(4, request.find(' ', 4) - 4);
            if (path == "/slow") {
                // Keeps the connection open without an answer, so the client has to run into its
                // own timeout. The destructor closes it.
                held_.push_back(client);
                continue;
            }
            std::string body =
                path == "/appcast.xml"
                    ? R"(<rss xmlns:sparkle="http://www.andymatuschak.org/xml-namespaces/sparkle"><channel><item>)"
                      R"(<enclosure url="x" sparkle:version="42" sparkle:shortVersionString="1.4.0"/>)"
                      "</item></channel></rss>"
                : path == "/garbage" ? "hello"
                                     : "not here";
            std::string status = path == "/appcast.xml" || path == "/garbage" ? "200 OK" : "404 Not Found";
            // The length is taken from the body, and the connection is announced as closing
            // because each one serves a single request.
            std::string response = "HTTP/1.1 " + status +
                                   "\r\nContent-Length: " + std::to_string(body.size()) +
                                   "\r\nConnection: close\r\n\r\n" + body;
            ::send(client, response.data(), response.size(), MSG_NOSIGNAL);
            ::close(client);
        }
    }

    int listener_ = -1;
    int port_ = 0;
    // Set by the test's thread and read by the serving one.
    std::atomic<bool> stop_ = false;
    std::vector<int> held_;
    std::thread thread_;
};

TEST(CurlUpdater, ChecksTheFeedAndReportsEveryKindOfFailure) {
    LoopbackFeedServer server;
    struct Case {
        const char* path;
        const char* currentVersion;
        UpdateCheckOutcome expected;
    };
    using K = UpdateCheckOutcome::Kind;
    // The feed carries both a version of 42 and a short version of 1.4.0, and the short one is
    // reported. Version 1.10 counts as newer than 1.4.0 because the parts compare as numbers, 10
    // against 4; as text it would sort before it.
    const Case cases[] = {
        {"/appcast.xml", "1.0.0", {K::updateAvailable, "1.4.0", ""}},
        {"/appcast.xml", "1.4.0", {K::upToDate, "1.4.0", ""}},
        {"/appcast.xml", "1.10", {K::upToDate, "1.4.0", ""}},
        {"/missing", "1.0.0", {K::failed, "", "http_status 404"}},
        {"/garbage", "1.0.0", {K::failed, "", "malformed_feed"}},
        {"/slow", "1.0.0", {K::failed, "", "timed_out"}},
    };
    for (const auto& c : cases) {
        // The check blocks and returns its outcome directly, so no loop has to run here.
        auto outcome = host::CurlUpdater::check({server.url(c.path), c.currentVersion, 0.3});
        EXPECT_EQ(outcome, c.expected) << c.path << " " << c.currentVersion << ": " << outcome.error;
    }
}

TEST(CurlUpdater, ACheckWithoutLibcurlFailsWithTheReason) {
    auto outcome = host::CurlUpdater::check({.feedURL = "http://127.0.0.1:9/appcast.xml",
                                             .currentVersion = "1.0.0",
                                             .library = std::make_shared<host::CurlLibrary>("libcurl-absent.so.4")});
    EXPECT_EQ(outcome.kind, UpdateCheckOutcome::Kind::failed);
    // Searching backwards from position 0 can only match at the very start, so this tests for the
    // prefix; the library's own message follows it.
    EXPECT_EQ(outcome.error.rfind("curl_unavailable: ", 0), 0u) << outcome.error;
    EXPECT_NE(outcome.error.find("libcurl-absent.so.4"), std::string::npos) << outcome.error;
}

TEST(CurlUpdater, ReadsVersionsFromAttributesOrElements) {
    EXPECT_EQ(
        host::CurlUpdater::feedVersion("<sparkle:shortVersionString>2.0.1</sparkle:shortVersionString>"),
        "2.0.1");
    // Without a short version the plain version attribute is used.
    EXPECT_EQ(host::CurlUpdater::feedVersion(R"(<enclosure sparkle:version="311"/>)"), "311");
    EXPECT_EQ(host::CurlUpdater::feedVersion("<rss></rss>"), std::nullopt);
    EXPECT_LT(host::CurlUpdater::compareVersions("1.9", "1.10"), 0);
    // Missing parts count as zero, so 1.0 equals 1.0.0.
    EXPECT_EQ(host::CurlUpdater::compareVersions("1.0", "1.0.0"), 0);
}

TEST(CurlUpdater, WithoutAFeedABackgroundCheckDoesNothing) {
    // Declared before the updater, which uses its runtime and log, and therefore destroyed after
    // it.
    sim::SimMac mac;
    host::CurlUpdater updater({"", "1.0.0"}, mac.runtime, mac.log);
    bool reported = false;
    updater.setOnOutcome([&](const UpdateCheckOutcome&) { reported = true; });
    updater.checkForUpdatesInBackground();
    // Lets any work the check may have queued run first; otherwise the flag could be false merely
    // because nothing had run yet.
    mac.runtime.runUntilIdle();
    EXPECT_FALSE(reported);
    EXPECT_TRUE(mac.log.contains(LogLevel::debug, "No update feed configured"));
}

}  // namespace
}  // namespace qvt
