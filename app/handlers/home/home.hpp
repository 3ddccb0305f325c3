#pragma once

#include "framework/http/context.hpp"

namespace bilumo::app::handlers::home {

// GET /home: the first screen the user's permissions open, or the plain Home page.
[[nodiscard]] framework::http::Response index(framework::http::Context& context);

} // namespace bilumo::app::handlers::home
