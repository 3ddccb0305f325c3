#pragma once

#include "framework/http/router.hpp"

namespace bilumo::app::routes {

// Moving a round's status, cancelling, and correcting customer and delivery details, on the
// workspace group.
void order_change_routes(framework::http::Group& workspace);

} // namespace bilumo::app::routes
