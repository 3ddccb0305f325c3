#pragma once

#include "app/handlers/orders/order_body.hpp"
#include "app/models/order.hpp"
#include "framework/http/context.hpp"
#include "framework/result.hpp"

#include <cstdint>
#include <string>

// What the order routes share: the bodies' rules and binding (order_body.hpp), and the order the
// route names.
namespace bilumo::app::handlers::orders {

// The active outlet's order named by the route's {order}, with details; not found for an unknown
// id or another outlet's order.
[[nodiscard]] Result<models::Order> route_order(framework::http::Context& context);

// The name the signed-in staff member acts under in the audit trail.
[[nodiscard]] std::string actor_name(const framework::http::Context& context);

} // namespace bilumo::app::handlers::orders
