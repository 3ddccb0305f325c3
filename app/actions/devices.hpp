#pragma once

#include "app/models/device.hpp"
#include "app/models/user.hpp"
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
// PIN attempts per user and device before the PIN is locked for the rest of the window.
inline constexpr std::int64_t kMaxPinAttempts = 5;
inline constexpr std::chrono::seconds kPinAttemptWindow{300};

// A newly paired device and the token its browser keeps; only the token's hash is stored.
struct PairedDevice {
    models::Device device;
    std::string token;
};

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

// Checks a PIN typed on the device: the user must be among the device's terminal staff, the
// user's attempts on this device must not be locked, and the PIN must match. A wrong PIN counts
// one attempt; a right one forgets them. Refusals on `pin`: INVALID_PIN (not terminal staff, or
// wrong PIN), PIN_LOCKED.
[[nodiscard]] Result<models::User> check_pin(bilumo::framework::database::Database& database,
                                             framework::auth::RateLimiter& rate_limiter,
                                             const models::Device& device, std::int64_t user_id,
                                             std::string_view pin, int password_cost);

} // namespace bilumo::app::actions
