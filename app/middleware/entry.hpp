#pragma once

#include "framework/http/context.hpp"

namespace bilumo::app::middleware {

// Where the start pages lead in a desktop installation: signed in → /home; a business exists →
// /login; otherwise the start pages go to /register, and /register itself is served. Requests
// for other paths pass untouched.
[[nodiscard]] framework::http::Response entry(framework::http::Context& context,
                                              const framework::http::Next& next);

} // namespace bilumo::app::middleware
