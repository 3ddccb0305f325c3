#pragma once

#include "framework/http/context.hpp"

namespace bilumo::app::handlers::kitchen {

// GET /kitchen: the active outlet's orders still in the kitchen (new, preparing, ready), oldest
// first, with rounds and lines (live); no props at all when the outlet works without a kitchen.
// 403 without kitchen.view.
[[nodiscard]] framework::http::Response index(framework::http::Context& context);

} // namespace bilumo::app::handlers::kitchen
