#pragma once

#include "framework/http/router.hpp"

namespace bilumo::app::routes {

// The pages that read orders, on the workspace group: the register, the order list and detail,
// the kitchen and the reports.
void order_page_routes(framework::http::Group& workspace);
// The public receipt page, on the public group of the web stack.
void receipt_routes(framework::http::Group& web);

} // namespace bilumo::app::routes
