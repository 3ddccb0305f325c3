#pragma once

#include "framework/http/context.hpp"

namespace bilumo::app::handlers::registrations {

// GET /register: the registration form.
[[nodiscard]] framework::http::Response create(framework::http::Context& context);
// POST /register: creates the business, its first outlet, its sources and its owner, then signs
// the owner in. Field errors: business_name/name NAME_REQUIRED, email INVALID_EMAIL/EMAIL_TAKEN,
// password PASSWORD_TOO_SHORT.
[[nodiscard]] framework::http::Response store(framework::http::Context& context);

} // namespace bilumo::app::handlers::registrations
