#pragma once

#include "framework/http/router.hpp"

namespace bilumo::app::routes {

// The business profile, its logo and the outlets, on the workspace group.
void settings_routes(framework::http::Group& workspace);

} // namespace bilumo::app::routes
