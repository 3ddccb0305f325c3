#pragma once

#include "app/actions/before_commit.hpp"
#include "app/events/announce.hpp"
#include "app/models/order.hpp"
#include "app/models/outlet.hpp"
#include "framework/database/database.hpp"
#include "framework/result.hpp"

#include <string>
#include <string_view>

namespace bilumo::app::actions {

// A cancellation as the orders screen sends it.
struct Cancellation {
    std::string reason;          // stored as sent
    std::string expected_status; // the order's status as the screen last showed it
};

// Cancels `order` (loaded with details) of `outlet`, only if its stored status is still
// `expected_status`: marks its succeeded payments refunded and its payment status `refunded`
// (any payment) or `unpaid` (none), appends the cancelled event by `actor` and announces
// OrderCancelled with the reason to `listeners` after the commit. The rounds keep their statuses.
// Returns the order as stored after, without relations. Refusals: `reason` STATUS_CHANGED (already
// cancelled, or the status is not `expected_status`, also when it changed in between), `reason`
// ORDER_COMPLETED (a completed order where the outlet has a kitchen). `before_commit` joins the
// transaction.
[[nodiscard]] Result<models::Order>
cancel_order(bilumo::framework::database::Database& database, const events::Listeners& listeners,
             const models::Order& order, const models::Outlet& outlet,
             const Cancellation& cancellation, std::string_view actor,
             const BeforeCommit& before_commit = {});

} // namespace bilumo::app::actions
