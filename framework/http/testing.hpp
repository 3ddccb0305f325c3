#pragma once

// Test support only (included by *_test.cpp files): a server running on an ephemeral loopback
// port in a thread of its own, and a bare socket for saying things no well-behaved client says.

#include "framework/http/server.hpp"
#include "tests/support/sockets.hpp"

#include <cctype>
#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

namespace bilumo::framework::http::testing {

class RunningServer {
  public:
    explicit RunningServer(Handler handler, ServerOptions options = {})
        : server_(with_loopback(std::move(options)), std::move(handler)) {
        auto listening = server_.listen();
        if (!listening) throw std::runtime_error("test server: " + listening.error().message());
        thread_ = std::thread([this] { server_.run(); });
    }
    ~RunningServer() { stop(); }
    RunningServer(const RunningServer&) = delete;
    RunningServer& operator=(const RunningServer&) = delete;

    [[nodiscard]] std::uint16_t port() const { return server_.port(); }
    [[nodiscard]] Server& server() { return server_; }

    // Stops the server and waits for run() to return.
    void stop() {
        server_.stop();
        if (thread_.joinable()) thread_.join();
    }

  private:
    static ServerOptions with_loopback(ServerOptions options) {
        options.address = "127.0.0.1";
        return options;
    }

    Server server_;
    std::thread thread_;
};

// A blocking TCP connection to 127.0.0.1. Reads give up after `guard` so a broken server fails a
// test instead of hanging it; tests never assert on how long anything took.
class RawConnection {
  public:
    explicit RawConnection(std::uint16_t port,
                           std::chrono::seconds guard = std::chrono::seconds(10))
        : RawConnection(port, {}, guard) {}
    // From another loopback address ("127.0.0.2"), as a second client on the network would be.
    RawConnection(std::uint16_t port, std::string_view from, std::chrono::seconds guard) {
        fd_ = tests::tcp_socket();
        if (fd_ < 0) throw std::runtime_error("socket() failed");
        tests::set_receive_timeout(fd_, guard);
        if (!from.empty()) {
            sockaddr_in source = tests::loopback_address(0);
            const std::string text(from);
            if (::inet_pton(AF_INET, text.c_str(), &source.sin_addr) != 1 ||
                ::bind(fd_, reinterpret_cast<const sockaddr*>(&source), sizeof source) != 0) {
                tests::close_socket(fd_);
                throw std::runtime_error("bind() to " + text + " failed");
            }
        }
        const sockaddr_in address = tests::loopback_address(port);
        if (::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            tests::close_socket(fd_);
            throw std::runtime_error("connect() failed");
        }
    }
    ~RawConnection() { tests::close_socket(fd_); }
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    // False when the peer no longer takes data.
    bool send(std::string_view data) { return tests::send_all(fd_, data.data(), data.size()); }

    // One answer: the head up to the blank line and, unless `head_only`, Content-Length bytes of
    // body. Empty when the connection ended first.
    std::string read_response(bool head_only = false) {
        std::string head;
        while (head.find("\r\n\r\n") == std::string::npos) {
            if (!read_more(head)) return {};
        }
        const auto head_end = head.find("\r\n\r\n") + 4;
        std::string response = head.substr(0, head_end);
        pending_ = head.substr(head_end);
        if (head_only) return response;
        const auto length = content_length(response);
        while (pending_.size() < length) {
            if (!read_more(pending_)) return {};
        }
        response += pending_.substr(0, length);
        pending_.erase(0, length);
        return response;
    }

    struct Rest {
        std::string data;
        bool closed = false; // the peer ended the connection (rather than the guard running out)
    };
    // Everything until the peer closes.
    Rest read_until_close() {
        Rest rest{std::exchange(pending_, {}), false};
        char chunk[4096];
        for (;;) {
            const auto received = tests::receive_some(fd_, chunk, sizeof chunk);
            if (received > 0) {
                rest.data.append(chunk, static_cast<std::size_t>(received));
                continue;
            }
            // A reset counts as closed too: the server may drop a connection with unread input.
            rest.closed = received == 0 || tests::last_receive_was_reset();
            return rest;
        }
    }

    static int status_of(std::string_view response) {
        if (response.size() < 12 || response.substr(0, 5) != "HTTP/") return 0;
        return std::stoi(std::string(response.substr(9, 3)));
    }
    static std::string body_of(std::string_view response) {
        const auto head_end = response.find("\r\n\r\n");
        return head_end == std::string_view::npos ? std::string()
                                                  : std::string(response.substr(head_end + 4));
    }

  private:
    bool read_more(std::string& into) {
        if (!pending_.empty() && &into != &pending_) {
            into += std::exchange(pending_, {});
            return true;
        }
        char chunk[4096];
        const auto received = tests::receive_some(fd_, chunk, sizeof chunk);
        if (received <= 0) return false;
        into.append(chunk, static_cast<std::size_t>(received));
        return true;
    }

    static std::size_t content_length(std::string_view head) {
        // Header names are matched in lower case; the server under test writes "Content-Length".
        std::string lower(head);
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        const auto at = lower.find("\r\ncontent-length:");
        if (at == std::string::npos) return 0;
        return static_cast<std::size_t>(std::stoull(lower.substr(at + 17)));
    }

    int fd_ = -1;
    std::string pending_; // bytes read past the last answer
};

} // namespace bilumo::framework::http::testing
