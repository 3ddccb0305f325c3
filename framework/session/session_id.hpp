#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace bilumo::framework::session {

inline constexpr std::size_t kSessionIdLength = 40;

[[nodiscard]] std::string new_session_id();
[[nodiscard]] bool is_session_id(std::string_view text);

// The session cookie's value: "<id>.<HMAC-SHA256 of the id under the application key, hex>".
// The signature lets a forged or guessed id be dropped before any database read.
[[nodiscard]] std::string signed_session_id(std::string_view key, std::string_view id);
// The id of a cookie value whose signature holds; nothing for anything else.
[[nodiscard]] std::optional<std::string> verified_session_id(std::string_view key,
                                                             std::string_view cookie_value);

} // namespace bilumo::framework::session
