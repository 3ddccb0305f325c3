#pragma once

#include "framework/http/headers.hpp"
#include "framework/result.hpp"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace bilumo::framework::http {

struct ClientResponse {
    int status = 0;
    Headers headers;
    std::string body;
};

// One GET on a fresh connection, finished within `timeout` (resolving, connecting, sending and
// reading together). `url` is "http://host[:port]/target"; other schemes are refused. Fails
// (internal, with the reason) on a bad URL, a refused connection or the time-out. Any status
// counts as an answer; callers decide what "up" means.
[[nodiscard]] Result<ClientResponse> get(std::string_view url, std::chrono::milliseconds timeout);
[[nodiscard]] Result<ClientResponse> get(std::string_view host, std::uint16_t port,
                                         std::string_view target,
                                         std::chrono::milliseconds timeout);

// A client for one host that keeps its connection open between requests. When a kept connection
// turns out to have been closed by the server before any answer arrived, it reconnects and sends
// the request once more. Calls are serialised: safe from several threads, one request at a time.
class Client {
  public:
    Client(std::string host, std::uint16_t port);
    ~Client();
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    // Sends one request and reads its answer within `timeout`. Host, Content-Length and
    // User-Agent are added unless given. Fails (internal) when no answer could be had.
    [[nodiscard]] Result<ClientResponse> request(std::string_view method, std::string_view target,
                                                 const Headers& headers, std::string_view body,
                                                 std::chrono::milliseconds timeout);

  private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace bilumo::framework::http
