#pragma once

#include "app/actions/before_commit.hpp"
#include "app/events/announce.hpp"
#include "app/models/order.hpp"
#include "framework/database/database.hpp"
#include "framework/result.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace bilumo::app::actions {

// A status move as the kitchen or orders screen sends it.
struct RoundMove {
    std::string to;
    std::string expected_status;       // the round's status as the screen last showed it
    std::optional<std::int64_t> round; // none: the earliest round that is not completed
};

// Moves one round of `order` (loaded with details) one step, only if its stored status is still
// `expected_status`, then sets the order's status and completed_at from all its rounds, appends the
// status_changed event by `actor` and announces OrderUpdated to `listeners` after the commit.
// Returns the order as stored after, without relations. Refusals: `order` ORDER_CANCELLED; `status`
// INVALID_TRANSITION (no such round, an unknown status, or a move that skips or leaves
// `completed`), `status` STATUS_CHANGED (the round was moved elsewhere in between).
// `before_commit` runs in the same transaction with the order as returned.
[[nodiscard]] Result<models::Order> move_round(bilumo::framework::database::Database& database,
                                               const events::Listeners& listeners,
                                               const models::Order& order, const RoundMove& move,
                                               std::string_view actor,
                                               const BeforeCommit& before_commit = {});

} // namespace bilumo::app::actions
