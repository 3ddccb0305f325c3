#pragma once

#include "framework/http/context.hpp"

namespace bilumo::app::handlers::settings {

// GET /settings: the business settings for those who manage them, else this browser's terminal
// settings, else 403.
[[nodiscard]] framework::http::Response index(framework::http::Context& context);

} // namespace bilumo::app::handlers::settings
