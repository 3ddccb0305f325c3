/*
 * Records a payment entered by hand and marks the order paid. record_payment works inside a
 * caller's transaction and keeps the passed order in step with the rows it writes, so it can be
 * combined with other writes. pay_order wraps it for an existing order, adding the caller's hook,
 * the announcement and the commit. Checks on the order as read come first, and the conditional
 * update in mark_order_paid then catches an order that has changed since.
 */
#include "app/actions/payments.hpp"

#include "app/models/order_event_store.hpp"
#include "app/models/order_store.hpp"
#include "app/models/payment_store.hpp"
#include "app/support/errors/codes.hpp"
#include "app/support/lifecycle/audit.hpp"
#include "app/support/lifecycle/lifecycle.hpp"
#include "framework/text/text.hpp"

namespace bilumo::app::actions {
namespace {

namespace errors = support::errors;
namespace lifecycle = support::lifecycle;
using models::PaymentMethod;

Failure refused(std::string_view code) {
    return Failure::refused(std::string(kPaymentField), std::string(code));
}

// Callers trim first, so a text of spaces only is stored as none instead of as an empty string.
std::optional<std::string> non_empty(std::string text) {
    if (text.empty()) return std::nullopt;
    return text;
}

// The payment row as recorded by hand: the detail only where the method has one, the cash handed
// over and the change only for cash.
models::Payment payment_row(const models::Order& order, PaymentMethod method,
                            const PaymentInput& input, const std::string& actor,
                            time::TimePoint now) {
    models::Payment payment;
    payment.order_id = order.id;
    payment.method = method;
    switch (method) {
    case PaymentMethod::card:
    case PaymentMethod::ewallet:
        payment.method_detail = non_empty(framework::text::trim(input.method_detail));
        break;
    case PaymentMethod::marketplace:
        payment.method_detail = non_empty(framework::text::trim(input.method_detail));
        // With nothing typed, the order's source code stands in as the detail; it is itself
        // optional, so the detail can still be none.
        if (!payment.method_detail) payment.method_detail = order.source_code;
        break;
    default:
        break;
    }
    payment.amount = input.amount;
    if (method == PaymentMethod::cash) {
        // Without a handed-over sum the cash counts as exact: 45000 due gives 45000 received and 0
        // change, while 50000 received gives 5000 change.
        const std::int64_t received = input.amount_received.value_or(input.amount);
        payment.amount_received = received;
        payment.change_amount = received - input.amount;
    }
    payment.reference = non_empty(framework::text::trim(input.reference));
    payment.status = models::PaymentRecordStatus::succeeded;
    payment.recorded_by_name = actor;
    payment.paid_at = now;
    return payment;
}

// Why the bill could not be marked paid although it looked payable when the request read it:
// another terminal paid it, cancelled it, or added a round that changed what is owed.
Failure changed_meanwhile(bilumo::framework::database::Transaction& transaction,
                          std::int64_t order_id) {
    auto current = models::find_order(transaction.connection(), order_id);
    if (!current) return current.error();
    // The order of the checks decides the answer: an order that is gone or no longer unpaid
    // reports ALREADY_PAID even if it is also cancelled. With both ruled out, a changed total is
    // what remains.
    if (!*current || (*current)->payment_status != models::PaymentStatus::unpaid) {
        return refused(errors::kAlreadyPaid);
    }
    if ((*current)->status == models::OrderStatus::cancelled) {
        return refused(errors::kOrderCancelled);
    }
    return refused(errors::kAmountMismatch);
}

} // namespace

// Changes the caller's order as it goes: payment, status, times and event are added to it. On an
// error the caller must not commit, since the payment row may already be inserted.
Result<models::Payment> record_payment(bilumo::framework::database::Transaction& transaction,
                                       models::Order& order, const PaymentInput& input,
                                       const std::string& actor) {
    if (order.status == models::OrderStatus::cancelled) return refused(errors::kOrderCancelled);
    if (order.payment_status == models::PaymentStatus::paid) return refused(errors::kAlreadyPaid);
    // An absent list becomes an empty one, so the dereferences below are valid.
    if (!order.payments) order.payments.emplace();
    const std::int64_t outstanding = lifecycle::outstanding(order.total, *order.payments);
    std::optional<std::string_view> detail;
    // An empty detail is passed on as none. The view points into input, which outlives the call.
    if (!input.method_detail.empty()) detail = input.method_detail;
    if (auto problem =
            lifecycle::payment_problem(input.method, detail, input.amount, input.amount_received,
                                       outstanding, order.source_is_marketplace);
        !problem.empty()) {
        return refused(problem);
    }
    auto method = models::parse_payment_method(input.method);
    // payment_problem judges the method as text and returns only a code, so the parsed value still
    // needs its own check before it is dereferenced.
    if (!method) return refused(errors::kInvalidMethod);

    auto payment = models::insert_payment(
        transaction, payment_row(order, *method, input, actor, transaction.now()));
    if (!payment) return payment.error();
    // Comes before the status is derived, because payment_status_from has to see the new payment
    // in the list.
    order.payments->push_back(*payment);
    const models::PaymentStatus status =
        lifecycle::payment_status_from(order.total, *order.payments);
    // Passes the total this request worked with, so a round added in between makes the update miss
    // instead of closing a larger bill.
    auto marked = models::mark_order_paid(transaction, order.id, status, order.total);
    if (!marked) return marked.error();
    if (!*marked) {
        // Takes the payment back out of the order in memory; the inserted row disappears only
        // because the caller does not commit.
        order.payments->pop_back();
        return changed_meanwhile(transaction, order.id);
    }
    // Set only after the stored row is marked, so the order in memory does not claim a payment
    // status that the update refused.
    order.payment_status = status;
    order.paid_at = transaction.now();
    order.updated_at = transaction.now();

    models::OrderEvent event = lifecycle::payment_recorded_event(actor, transaction.now());
    event.order_id = order.id;
    auto recorded = models::insert_order_event(transaction, event);
    if (!recorded) return recorded.error();
    if (!order.events) order.events.emplace();
    order.events->push_back(*recorded);
    return payment;
}

// Takes the order by value: record_payment changes this copy, and the caller's own object stays as
// it was if any step fails.
Result<models::Order> pay_order(bilumo::framework::database::Database& database,
                                const events::Listeners& listeners, models::Order order,
                                const PaymentInput& input, const std::string& actor,
                                const BeforeCommit& before_commit) {
    auto transaction = database.begin();
    if (!transaction) return transaction.error();
    auto payment = record_payment(*transaction, order, input, actor);
    if (!payment) return payment.error();
    // Runs after the payment is recorded, so the hook sees the order with its new status, payment
    // and event, and its failure prevents the commit.
    if (auto added = run_before_commit(before_commit, *transaction, order); !added)
        return added.error();
    events::announce(*transaction, listeners,
                     events::OrderUpdated{order.outlet_id, order.id, order.number});
    if (auto committed = transaction->commit(); !committed) return committed.error();
    return order;
}

} // namespace bilumo::app::actions
