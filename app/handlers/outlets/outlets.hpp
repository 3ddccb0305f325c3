#pragma once

#include "framework/http/context.hpp"

namespace bilumo::app::handlers::outlets {

// GET /settings/outlets: every outlet of the business, inactive ones after the active.
[[nodiscard]] framework::http::Response index(framework::http::Context& context);
// POST /settings/outlets: adds an outlet. Field errors NAME_REQUIRED, INVALID_PHONE,
// TAX_NAME_REQUIRED, INVALID_RATE, INVALID_FIRST_ORDER_NUMBER and the standard length messages.
[[nodiscard]] framework::http::Response store(framework::http::Context& context);
// PUT /settings/outlets/{outlet}: rewrites an outlet's settings, active or not; errors as store.
[[nodiscard]] framework::http::Response update(framework::http::Context& context);

} // namespace bilumo::app::handlers::outlets
