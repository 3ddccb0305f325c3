/*
 * Changes the customer or delivery details of a placed order. Both public functions hand
 * save_details a check that may refuse the order and an edit to apply to it. save_details runs the
 * check on the caller's copy and again on the row read inside the transaction, then writes, runs
 * the caller's before-commit step, announces and commits. A failure at any of these steps returns
 * before the commit.
 */
#include "app/actions/order_details.hpp"

#include "app/models/order_store.hpp"
#include "app/support/delivery/plate.hpp"
#include "app/support/delivery/text.hpp"
#include "app/support/errors/codes.hpp"
#include "app/support/phone/phone.hpp"
#include "framework/database/transaction.hpp"
#include "framework/text/text.hpp"

#include <functional>
#include <utility>

namespace bilumo::app::actions {

namespace errors = support::errors;
using models::Order;

namespace {

// Lets a cleared input field remove the stored value instead of saving an empty string.
std::optional<std::string> none_if_empty(std::string text) {
    if (text.empty()) return std::nullopt;
    return text;
}

// What an order refuses before any change; empty when the change may go ahead.
using Check = std::function<std::optional<Failure>(const Order&)>;

// Checks the order as stored (a cancel may have landed since the screen loaded it), writes the
// columns `apply` changes and announces the order, in one transaction.
Result<Order> save_details(bilumo::framework::database::Database& database,
                           const events::Listeners& listeners, const Order& order,
                           const Check& check, const std::function<void(Order&)>& apply,
                           const BeforeCommit& before_commit) {
    // Refuses early on the caller's copy, without opening a transaction.
    if (auto refusal = check(order)) return *refusal;
    auto transaction = database.begin();
    if (!transaction) return transaction.error();
    auto current = models::find_order(transaction->connection(), order.id);
    if (!current) return current.error();
    if (!*current) return Failure::not_found();
    // The caller's copy may be out of date, so this second check on the row just read is the one
    // that decides.
    if (auto refusal = check(**current)) return *refusal;

    // Edits a copy because the update takes both the row as read and the changed one.
    Order changed = **current;
    apply(changed);
    auto stored = models::update_order_contact(*transaction, **current, changed);
    if (!stored) return stored.error();
    if (!*stored) return Failure::not_found();
    // Runs after the write, so the step receives the order as stored, and its error keeps the
    // change from being committed.
    if (auto added = run_before_commit(before_commit, *transaction, **stored); !added)
        return added.error();
    // Carries only outlet, id and number, not the changed details.
    events::announce(*transaction, listeners,
                     events::OrderUpdated{(*stored)->outlet_id, (*stored)->id, (*stored)->number});
    if (auto committed = transaction->commit(); !committed) return committed.error();
    return std::move(**stored);
}

} // namespace

// Name and WhatsApp number are both overwritten, so a caller changing one must send the other
// along or it is lost.
Result<Order> change_customer(bilumo::framework::database::Database& database,
                              const events::Listeners& listeners, const Order& order,
                              const CustomerChange& change, const BeforeCommit& before_commit) {
    return save_details(
        database, listeners, order,
        [](const Order& stored) -> std::optional<Failure> {
            if (stored.status == models::OrderStatus::cancelled)
                return Failure::refused("name", std::string(errors::kOrderCancelled));
            return std::nullopt;
        },
        [&change](Order& changed) {
            // Trimming comes first, so a name of only spaces is stored as none.
            changed.customer_name = none_if_empty(framework::text::trim(change.name));
            changed.customer_whatsapp = support::phone::normalize_optional(change.whatsapp);
        },
        before_commit);
}

// Reference, driver name and plate are replaced together; one sent empty is cleared.
Result<Order> change_delivery(bilumo::framework::database::Database& database,
                              const events::Listeners& listeners, const Order& order,
                              const DeliveryChange& change, const BeforeCommit& before_commit) {
    return save_details(
        database, listeners, order,
        [](const Order& stored) -> std::optional<Failure> {
            // Tested before the type, so a cancelled takeaway order is refused as cancelled, not
            // as a non-delivery.
            if (stored.status == models::OrderStatus::cancelled)
                return Failure::refused("delivery", std::string(errors::kOrderCancelled));
            if (stored.type != models::OrderType::delivery)
                return Failure::refused("delivery", std::string(errors::kNotDelivery));
            return std::nullopt;
        },
        [&change](Order& changed) {
            // The emptiness test looks at the cleaned text, so input that cleaning reduces to
            // nothing becomes none.
            changed.delivery_ref = none_if_empty(support::delivery::clean_text(change.ref));
            changed.driver_name = none_if_empty(support::delivery::clean_text(change.driver_name));
            changed.driver_plate =
                none_if_empty(support::delivery::normalize_plate(change.driver_plate));
        },
        before_commit);
}

} // namespace bilumo::app::actions
