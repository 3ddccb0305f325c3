#pragma once

#include "framework/http/router.hpp"

namespace bilumo::app::routes {

// Placing orders, adding rounds and taking payments, on the workspace group.
void order_routes(framework::http::Group& workspace);

} // namespace bilumo::app::routes
