#pragma once

#include "app/models/order.hpp"
#include "framework/database/connection.hpp"
#include "framework/database/statement.hpp"
#include "framework/database/transaction.hpp"
#include "framework/result.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace bilumo::app::models {

// The columns order_from_row reads, in its order, qualified with "orders.".
[[nodiscard]] const std::string& order_columns();
[[nodiscard]] Result<Order> order_from_row(const bilumo::framework::database::Statement& row,
                                           int first_column = 0);

[[nodiscard]] Result<std::optional<Order>>
find_order(bilumo::framework::database::Connection& connection, std::int64_t id);

// The order loaded with details; none when no row has the id.
[[nodiscard]] Result<std::optional<Order>>
find_order_with_details(bilumo::framework::database::Connection& connection, std::int64_t id);

// The outlet's order loaded with details; none when the outlet has no order with that id (an order
// of another outlet is not found, whatever business it belongs to).
[[nodiscard]] Result<std::optional<Order>>
find_outlet_order_with_details(bilumo::framework::database::Connection& connection,
                               std::int64_t outlet_id, std::int64_t id);

// Each loads one child relation of every order in one query: rounds by number, items by round
// then id, payments by id, events by id.
[[nodiscard]] Result<void> load_rounds(bilumo::framework::database::Connection& connection,
                                       std::span<Order> orders);
[[nodiscard]] Result<void> load_items(bilumo::framework::database::Connection& connection,
                                      std::span<Order> orders);
[[nodiscard]] Result<void> load_payments(bilumo::framework::database::Connection& connection,
                                         std::span<Order> orders);
[[nodiscard]] Result<void> load_events(bilumo::framework::database::Connection& connection,
                                       std::span<Order> orders);

// Loads the details of every order: all four relations above, one query each.
[[nodiscard]] Result<void> load_details(bilumo::framework::database::Connection& connection,
                                        std::span<Order> orders);

// Inserts with created_at/updated_at at the transaction's time; discount_value is written as the
// exact decimal with two places (a value that is not a decimal fails). A number already used for
// the outlet and business date, or a reused receipt token, fails with
// bilumo::framework::database::kUniqueViolation. Returns the stored row, without relations.
[[nodiscard]] Result<Order> insert_order(bilumo::framework::database::Transaction& transaction,
                                         const Order& order);

// Marks the order paid (or whatever `status` the payments derive) at the transaction's time, only
// while it is still unpaid, not cancelled, and its total is still `total` in the database: false
// when another payment, a cancellation or a new round got there first.
[[nodiscard]] Result<bool> mark_order_paid(bilumo::framework::database::Transaction& transaction,
                                           std::int64_t order_id, PaymentStatus status,
                                           std::int64_t total);

// Writes the figures and status a new round changes (subtotal, discount_amount,
// service_charge_amount, tax_amount, total, status, completed_at) with updated_at at the
// transaction's time, only while the order is still unpaid and not cancelled in the database.
// Returns the stored row, without relations; none when the order is gone or no longer open.
[[nodiscard]] Result<std::optional<Order>>
update_open_order_figures(bilumo::framework::database::Transaction& transaction,
                          const Order& order);

// Writes the status that moving a round gives the order, and its completed_at, with updated_at at
// the transaction's time. Returns the stored row, without relations; none when missing.
[[nodiscard]] Result<std::optional<Order>>
update_order_status(bilumo::framework::database::Transaction& transaction, std::int64_t order_id,
                    OrderStatus status, std::optional<time::TimePoint> completed_at);

// Cancels the order at the transaction's time (status, cancel_reason, cancelled_at, and the
// payment status its refunded payments give it), only while its stored status is still
// `expected`: false when it is not (another terminal changed it first) or the order is missing.
[[nodiscard]] Result<bool> cancel_order_if(bilumo::framework::database::Transaction& transaction,
                                           std::int64_t order_id, OrderStatus expected,
                                           const std::string& reason, PaymentStatus payment_status);

// Writes those customer and delivery columns (customer_name, customer_whatsapp, delivery_ref,
// driver_name, driver_plate) whose value in `changed` differs from `current`, with updated_at at
// the transaction's time; writes nothing when none differs. Returns the order as stored after,
// without relations; none when missing.
[[nodiscard]] Result<std::optional<Order>>
update_order_contact(bilumo::framework::database::Transaction& transaction, const Order& current,
                     const Order& changed);

} // namespace bilumo::app::models
