#pragma once

#include "framework/http/context.hpp"

namespace bilumo::app::handlers::sessions {

// GET /login: the sign-in form, with the terminal's staff when this browser is a paired terminal.
[[nodiscard]] framework::http::Response create(framework::http::Context& context);
// POST /login: signs in by e-mail and password. Field errors on `email`: INVALID_EMAIL,
// INVALID_CREDENTIALS (never telling whether the address exists), TOO_MANY_ATTEMPTS.
[[nodiscard]] framework::http::Response store(framework::http::Context& context);
// DELETE /logout: signs out and sends the browser to the sign-in page with its history cleared.
[[nodiscard]] framework::http::Response destroy(framework::http::Context& context);

} // namespace bilumo::app::handlers::sessions
