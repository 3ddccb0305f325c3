#pragma once

#include "app/actions/order_lines.hpp"
#include "app/actions/payments.hpp"
#include "app/models/order.hpp"
#include "framework/http/context.hpp"
#include "framework/result.hpp"
#include "framework/validation/rule_set.hpp"
#include "framework/validation/validated.hpp"

#include <cstdint>
#include <optional>
#include <vector>

// What the order routes share: the rules and binding of order lines and payments, and the order
// the route names.
namespace bilumo::app::handlers::orders {

// The rules of one line (item_id, quantity, note, the option ids), for `each("items", …)`.
[[nodiscard]] framework::validation::RuleSet line_rules();
[[nodiscard]] std::vector<actions::LineInput>
bind_lines(const framework::validation::Validated& lines_owner);

// The rules of a payment body (method, reference), for a later payment or a new order's
// `payment` member.
[[nodiscard]] framework::validation::RuleSet payment_rules();
[[nodiscard]] actions::PaymentInput bind_payment(const framework::validation::Validated& payment);

// The active outlet's order named by the route's {order}, with details; not found for an unknown
// id or another outlet's order.
[[nodiscard]] Result<models::Order> route_order(framework::http::Context& context);

// The name the signed-in staff member acts under in the audit trail.
[[nodiscard]] std::string actor_name(const framework::http::Context& context);

} // namespace bilumo::app::handlers::orders
