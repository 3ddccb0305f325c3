#pragma once

#include "framework/http/context.hpp"

namespace bilumo::app::handlers::business {

// GET /settings/business: the profile page; the screen reads the shared `business` prop.
[[nodiscard]] framework::http::Response show(framework::http::Context& context);
// PUT /settings/business: saves name, address, WhatsApp number and locale, then back. Field
// errors NAME_REQUIRED, INVALID_PHONE and the standard length, required and selection messages.
[[nodiscard]] framework::http::Response update(framework::http::Context& context);
// POST /settings/business/logo (multipart, file `logo`): replaces the logo. Field errors
// INVALID_PHOTO (missing or not an image) and PHOTO_TOO_LARGE.
[[nodiscard]] framework::http::Response store_logo(framework::http::Context& context);
// DELETE /settings/business/logo: removes the logo, also when there is none.
[[nodiscard]] framework::http::Response destroy_logo(framework::http::Context& context);

} // namespace bilumo::app::handlers::business
