#pragma once

#include "framework/broadcast/events_api.hpp"
#include "framework/broadcast/hub.hpp"
#include "framework/result.hpp"
#include "framework/time/clock.hpp"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace bilumo::framework::broadcast {

struct PublisherOptions {
    std::string host = "127.0.0.1";
    std::uint16_t port = 8788;
    Application application;
    // For one request, connecting included. The server is on this machine: past this it is stuck.
    std::chrono::milliseconds timeout{2'000};
    // Publications waiting for the background sender; more are refused rather than piling up
    // while the server is unreachable.
    std::size_t max_pending = 1'000;
    EventLimits limits;                 // checked before sending, as the server would
    LogSink log;                        // empty: lines go to stderr
    const time::Clock* clock = nullptr; // signs the auth_timestamp; the system clock when null
};

// Publishes events through the signed HTTP Events API over one kept-alive connection.
//
// publish() only queues: a background thread sends the queue in order, so a request handler
// announcing a committed change never waits on the broadcast server, and a failure there is
// logged by that thread and changes nothing else. publish_now() sends on the caller's thread.
class Publisher {
  public:
    explicit Publisher(PublisherOptions options);
    // Lets the request in flight finish (at most the timeout) and drops what is still queued,
    // with one log line saying how many.
    ~Publisher();
    Publisher(const Publisher&) = delete;
    Publisher& operator=(const Publisher&) = delete;

    // Queues `event` with its `data` (JSON text, delivered verbatim) for the channels, to every
    // subscriber except the connection `exclude_socket_id` names. A malformed exclusion id (it
    // comes from a request header) is treated as absent. Refused ("event", reason) when the event
    // breaks a limit; internal when the queue is full.
    [[nodiscard]] Result<void> publish(std::vector<std::string> channels, std::string event,
                                       std::string data, std::string_view exclude_socket_id = {});

    // The same, sent now; fails (internal) when the server cannot be reached within the timeout
    // or does not answer 200.
    [[nodiscard]] Result<void> publish_now(std::vector<std::string> channels, std::string event,
                                           std::string data,
                                           std::string_view exclude_socket_id = {});

    // Waits until everything queued before the call has been sent or given up on. False when that
    // took longer than `timeout`.
    bool flush(std::chrono::milliseconds timeout);

  private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace bilumo::framework::broadcast
