#pragma once

#include "app/models/device.hpp"
#include "app/models/user.hpp"
#include "framework/auth/hashing_gate.hpp"
#include "framework/auth/rate_limiter.hpp"
#include "framework/database/database.hpp"
#include "framework/result.hpp"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace bilumo::app::actions {

// Length of a device token: 48 letters and digits.
inline constexpr std::size_t kDeviceTokenLength = 48;
// PIN attempts per user and device before the PIN is locked for the rest of the window. The same
// limit holds for a user across all devices, so pairing fresh devices buys no further guesses.
inline constexpr std::int64_t kMaxPinAttempts = 5;
inline constexpr std::chrono::seconds kPinAttemptWindow{300};
// Pairings per signed-in user and per client address in one window: enough to set up a shop's
// tablets, too few to mint devices for guessing.
inline constexpr std::int64_t kMaxPairings = 10;
inline constexpr std::chrono::seconds kPairingWindow{3600};

// A newly paired device and the token its browser keeps; only the token's hash is stored.
struct PairedDevice {
    models::Device device;
    std::string token;
};

// Counts one pairing for the signed-in user and for the client address; false when either has
// used up kMaxPairings in its window (nothing is counted then).
[[nodiscard]] Result<bool> count_pairing(framework::auth::RateLimiter& rate_limiter,
                                         std::int64_t user_id, std::string_view client_address);

// Pairs a browser as a device of the business's outlet named `name`. When the browser already
// holds the token of a device of the same business (`old_token`), that device is deleted in the
// same transaction, so a re-paired browser has exactly one device. The outlet must already have
// been checked against the user's accessible outlets.
[[nodiscard]] Result<PairedDevice> pair_device(bilumo::framework::database::Database& database,
                                               std::int64_t business_id, std::int64_t outlet_id,
                                               std::string_view name,
                                               std::optional<std::string_view> old_token);

// Deletes the device the browser's token names, when it belongs to the business; true when one
// was deleted.
[[nodiscard]] Result<bool> unpair_device(bilumo::framework::database::Database& database,
                                         std::int64_t business_id, std::string_view token);

// The rate-limiter key of PIN attempts for one user on one device.
[[nodiscard]] std::string pin_attempts_key(std::int64_t device_id, std::int64_t user_id);
// The rate-limiter key of one user's PIN attempts on every device together.
[[nodiscard]] std::string user_pin_attempts_key(std::int64_t user_id);

// True while the user's PIN is locked on every device (their attempts across devices are used up).
[[nodiscard]] Result<bool> pin_locked(framework::auth::RateLimiter& rate_limiter,
                                      std::int64_t user_id);

// Lifts a PIN lock early, on every device: the owner vouches for the person. Returns the member;
// NOT_FOUND for someone outside the business.
[[nodiscard]] Result<models::User> unlock_pin(bilumo::framework::database::Database& database,
                                              framework::auth::RateLimiter& rate_limiter,
                                              std::int64_t business_id, std::int64_t user_id);

// Checks a PIN typed on the device: the user must be among the device's terminal staff, the
// user's attempts on this device and across devices must not be used up, and the PIN must match.
// The attempt is counted before the PIN is checked; a right PIN forgets the counts. Refusals on
// `pin`: INVALID_PIN (not terminal staff, or wrong PIN), PIN_LOCKED. The PIN is hashed inside
// `hashing`; when that turns the attempt away, its counts are given back and it is refused with
// PIN_LOCKED.
[[nodiscard]] Result<models::User> check_pin(bilumo::framework::database::Database& database,
                                             framework::auth::RateLimiter& rate_limiter,
                                             framework::auth::HashingGate& hashing,
                                             const models::Device& device, std::int64_t user_id,
                                             std::string_view pin, int password_cost);

} // namespace bilumo::app::actions
