#pragma once

#include "app/models/enums.hpp"
#include "app/models/order.hpp"
#include "app/models/order_round.hpp"
#include "app/models/outlet.hpp"
#include "app/models/payment.hpp"
#include "framework/time/clock.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

// The rules every order operation applies: how statuses move, what an order's status and payment
// status follow from, and which changes and payments are allowed. Pure functions of the records.
namespace bilumo::app::support::lifecycle {

// The kitchen's order of work; a status's index here is its rank. `cancelled` is outside it.
inline constexpr std::array kStatusFlow{models::OrderStatus::new_, models::OrderStatus::preparing,
                                        models::OrderStatus::ready, models::OrderStatus::completed};

// The status's position in kStatusFlow (0 to 3); none for `cancelled`.
[[nodiscard]] std::optional<int> rank(models::OrderStatus status);

// A status move of a round: one rank forward or back within the flow, never out of `completed`,
// never into or out of `cancelled`.
[[nodiscard]] bool can_move_to(models::OrderStatus from, models::OrderStatus to);

// Where a new order and every new round start: `new` when the outlet has a kitchen, else `ready`.
[[nodiscard]] models::OrderStatus initial_status(const models::Outlet& outlet);

struct DerivedStatus {
    models::OrderStatus status = models::OrderStatus::new_;
    std::optional<time::TimePoint> completed_at; // `now` when completed, else none
};

// The order's status after a round was added or moved: that of its least advanced round (statuses
// outside the flow ignored; no rounds counts as `new`). Completing stamps `now`; anything else
// clears completed_at, so a new round reopens a completed order.
[[nodiscard]] DerivedStatus order_status_from_rounds(std::span<const models::OrderRound> rounds,
                                                     time::TimePoint now);

// Lines may be added while the order is not cancelled and nothing has been paid.
[[nodiscard]] bool can_add_items(const models::Order& order);

// Never once cancelled; a completed order only where there is no kitchen (there, completing is
// the cashier's own step and may need undoing); otherwise always.
[[nodiscard]] bool can_be_cancelled_at(const models::Order& order, const models::Outlet& outlet);

// Sum of the `succeeded` payments; only those count as money received.
[[nodiscard]] std::int64_t amount_received(std::span<const models::Payment> payments);

// What is still owed: the total less the money received, never below 0.
[[nodiscard]] std::int64_t outstanding(std::int64_t total,
                                       std::span<const models::Payment> payments);
// The same for an order loaded with its payments; one without loaded payments counts none.
[[nodiscard]] std::int64_t outstanding(const models::Order& order);

// The order's payment status as its payments make it: `paid` when the succeeded sum covers a
// positive total (or a zero total has a succeeded payment), `refunded` when nothing succeeded but
// something was refunded, else `unpaid`.
[[nodiscard]] models::PaymentStatus payment_status_from(std::int64_t total,
                                                        std::span<const models::Payment> payments);

// Why a proposed payment is not acceptable, as an error code, or an empty view when it is. The
// checks run in this order: INVALID_METHOD, AMOUNT_MISMATCH (a payment settles exactly the
// outstanding amount), then by method CARD_TYPE_REQUIRED, INSUFFICIENT_CASH,
// EWALLET_PROVIDER_REQUIRED, MARKETPLACE_ONLY. Details are compared exactly.
[[nodiscard]] std::string_view
payment_problem(std::string_view method, std::optional<std::string_view> method_detail,
                std::int64_t amount, std::optional<std::int64_t> amount_received,
                std::int64_t outstanding, bool source_is_marketplace);

} // namespace bilumo::app::support::lifecycle
