#pragma once

#include "framework/result.hpp"

#include <cstddef>
#include <string>
#include <string_view>

namespace bilumo::framework::auth {

// bcrypt's work factor in production. Tests pass 4 to stay fast; never lower this.
inline constexpr int kDefaultPasswordCost = 12;
// bcrypt reads no further than this; a longer password is refused rather than silently cut.
inline constexpr std::size_t kMaxPasswordBytes = 72;
// Refusal code of hash_password for a password over kMaxPasswordBytes.
inline constexpr std::string_view kPasswordTooLong = "max_bytes";

// A bcrypt hash in the modular form with the prefix "$2y$" and the given cost (4 to 31):
// "$2y$12$" followed by 53 characters. Refused (field "password", kPasswordTooLong) for a password
// over 72 bytes; internal for a NUL byte in the password (it would end the text bcrypt reads) or a
// cost out of range.
[[nodiscard]] Result<std::string> hash_password(std::string_view password,
                                                int cost = kDefaultPasswordCost);

// True when `hash` is a bcrypt hash ("$2y$", "$2b$" or "$2a$") of `password`; the comparison
// takes the same time wherever the texts differ. False for anything that is not such a hash, and
// for a password that hash_password would refuse.
[[nodiscard]] bool verify_password(std::string_view password, std::string_view hash);

// verify_password, except that a stored value that is empty or no bcrypt hash (an account without
// a password) still costs one bcrypt computation of `cost` before answering false, so the time of
// a failed sign-in does not tell which accounts have a password.
[[nodiscard]] bool verify_password_or_spend(std::string_view password, std::string_view stored,
                                            int cost = kDefaultPasswordCost);

// "$2y$", "$2b$" or "$2a$", a two-digit cost, "$", then 53 characters of bcrypt's alphabet.
[[nodiscard]] bool is_bcrypt_hash(std::string_view text);

} // namespace bilumo::framework::auth
