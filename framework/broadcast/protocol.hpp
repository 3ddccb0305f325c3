#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace bilumo::framework::broadcast {

// One WebSocket text message, built once and shared by every connection it is queued on.
using Frame = std::shared_ptr<const std::string>;

// Close codes sent to clients. The ranges decide what pusher-js does next: 4000-4099 make it give
// up, 4100-4199 retry after a second, 4200-4299 retry at once.
namespace close_code {
inline constexpr std::uint16_t kApplicationDoesNotExist = 4001;
inline constexpr std::uint16_t kPathNotFound = 4005;
inline constexpr std::uint16_t kInvalidVersion = 4006;
inline constexpr std::uint16_t kUnsupportedProtocol = 4007;
inline constexpr std::uint16_t kNoProtocol = 4008;
inline constexpr std::uint16_t kOverCapacity = 4100;
inline constexpr std::uint16_t kReconnectNow = 4200;
inline constexpr std::uint16_t kPongNotReceived = 4201;
} // namespace close_code

// pusher:error code for a client event; the connection stays open.
inline constexpr int kClientEventsRefused = 4301;

// Why a WebSocket connection is refused right after the upgrade, if it is.
struct HandshakeRefusal {
    std::uint16_t code = 0;
    std::string message;
};

// Checks "/app/{key}?protocol=7&..." against the configured key. Nothing when the connection may
// go on; otherwise the pusher:error code and message to send before closing with that code.
[[nodiscard]] std::optional<HandshakeRefusal> check_handshake(std::string_view target,
                                                              std::string_view key);

// A message from a client, reduced to what the server acts on.
struct ClientMessage {
    enum class Kind {
        ping,
        pong,
        subscribe,
        unsubscribe,
        client_event, // "client-*": refused, never forwarded
        other,        // well-formed but not ours (unknown pusher:* events): ignored
        invalid,      // not a JSON object with a string "event"
    };
    Kind kind = Kind::invalid;
    std::string event;
    std::string channel;
    std::string auth;
    std::string channel_data;
};

// Accepts "data" as an object (what pusher-js sends) or as a string holding one.
[[nodiscard]] ClientMessage parse_client_message(std::string_view text);

// Server messages, in the exact shapes clients expect.
[[nodiscard]] std::string connection_established_frame(std::string_view socket_id,
                                                       int activity_timeout_seconds);
// `code` 0 is sent as null, which clients treat as a non-fatal error.
[[nodiscard]] std::string error_frame(int code, std::string_view message);
[[nodiscard]] std::string ping_frame();
[[nodiscard]] std::string pong_frame();
[[nodiscard]] std::string subscription_succeeded_frame(std::string_view channel);
// Channel-scoped, so pusher-js reports it on the channel like a refused auth request.
[[nodiscard]] std::string subscription_error_frame(std::string_view channel, std::string_view type,
                                                   std::string_view error, int status);
// `data` goes out verbatim as a JSON string: subscribers see exactly what the publisher sent.
[[nodiscard]] std::string event_frame(std::string_view event, std::string_view channel,
                                      std::string_view data);

} // namespace bilumo::framework::broadcast
