#pragma once

#include "framework/http/context.hpp"

namespace bilumo::app::handlers::pinlogin {

// POST /pin-login: signs whoever is signed in out, then signs a terminal's staff member in with
// their PIN and binds the session to the device. Field errors: `user_id` INVALID_PIN; `pin`
// INVALID_PIN_FORMAT, DEVICE_NOT_PAIRED, INVALID_PIN, PIN_LOCKED.
[[nodiscard]] framework::http::Response store(framework::http::Context& context);

} // namespace bilumo::app::handlers::pinlogin
