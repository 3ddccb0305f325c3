#pragma once

#include "app/models/enums.hpp"
#include "app/models/order_event.hpp"
#include "framework/time/clock.hpp"

#include <cstdint>
#include <string>

// The audit entry each lifecycle change appends, so every operation records the same columns.
// The caller sets order_id; `actor` is the signed-in staff member's name, `now` the transaction's.
namespace bilumo::app::support::lifecycle {

// Placing an order: round 1, from nothing to the order's initial status.
[[nodiscard]] models::OrderEvent created_event(models::OrderStatus initial, std::string actor,
                                               time::TimePoint now);

// Adding a round: the new round's number, no statuses.
[[nodiscard]] models::OrderEvent items_added_event(std::int32_t round, std::string actor,
                                                   time::TimePoint now);

// Moving a round: its number and its statuses before and after.
[[nodiscard]] models::OrderEvent status_changed_event(std::int32_t round, models::OrderStatus from,
                                                      models::OrderStatus to, std::string actor,
                                                      time::TimePoint now);

// Recording a payment: nothing but who and when.
[[nodiscard]] models::OrderEvent payment_recorded_event(std::string actor, time::TimePoint now);

// Cancelling: the order's status before, `cancelled`, and the reason given.
[[nodiscard]] models::OrderEvent cancelled_event(models::OrderStatus from, std::string reason,
                                                 std::string actor, time::TimePoint now);

} // namespace bilumo::app::support::lifecycle
