#pragma once

#include "framework/http/router.hpp"

namespace bilumo::app::routes {

// PIN sign-in on a shared terminal and the invitation page, open to anyone.
void staff_public_routes(framework::http::Group& public_routes);

// The staff page and its operations, and pairing this browser as a shared terminal.
void staff_routes(framework::http::Group& workspace);

} // namespace bilumo::app::routes
