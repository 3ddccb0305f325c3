#pragma once

#include "framework/http/request.hpp"
#include "framework/http/response.hpp"
#include "framework/result.hpp"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <string_view>

namespace bilumo::framework::http {

// Answers one request. Runs on the worker pool, never on an I/O thread, so it may block on the
// database or hash a password. An exception escaping it is logged and answered 500.
using Handler = std::function<Response(Request&)>;

// Receives one line per transport-level fault (a handler that threw, a failed accept).
using ErrorSink = std::function<void(std::string_view)>;

struct ServerOptions {
    std::string address = "0.0.0.0";
    std::uint16_t port = 0; // 0 picks a free port; read it back with Server::port()
    int io_threads = 2;
    int worker_threads = 8; // handlers running at once; further requests wait their turn
    // Requests for which `confined` answers true (sign-in attempts, which hash passwords) run on a
    // pool of their own with `confined_threads`, so a flood of them waits there and never holds
    // the workers that serve everything else.
    std::function<bool(const Request&)> confined;
    int confined_threads = 2;

    // From the accept (or, on a kept-alive connection, the first byte) to the end of the headers.
    std::chrono::milliseconds header_timeout{10'000};
    // A kept-alive connection waiting for its next request.
    std::chrono::milliseconds idle_timeout{75'000};
    // Longest silence while a request body arrives, and longest stall while the client takes an
    // answer; both restart with every piece, so big uploads and downloads over slow links pass.
    std::chrono::milliseconds body_timeout{30'000};
    std::chrono::milliseconds write_timeout{30'000};
    // The whole body must have arrived this long after its headers, however it trickles in: a
    // client sending a byte now and then cannot hold a connection for ever. 50 MB fit at 420 KB/s.
    std::chrono::milliseconds body_deadline{120'000};
    // A relayed connection (see TunnelBody) has no time-out of its own: it lasts as long as both
    // sides keep it. Reaching the target may take this long before the client is answered 502;
    // once one side has finished sending, the other must go on within idle_timeout or the relay
    // ends, so a client that vanished cannot hold it open.
    std::chrono::milliseconds relay_connect_timeout{5'000};

    // Open connections at most. A new one beyond it closes the connection that has waited longest
    // for its client (idle between requests, or slow to send one); when every connection is busy
    // with a handler or a relay, the new one is closed instead.
    std::size_t max_connections = 512;
    // Relayed connections (the live updates' WebSockets stay open for hours) never wait for their
    // client, so they are never closed to make room. Beyond this many from one client address, or
    // beyond max_relays in all (0: half of max_connections), a relay is answered 503 instead, so
    // a flood of them cannot keep every other client out; the live-update client tries again.
    std::size_t max_relays_per_address = 32;
    std::size_t max_relays = 0;

    // Larger headers are answered 431; larger bodies 413, and then the connection closes.
    std::uint32_t max_header_bytes = 32 * 1024;
    std::uint64_t max_body_bytes = 50 * 1024 * 1024;

    ErrorSink error_sink; // empty: lines go to stderr
};

// The HTTP/1.1 transport: keep-alive, pipelining, HEAD (see Request), request limits and
// time-outs, and relaying a connection elsewhere when a handler answers with a TunnelBody.
// Everything above it (routing, sessions, pages) sees only Request and Response.
class Server {
  public:
    Server(ServerOptions options, Handler handler);
    ~Server(); // stops and joins if still running
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Binds and listens. Fails (internal, with the system's message) when the address cannot be
    // parsed or bound, for instance because the port is taken.
    [[nodiscard]] Result<void> listen();
    // The bound port; meaningful after a successful listen().
    [[nodiscard]] std::uint16_t port() const;

    // Serves on the calling thread plus io_threads - 1 more until stop() is called (or the token is
    // stopped), then returns once every connection is closed and every thread joined. Returns at
    // once when not listening or already stopped.
    void run();
    void run(std::stop_token token);

    // Stops accepting, closes idle connections and relays at once and busy ones after their
    // current answer.
    // Safe from any thread, also before run() and more than once.
    void stop();

  private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace bilumo::framework::http
