// LoopbackHTTPServer: a small HTTP/1.1 server on 127.0.0.1 for tests of HTTP clients, answering
// each request from a handler the test gives and recording every request it saw.
//
//   LoopbackHTTPServer server([](const LoopbackHTTPServer::Request& request) {
//       if (request.target == "/slow") return LoopbackHTTPServer::Reply{.isHanging = true};
//       return LoopbackHTTPServer::Reply{.status = 200, .body = "hello"};
//   });
//   session.dataTask({.url = server.baseURL() + "/hello"}, ...);
//
// It listens on a free port chosen by the system, only on the loopback address. Each connection
// is served on a thread of its own and closed after one reply. A hanging reply holds its connection
// open, without answering, until the server stops; stopping (the destructor) wakes and joins every
// thread, so nothing sleeps and nothing is left running.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace qvt::test {

class LoopbackHTTPServer {
public:
    struct Request {
        std::string method;
        std::string target;  // path and query, as sent
        std::vector<std::pair<std::string, std::string>> headers;
        std::string body;

        std::string header(const std::string& name) const {
            for (const auto& [key, value] : headers) {
                if (strcasecmp(key.c_str(), name.c_str()) == 0) return value;
            }
            return {};
        }
    };

    struct Reply {
        int status = 200;
        std::string body;
        std::vector<std::pair<std::string, std::string>> headers;
        bool isHanging = false;                    // never answer; hold the connection until the server stops
        std::optional<std::size_t> contentLength;  // a length to announce instead of the body's own
        std::string rawResponse;                   // sent as it stands when not empty
    };

    using Handler = std::function<Reply(const Request&)>;

    explicit LoopbackHTTPServer(Handler handler) : handler_(std::move(handler)) {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener_, 16) != 0 || ::pipe2(wake_, O_CLOEXEC) != 0) {
            std::abort();
        }
        socklen_t length = sizeof address;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        acceptor_ = std::thread([this] { acceptLoop(); });
    }

    ~LoopbackHTTPServer() {
        {
            std::lock_guard hold(mutex_);
            isStopping_ = true;
        }
        stopped_.notify_all();
        char byte = 1;
        [[maybe_unused]] auto written = ::write(wake_[1], &byte, 1);
        acceptor_.join();
        for (auto& connection : connections_) connection.join();
        ::close(listener_);
        ::close(wake_[0]);
        ::close(wake_[1]);
    }

    LoopbackHTTPServer(const LoopbackHTTPServer&) = delete;
    LoopbackHTTPServer& operator=(const LoopbackHTTPServer&) = delete;

    int port() const { return port_; }
    std::string baseURL() const { return "http://127.0.0.1:" + std::to_string(port_); }

    std::vector<Request> requests() const {
        std::lock_guard hold(mutex_);
        return requests_;
    }

private:
    void acceptLoop() {
        for (;;) {
            pollfd fds[2] = {{listener_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0) continue;
            if (fds[1].revents) return;
            int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) continue;
            std::lock_guard hold(mutex_);
            connections_.emplace_back([this, client] { serve(client); });
        }
    }

    static bool readRequest(int client, Request& request) {
        std::string data;
        char buffer[4096];
        std::size_t headerEnd;
        while ((headerEnd = data.find("\r\n\r\n")) == std::string::npos) {
            ssize_t got = ::recv(client, buffer, sizeof buffer, 0);
            if (got <= 0) return false;
            data.append(buffer, static_cast<std::size_t>(got));
        }
        std::size_t lineEnd = data.find("\r\n");
        std::string line = data.substr(0, lineEnd);
        std::size_t space1 = line.find(' '), space2 = line.rfind(' ');
        request.method = line.substr(0, space1);
        request.target = line.substr(space1 + 1, space2 - space1 - 1);
        std::size_t contentLength = 0;
        for (std::size_t at = lineEnd + 2; at < headerEnd;) {
            std::size_t end = data.find("\r\n", at);
            std::string header = data.substr(at, end - at);
            std::size_t colon = header.find(':');
            std::string value = header.substr(colon + 1);
            value.erase(0, value.find_first_not_of(' '));
            request.headers.emplace_back(header.substr(0, colon), value);
            if (strcasecmp(header.substr(0, colon).c_str(), "Content-Length") == 0)
                contentLength = std::stoul(value);
            at = end + 2;
        }
        request.body = data.substr(headerEnd + 4);
        while (request.body.size() < contentLength) {
            ssize_t got = ::recv(client, buffer, sizeof buffer, 0);
            if (got <= 0) return false;
            request.body.append(buffer, static_cast<std::size_t>(got));
        }
        return true;
    }

    static std::string encode(const Reply& reply) {
        if (!reply.rawResponse.empty()) return reply.rawResponse;
        std::string text = "HTTP/1.1 " + std::to_string(reply.status) + " Status\r\n";
        text += "Content-Length: " + std::to_string(reply.contentLength.value_or(reply.body.size())) + "\r\n";
        text += "Connection: close\r\n";
        for (const auto& [name, value] : reply.headers) text += name + ": " + value + "\r\n";
        return text + "\r\n" + reply.body;
    }

    void serve(int client) {
        Request request;
        if (readRequest(client, request)) {
            {
                std::lock_guard hold(mutex_);
                requests_.push_back(request);
            }
            Reply reply = handler_(request);
            if (reply.isHanging) {
                std::unique_lock hold(mutex_);
                stopped_.wait(hold, [this] { return isStopping_; });
            } else {
                std::string text = encode(reply);
                for (std::size_t sent = 0; sent < text.size();) {
                    ssize_t wrote = ::send(client, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
                    if (wrote <= 0) break;
                    sent += static_cast<std::size_t>(wrote);
                }
            }
        }
        ::close(client);
    }

    Handler handler_;
    int listener_ = -1;
    int wake_[2] = {-1, -1};
    int port_ = 0;
    std::thread acceptor_;
    mutable std::mutex mutex_;
    std::condition_variable stopped_;
    bool isStopping_ = false;
    std::vector<std::thread> connections_;
    std::vector<Request> requests_;
};

}  // namespace qvt::test
