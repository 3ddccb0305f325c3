/*
 * Takes a status move from a screen through to the commit. The checks that need only the passed
 * order run first, without a transaction. The round's update, the fresh read of the order, its
 * derived status, the audit event and the caller's hook then share one transaction, and every
 * failure returns before the commit, so a moved round is not kept without its matching order
 * status and event.
 */
#include "app/actions/order_status.hpp"

#include "app/models/order_event_store.hpp"
#include "app/models/order_round_store.hpp"
#include "app/models/order_store.hpp"
#include "app/support/errors/codes.hpp"
#include "app/support/lifecycle/audit.hpp"
#include "app/support/lifecycle/lifecycle.hpp"
#include "framework/database/transaction.hpp"

#include <span>
#include <utility>

namespace bilumo::app::actions {

namespace errors = support::errors;
namespace lifecycle = support::lifecycle;
using models::OrderStatus;

namespace {

// The round a move names, or the earliest unfinished one when it names none.
const models::OrderRound* chosen_round(const models::Order& order, const RoundMove& move) {
    // An order loaded without rounds ends up as INVALID_TRANSITION in move_round.
    if (!order.rounds) return nullptr;
    for (const models::OrderRound& round : *order.rounds) {
        // Takes the first match in list order: with round 1 completed and 2 and 3 open, no number
        // given means round 2. A named round is returned even when completed; can_move_to judges
        // it afterwards.
        if (move.round ? round.number == *move.round : round.status != OrderStatus::completed)
            return &round;
    }
    return nullptr;
}

Failure refused(std::string_view field, std::string_view code) {
    return Failure::refused(std::string(field), std::string(code));
}

} // namespace

Result<models::Order> move_round(bilumo::framework::database::Database& database,
                                 const events::Listeners& listeners, const models::Order& order,
                                 const RoundMove& move, std::string_view actor,
                                 const BeforeCommit& before_commit) {
    if (order.status == OrderStatus::cancelled) return refused("order", errors::kOrderCancelled);
    const models::OrderRound* round = chosen_round(order, move);
    if (round == nullptr) return refused("status", errors::kInvalidTransition);
    // Judged from what the screen saw: the conditional update below catches a stale view.
    const auto from = models::parse_order_status(move.expected_status);
    const auto to = models::parse_order_status(move.to);
    if (!from || !to || !lifecycle::can_move_to(*from, *to))
        return refused("status", errors::kInvalidTransition);

    auto transaction = database.begin();
    if (!transaction) return transaction.error();
    auto moved = models::move_order_round(*transaction, round->id, *from, *to);
    if (!moved) return moved.error();
    // False means the stored status is no longer the expected one, so of two screens sending the
    // same move only one succeeds.
    if (!*moved) return refused("status", errors::kStatusChanged);

    // The other rounds as they are now, not as read before the transaction: another terminal may
    // have moved one of them, or cancelled the order, in between.
    auto current = models::find_order(transaction->connection(), order.id);
    if (!current) return current.error();
    if (!*current) return Failure::not_found();
    if ((*current)->status == OrderStatus::cancelled)
        return refused("order", errors::kOrderCancelled);
    // Fills the rounds of this single order in place, as a span of one; the derivation below
    // dereferences them. They are read after the update, so they include the move just made.
    if (auto loaded = models::load_rounds(transaction->connection(), std::span(&**current, 1));
        !loaded)
        return loaded.error();
    const auto derived =
        lifecycle::order_status_from_rounds(*(*current)->rounds, transaction->now());
    auto updated =
        models::update_order_status(*transaction, order.id, derived.status, derived.completed_at);
    if (!updated) return updated.error();
    if (!*updated) return Failure::not_found();

    models::OrderEvent event = lifecycle::status_changed_event(
        round->number, *from, *to, std::string(actor), transaction->now());
    event.order_id = order.id;
    if (auto appended = models::insert_order_event(*transaction, event); !appended)
        return appended.error();
    if (auto added = run_before_commit(before_commit, *transaction, **updated); !added)
        return added.error();
    // Has to be called before the commit, because the announcement is tied to the open transaction
    // and goes out once that commits.
    events::announce(
        *transaction, listeners,
        events::OrderUpdated{(*updated)->outlet_id, (*updated)->id, (*updated)->number});
    if (auto committed = transaction->commit(); !committed) return committed.error();
    return std::move(**updated);
}

} // namespace bilumo::app::actions
