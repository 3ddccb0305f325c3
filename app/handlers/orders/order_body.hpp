#pragma once

#include "app/actions/order_lines.hpp"
#include "app/actions/payments.hpp"
#include "app/actions/place_order.hpp"
#include "framework/validation/rule_set.hpp"
#include "framework/validation/validated.hpp"

#include <vector>

// The order bodies' rules and binding: pure (no storage, no request), so the handlers and the
// body fuzzer run the very same code.
namespace bilumo::app::handlers::orders {

// The rules of one line (item_id, quantity, note, the option ids), for `each("items", …)`.
[[nodiscard]] framework::validation::RuleSet line_rules();
[[nodiscard]] std::vector<actions::LineInput>
bind_lines(const framework::validation::Validated& lines_owner);

// The rules of a payment body (method, reference), for a later payment or a new order's
// `payment` member.
[[nodiscard]] framework::validation::RuleSet payment_rules();
[[nodiscard]] actions::PaymentInput bind_payment(const framework::validation::Validated& payment);

// The body of POST /orders: its rules, and what a valid body places.
[[nodiscard]] framework::validation::RuleSet order_rules();
[[nodiscard]] actions::OrderInput bind_order(const framework::validation::Validated& valid);

} // namespace bilumo::app::handlers::orders
