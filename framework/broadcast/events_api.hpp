#pragma once

#include "framework/time/clock.hpp"

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bilumo::framework::broadcast {

// The one application this server hosts.
struct Application {
    std::string id;
    std::string key;
    std::string secret;
};

// Bounds on what publishers may send. Event data past max_data_bytes is answered 413, everything
// else out of bounds 400.
struct EventLimits {
    std::size_t max_data_bytes = 10 * 1024;
    std::size_t max_channels = 100; // per event
    std::size_t max_event_name_length = 200;
    std::size_t max_batch_events = 10;
    // How far a request's auth_timestamp may be from the server's clock, either way.
    std::chrono::seconds timestamp_window{600};
};

// One event to deliver: `data` goes to subscribers verbatim; the connection whose socket id is
// `exclude_socket_id` (if any) does not get it.
struct Event {
    std::string name;
    std::vector<std::string> channels;
    std::string data;
    std::string exclude_socket_id;
};

// Why an event cannot be delivered: 413 for data over the limit, 400 for anything else (no or too
// many channels, a malformed channel name, event name or exclusion socket id).
struct EventRefusal {
    int status = 400;
    std::string message;
};
[[nodiscard]] std::optional<EventRefusal> check_event(const Event& event,
                                                      const EventLimits& limits);

// What to answer an Events API request, and the events to deliver when it succeeded.
struct ApiAnswer {
    int status = 200;
    std::string body = "{}";
    std::vector<Event> events; // in request order; empty unless status is 200
};

// Checks and reads POST /apps/{id}/events and /apps/{id}/batch_events. In order: an unknown app id
// is 404; a missing or wrong auth_key, auth_version, auth_timestamp (outside the window) or
// signature is 401 (the body's MD5 is computed here, never taken from the query); another path is
// 404 and another method 405; a body that is not what the endpoint takes, too many channels or
// batch items, a bad name or socket id is 400; data over the limit is 413. Every item of a batch
// is checked before any is returned.
[[nodiscard]] ApiAnswer answer_events_api(const Application& application, const EventLimits& limits,
                                          std::string_view method, std::string_view target,
                                          std::string_view body, time::TimePoint now);

// The signed target for a request: `path` followed by auth_key, auth_timestamp, auth_version,
// body_md5 (when there is a body) and auth_signature.
[[nodiscard]] std::string signed_target(std::string_view method, std::string_view path,
                                        std::string_view body, std::string_view key,
                                        std::string_view secret, time::TimePoint timestamp);

// The body of a single-event trigger, in the SDK's member order; the socket id only when set.
[[nodiscard]] std::string trigger_body(const Event& event);

} // namespace bilumo::framework::broadcast
