/*
 * Turns a validated register order into stored rows. A read before the write transaction picks the
 * source, resolves the lines and computes the totals into a Priced value, and order_row maps that
 * value and the input onto an unsaved order. The write transaction then adds the business date and
 * number and inserts the order first, because the round, lines and event need its id. The returned
 * order collects its relations as their rows are written. An error at any step returns before the
 * commit, so the order is stored whole or not at all.
 */
#include "app/actions/place_order.hpp"

#include "app/models/order_event_store.hpp"
#include "app/models/order_item_store.hpp"
#include "app/models/order_round_store.hpp"
#include "app/models/order_source_store.hpp"
#include "app/models/order_store.hpp"
#include "app/support/errors/codes.hpp"
#include "app/support/lifecycle/audit.hpp"
#include "app/support/lifecycle/lifecycle.hpp"
#include "framework/crypto/crypto.hpp"
#include "framework/text/text.hpp"

#include <algorithm>

namespace bilumo::app::actions {
namespace {

namespace errors = support::errors;
namespace lifecycle = support::lifecycle;
namespace pricing = support::pricing;
using models::OrderType;

constexpr std::size_t kReceiptTokenLength = 22;

// Blank optional text becomes null instead of an empty string: "  " gives nullopt and " A3 " gives
// "A3".
std::optional<std::string> trimmed_or_none(std::string_view text) {
    std::string trimmed = framework::text::trim(text);
    if (trimmed.empty()) return std::nullopt;
    return trimmed;
}

// What the menu and pricing decided, before anything is written.
struct Priced {
    // These are owned values, not references into the read, because they are used after its
    // connection is gone. A line holds two halves: `pricing` feeds the totals and `item` is
    // inserted later.
    models::OrderSource source;
    std::vector<ResolvedLine> lines;
    pricing::Totals totals;
};

Result<Priced> price_order(bilumo::framework::database::Connection& connection,
                           const models::Outlet& outlet, const OrderInput& input) {
    auto sources = models::enabled_sources(connection, outlet.business_id);
    if (!sources) return sources.error();
    // Only the enabled sources of the outlet's business are searched, so a disabled source or one
    // of another business is refused just like an unknown id.
    auto source = std::find_if(sources->begin(), sources->end(), [&](const auto& candidate) {
        return candidate.id == input.source_id;
    });
    if (source == sources->end()) {
        return Failure::refused("source_id", std::string(errors::kSourceRequired));
    }
    auto lines = resolve_against_menu(connection, outlet.business_id, outlet.id, input.items, 1);
    if (!lines) return lines.error();
    // The totals need only the pricing half of each line; the full lines are kept for the inserts.
    std::vector<pricing::Line> to_price;
    to_price.reserve(lines->size());
    for (const ResolvedLine& line : *lines) to_price.push_back(line.pricing);
    const models::OutletCharges charges = models::outlet_charges(outlet);
    auto totals = pricing::compute(to_price, input.discount,
                                   {charges.service_charge_rate_bps, charges.tax_rate_bps});
    if (!totals) return totals.error();
    // An exact comparison without tolerance: 50000 expected against 52000 computed is refused, and
    // so is a difference of 1. It runs before any write, so a stale price costs no order number.
    if (totals->total != input.expected_total) {
        return Failure::refused("expected_total", std::string(errors::kPriceChanged));
    }
    // `source` points into the local `sources` vector, so it is moved out before that vector is
    // destroyed.
    return Priced{std::move(*source), std::move(*lines), std::move(*totals)};
}

// Builds the row without touching the database. The business date and the number stay unset here,
// because place_order can fill them only inside the write transaction.
models::Order order_row(const models::Outlet& outlet, const OrderInput& input, const Priced& priced,
                        const std::string& actor) {
    models::Order order;
    order.business_id = outlet.business_id;
    order.outlet_id = outlet.id;
    order.type = input.type;
    // Fields that do not belong to the order type are dropped without a refusal: a table number is
    // kept only for dine-in, and the delivery reference and driver only for delivery.
    if (input.type == OrderType::dine_in) order.table_number = trimmed_or_none(input.table_number);
    order.order_source_id = priced.source.id;
    // Code, name and marketplace flag are copied next to the id, so the order keeps the values it
    // was placed with when the source is edited later.
    order.source_code = priced.source.code;
    order.source_name = priced.source.name;
    order.source_is_marketplace = priced.source.is_marketplace;
    order.customer_name = trimmed_or_none(input.customer_name);
    if (input.customer_whatsapp)
        order.customer_whatsapp = trimmed_or_none(*input.customer_whatsapp);
    if (input.type == OrderType::delivery) {
        order.delivery_ref = trimmed_or_none(input.delivery_ref);
        order.driver_name = trimmed_or_none(input.driver_name);
        order.driver_plate = trimmed_or_none(input.driver_plate);
    }
    order.note = trimmed_or_none(input.note);
    order.status = lifecycle::initial_status(outlet);
    // Starts unpaid even when a payment came with the order, since record_payment marks an order
    // paid only while the database still has it as unpaid.
    order.payment_status = models::PaymentStatus::unpaid;
    const pricing::Totals& totals = priced.totals;
    order.subtotal = totals.subtotal;
    order.discount_amount = totals.discount_amount;
    order.service_charge_rate_bps = totals.service_charge_rate_bps;
    order.service_charge_amount = totals.service_charge_amount;
    order.tax_rate_bps = totals.tax_rate_bps;
    order.tax_amount = totals.tax_amount;
    order.total = totals.total;
    // The tax name is kept only with a positive rate; at rate 0 the order names no tax.
    if (totals.tax_rate_bps > 0) order.tax_name = outlet.tax_name;
    // A discount that came to nothing is not worth remembering on the order.
    if (input.discount && totals.discount_amount > 0) {
        order.discount_type = input.discount->type;
        order.discount_value = input.discount->value;
    }
    order.receipt_token = framework::crypto::random_alphanumeric(kReceiptTokenLength);
    order.created_by_name = actor;
    return order;
}

} // namespace

Result<models::Order> place_order(bilumo::framework::database::Database& database,
                                  const events::Listeners& listeners, const models::Outlet& outlet,
                                  const OrderInput& input, const std::string& actor,
                                  const NumberPicker& pick, const BeforeCommit& before_commit) {
    // Pricing happens once, here. The rows below are built from this result, and the slower menu
    // lookups stay outside the write transaction.
    auto priced = database.read([&](bilumo::framework::database::Connection& connection) {
        return price_order(connection, outlet, input);
    });
    if (!priced) return priced.error();
    models::Order row = order_row(outlet, input, *priced, actor);

    auto transaction = database.begin();
    if (!transaction) return transaction.error();
    // The date comes from the transaction's clock and the outlet, and must be set before
    // number_order, which takes it to number the order.
    row.business_date = models::outlet_today(outlet, transaction->now());
    auto number = number_order(*transaction, outlet, row.business_date, pick);
    if (!number) return number.error();
    row.number = static_cast<std::int32_t>(*number);

    // From here on `order`, the stored row with its id, is the one to use; `row` has served its
    // purpose.
    auto order = models::insert_order(*transaction, row);
    if (!order) return order.error();
    models::OrderRound first;
    first.order_id = order->id;
    first.number = 1;
    // Round 1 copies the stored order's status, so both start in the same state.
    first.status = order->status;
    first.created_by_name = actor;
    auto round = models::insert_order_round(*transaction, first);
    if (!round) return round.error();
    order->rounds.emplace({*round});

    // Engaging the optional first marks the items as loaded; the loop then adds them as the
    // inserts return them.
    order->items.emplace();
    order->items->reserve(priced->lines.size());
    for (ResolvedLine& line : priced->lines) {
        // The id did not exist when the lines were priced, so each line is tied to the order only
        // now.
        line.item.order_id = order->id;
        auto item = models::insert_order_item(*transaction, line.item);
        if (!item) return item.error();
        order->items->push_back(std::move(*item));
    }

    models::OrderEvent created = lifecycle::created_event(order->status, actor, transaction->now());
    created.order_id = order->id;
    auto event = models::insert_order_event(*transaction, created);
    if (!event) return event.error();
    order->events.emplace({*event});

    if (input.payment) {
        // record_payment needs an order that carries its payments; the empty list states that
        // there are none yet. Without a payment in the input the field stays unset.
        order->payments.emplace();
        auto payment = record_payment(*transaction, *order, *input.payment, actor);
        if (!payment) return payment.error();
    }

    // The hook runs after the last row, payment included, so it sees the finished order. Its
    // failure abandons the order as well.
    if (auto added = run_before_commit(before_commit, *transaction, *order); !added)
        return added.error();
    // Registered on the transaction before the commit, so listeners hear of the order only once it
    // is stored.
    events::announce(*transaction, listeners,
                     events::OrderPlaced{order->outlet_id, order->id, order->number});
    if (auto committed = transaction->commit(); !committed) return committed.error();
    return order;
}

} // namespace bilumo::app::actions
