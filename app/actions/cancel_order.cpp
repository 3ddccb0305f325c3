/*
 * Cancels an order and keeps its payments, payment status and history in agreement. The loaded
 * order is first checked against the status the screen showed. One transaction then reads the
 * payments afresh, works out the payment status after a refund and writes it with the cancellation
 * in a conditional update. Only once that update has matched are the payments marked and the event
 * appended; the order is then read again for the hook, the announcement and the result.
 */
#include "app/actions/cancel_order.hpp"

#include "app/models/order_event_store.hpp"
#include "app/models/order_store.hpp"
#include "app/models/payment_store.hpp"
#include "app/support/errors/codes.hpp"
#include "app/support/lifecycle/audit.hpp"
#include "app/support/lifecycle/lifecycle.hpp"
#include "framework/database/transaction.hpp"

#include <span>
#include <utility>
#include <vector>

namespace bilumo::app::actions {

namespace errors = support::errors;
namespace lifecycle = support::lifecycle;
using models::OrderStatus;

Result<models::Order> cancel_order(bilumo::framework::database::Database& database,
                                   const events::Listeners& listeners, const models::Order& order,
                                   const models::Outlet& outlet, const Cancellation& cancellation,
                                   std::string_view actor, const BeforeCommit& before_commit) {
    // The first half is needed because a screen that already shows the order as cancelled would
    // pass the comparison. The expected status is compared as text, so an unknown word is refused
    // as changed.
    if (order.status == OrderStatus::cancelled ||
        models::to_string(order.status) != cancellation.expected_status) {
        return Failure::refused("reason", std::string(errors::kStatusChanged));
    }
    if (!lifecycle::can_be_cancelled_at(order, outlet))
        return Failure::refused("reason", std::string(errors::kOrderCompleted));

    auto transaction = database.begin();
    if (!transaction) return transaction.error();
    // The payments as they are now: one recorded since the screen loaded is refunded too, and the
    // payment status must say so.
    auto current = models::find_order(transaction->connection(), order.id);
    if (!current) return current.error();
    if (!*current) return Failure::not_found();
    if (auto loaded = models::load_payments(transaction->connection(), std::span(&**current, 1));
        !loaded)
        return loaded.error();
    // The refund is played through on a copy, because the payment status must be known before the
    // rows are marked.
    std::vector<models::Payment> refunded = *(*current)->payments;
    for (models::Payment& payment : refunded) {
        // Must pick the same payments as refund_succeeded_payments below, or the stored payment
        // status would not fit the stored payments.
        if (payment.status == models::PaymentRecordStatus::succeeded)
            payment.status = models::PaymentRecordStatus::refunded;
    }
    // One succeeded payment, turned to refunded above, gives `refunded`; an empty list gives
    // `unpaid`.
    const auto payment_status = lifecycle::payment_status_from((*current)->total, refunded);

    // Conditional on the status the checks above were made on, so a change since the order was
    // loaded makes this match nothing.
    auto cancelled = models::cancel_order_if(*transaction, order.id, order.status,
                                             cancellation.reason, payment_status);
    if (!cancelled) return cancelled.error();
    if (!*cancelled) return Failure::refused("reason", std::string(errors::kStatusChanged));
    if (auto marked = models::refund_succeeded_payments(*transaction, order.id); !marked)
        return marked.error();

    // `order` is the caller's unchanged copy, so the event records the status from before the
    // cancellation.
    models::OrderEvent event = lifecycle::cancelled_event(order.status, cancellation.reason,
                                                          std::string(actor), transaction->now());
    event.order_id = order.id;
    if (auto appended = models::insert_order_event(*transaction, event); !appended)
        return appended.error();
    // Read after the writes, so the hook and the caller get the order as stored and not a patched
    // copy.
    auto stored = models::find_order(transaction->connection(), order.id);
    if (!stored) return stored.error();
    if (!*stored) return Failure::not_found();
    if (auto added = run_before_commit(before_commit, *transaction, **stored); !added)
        return added.error();
    events::announce(*transaction, listeners,
                     events::OrderCancelled{(*stored)->outlet_id, (*stored)->id, (*stored)->number,
                                            cancellation.reason});
    if (auto committed = transaction->commit(); !committed) return committed.error();
    return std::move(**stored);
}

} // namespace bilumo::app::actions
