#pragma once

#include "framework/http/context.hpp"

namespace bilumo::app::handlers::orderlist {

// GET /orders: one business day of the active outlet's orders with their lines (live); the day is
// the query's `date` (YYYY-MM-DD, refused back with a field error when it is not a calendar date)
// or the outlet's today. 403 without orders.view.
[[nodiscard]] framework::http::Response index(framework::http::Context& context);
// GET /orders/{order}: the same list beside one order of the active outlet with details (live);
// without `date` the list shows the order's own business date. 404 for an order of another outlet.
[[nodiscard]] framework::http::Response show(framework::http::Context& context);

} // namespace bilumo::app::handlers::orderlist
