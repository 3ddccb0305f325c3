#pragma once

#include "framework/broadcast/events_api.hpp"
#include "framework/broadcast/hub.hpp"
#include "framework/broadcast/outbox.hpp"
#include "framework/result.hpp"
#include "framework/time/clock.hpp"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <stop_token>
#include <string>

namespace bilumo::framework::broadcast {

struct ServerOptions {
    std::string host = "127.0.0.1";
    std::uint16_t port = 0; // 0 picks a free port; read it back with Server::port()
    // Threads serving the connections, which are dealt out among them; 0: half the cores, 1 to 8.
    std::size_t io_threads = 0;
    Application application;

    // Liveness, see HubOptions: clients are told the activity timeout, the server probes those
    // silent past it plus the grace and drops those that then stay silent for the pong timeout.
    std::chrono::seconds activity_timeout{120};
    std::chrono::seconds activity_grace{30};
    std::chrono::seconds pong_timeout{30};

    OutboxLimits outbox; // per connection; a consumer past it is closed with 4100
    EventLimits limits;  // Events API
    std::size_t max_channels_per_connection = 100;
    std::size_t max_message_bytes = 16 * 1024;      // from a client; larger ones close with 1009
    std::size_t max_request_body_bytes = 64 * 1024; // Events API; larger ones are answered 413

    // Reading a request head (and body), and the WebSocket upgrade.
    std::chrono::milliseconds request_timeout{10'000};
    // A kept-alive publisher connection waiting for its next request.
    std::chrono::milliseconds idle_timeout{60'000};
    // A closing connection whose peer does not take the close frame is dropped after this.
    std::chrono::milliseconds close_timeout{5'000};

    LogSink log; // empty: lines go to stderr
    // For the Events API timestamp window; the system clock when null.
    const time::Clock* clock = nullptr;
};

// The live-update server: the WebSocket endpoint /app/{key} for subscribers and the signed HTTP
// Events API /apps/{id}/events and /apps/{id}/batch_events for publishers, on one port. Each
// connection belongs to one of a few I/O threads, whose protocol state only that thread touches:
// a publish builds its frames once and hands them to every thread, which queues them on its own
// subscribers without locks. Each connection has a bounded outbox and a consumer that falls
// behind is closed, never waited for.
class Server {
  public:
    explicit Server(ServerOptions options);
    ~Server(); // stops and waits for run() to return
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Binds and listens. Fails (internal, with the system's message) when the address cannot be
    // parsed or bound, for instance because the port is taken.
    [[nodiscard]] Result<void> listen();
    // The bound port; meaningful after a successful listen().
    [[nodiscard]] std::uint16_t port() const;

    // Serves on the calling thread and the other I/O threads it starts until stop() (or the
    // token), then returns once every connection is closed: WebSocket clients get 4200 and
    // reconnect, each close bounded by close_timeout. Returns at once when not listening or
    // already stopped.
    void run();
    void run(std::stop_token token);

    // Safe from any thread, also before run() and more than once.
    void stop();

  private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace bilumo::framework::broadcast
