#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace bilumo::framework::net {

// Why bytes could not be handed to a raw TCP peer (a network printer on port 9100).
enum class RawSendError {
    none,
    not_resolved,    // the host name has no address
    not_allowed,     // no resolved address passed the caller's check
    refused,         // the peer refused the connection
    connect_timeout, // no answer to the connection attempt in time
    write_timeout,   // the peer stopped taking bytes
    dropped,         // the peer reset or closed the connection before taking everything
};

struct RawSendResult {
    RawSendError error = RawSendError::none;
    std::string detail; // the system's wording, for the log
};

struct RawSendLimits {
    std::chrono::milliseconds connect_timeout{4000};
    std::chrono::milliseconds write_timeout{8000};
    // After the last byte, how long to watch for the peer resetting the connection.
    std::chrono::milliseconds settle_time{300};
};

// Resolves `host`, keeps only the addresses `allowed` accepts (given in their text form), and
// writes `data` to the first one that takes a connection, then closes it. Connects to exactly
// the address that was checked, so a name cannot resolve to something else in between.
[[nodiscard]] RawSendResult send_raw(std::string_view host, std::uint16_t port,
                                     std::string_view data, const RawSendLimits& limits,
                                     const std::function<bool(std::string_view)>& allowed);

} // namespace bilumo::framework::net
