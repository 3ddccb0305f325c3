#pragma once

#include "framework/http/context.hpp"

namespace bilumo::app::handlers::invitations {

// GET /invite/{user}: the invitation page; `invitation` is null unless the signed link is still
// valid. Never indexed by search engines.
[[nodiscard]] framework::http::Response show(framework::http::Context& context);
// POST /invite/{user}: accepts the invitation (e-mail and password) and signs the member in.
// Field errors: password INVITE_INVALID, PASSWORD_TOO_SHORT or the standard maximum bytes; email
// INVALID_EMAIL, EMAIL_TAKEN.
[[nodiscard]] framework::http::Response store(framework::http::Context& context);

} // namespace bilumo::app::handlers::invitations
