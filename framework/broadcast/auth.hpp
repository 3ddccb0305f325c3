#pragma once

#include "framework/result.hpp"

#include <cstddef>
#include <string>
#include <string_view>

namespace bilumo::framework::broadcast {

// Longest channel name accepted anywhere (subscriptions, the Events API, the signer). The server
// SDK enforces the same bound, so names it accepts are never refused here.
inline constexpr std::size_t kMaxChannelNameLength = 200;

// "N.M": two runs of decimal digits, as the server hands out and the SDKs check.
[[nodiscard]] bool is_valid_socket_id(std::string_view socket_id) noexcept;

// Letters, digits and -_=@,.; only, 1 to kMaxChannelNameLength characters.
[[nodiscard]] bool is_valid_channel_name(std::string_view channel) noexcept;

// Channels whose subscriptions need a signature from the web server.
[[nodiscard]] bool is_private_channel(std::string_view channel) noexcept;  // "private-..."
[[nodiscard]] bool is_presence_channel(std::string_view channel) noexcept; // "presence-..."

// "key:hex(hmac_sha256(secret, socket_id:channel[:channel_data]))", the value of a subscription's
// "auth" member. `channel_data` is given for presence channels only.
[[nodiscard]] std::string channel_signature(std::string_view socket_id, std::string_view channel,
                                            std::string_view key, std::string_view secret,
                                            std::string_view channel_data = {});

// True when `auth` is exactly the signature above. The comparison takes the same time wherever
// the two differ, so a forger learns nothing from timing.
[[nodiscard]] bool verify_channel_signature(std::string_view auth, std::string_view socket_id,
                                            std::string_view channel, std::string_view key,
                                            std::string_view secret,
                                            std::string_view channel_data = {});

// The answer body of the channel-authorization route: {"auth":"key:hex"}.
// Refuses ("socket_id", "invalid") for a malformed socket id and ("channel_name", "invalid") for a
// name that is malformed or not a private channel.
[[nodiscard]] Result<std::string> sign_private(std::string_view socket_id, std::string_view channel,
                                               std::string_view key, std::string_view secret);

} // namespace bilumo::framework::broadcast
