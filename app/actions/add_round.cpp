/*
 * Adds one round of lines to an unpaid order and reprices the whole bill in one transaction. The
 * limits, the menu lookup, the repricing and the price check run first, on the order as the caller
 * loaded it, and need no transaction. Inside it the rounds are reloaded, the new round goes in
 * ahead of its lines, and a conditional update writes the figures and the derived status. The
 * event, the caller's hook and the announcement follow, and a return before the commit leaves
 * nothing stored.
 */
#include "app/actions/add_round.hpp"

#include "app/models/order_event_store.hpp"
#include "app/models/order_item_store.hpp"
#include "app/models/order_round_store.hpp"
#include "app/models/order_store.hpp"
#include "app/support/errors/codes.hpp"
#include "app/support/lifecycle/audit.hpp"
#include "app/support/lifecycle/lifecycle.hpp"
#include "framework/database/sqlite_failure.hpp"

#include <span>

namespace bilumo::app::actions {
namespace {

namespace errors = support::errors;
namespace lifecycle = support::lifecycle;
namespace pricing = support::pricing;

Failure refused(std::string_view field, std::string_view code) {
    return Failure::refused(std::string(field), std::string(code));
}

// The order's own discount, as stored when it was placed; none unless both halves are there.
std::optional<pricing::Discount> stored_discount(const models::Order& order) {
    // The two halves are separate optionals, so a type without a value, or a value without a type,
    // counts as no discount.
    if (!order.discount_type || !order.discount_value) return std::nullopt;
    return pricing::Discount{*order.discount_type, *order.discount_value};
}

// Existing lines are repriced at their stored unit price, so a menu change never alters them;
// the new lines follow in request order.
Result<pricing::Totals> reprice(const models::Order& order, std::span<const ResolvedLine> added) {
    std::vector<pricing::Line> lines;
    // `order.items` is dereferenced unchecked, so it must be filled before the call; add_round
    // does that first.
    lines.reserve(order.items->size() + added.size());
    for (const models::OrderItem& item : *order.items) {
        lines.push_back({item.unit_price, {}, item.quantity});
    }
    for (const ResolvedLine& line : added) lines.push_back(line.pricing);
    return pricing::compute(lines, stored_discount(order),
                            {order.service_charge_rate_bps, order.tax_rate_bps});
}

// Why the bill was no longer open inside the transaction although it was when the request read
// it: a round must never reopen a cancelled order or raise a paid one.
Failure closed_meanwhile(bilumo::framework::database::Transaction& transaction,
                         std::int64_t order_id) {
    // Read through the transaction's own connection, so the reason given fits the state in which
    // the update found no open order.
    auto current = models::find_order(transaction.connection(), order_id);
    if (!current) return current.error();
    if (*current && (*current)->status == models::OrderStatus::cancelled) {
        return refused("order", errors::kOrderCancelled);
    }
    return refused("order", errors::kAlreadyPaid);
}

} // namespace

// `order` is a copy that is edited along the way and returned, so whatever is written to the
// database must also be set on it.
Result<models::Order> add_round(bilumo::framework::database::Database& database,
                                const events::Listeners& listeners, const models::Outlet& outlet,
                                models::Order order, const std::vector<LineInput>& lines,
                                std::int64_t expected_total, const std::string& actor,
                                const BeforeCommit& before_commit) {
    // This check and the next one only spare work. The status can still change before the
    // transaction begins, and the conditional update further down decides.
    if (order.status == models::OrderStatus::cancelled) {
        return refused("order", errors::kOrderCancelled);
    }
    // Compared with unpaid and not with paid, so a refunded bill is turned away here as well.
    if (order.payment_status != models::PaymentStatus::unpaid) {
        return refused("order", errors::kAlreadyPaid);
    }
    // An absent relation becomes an empty list. The caller must have loaded the details, or an
    // order with rounds would be counted as having none.
    if (!order.rounds) order.rounds.emplace();
    if (!order.items) order.items.emplace();
    // With 19 rounds the twentieth is still accepted; with 20 the request is refused.
    if (order.rounds->size() >= kMaxRounds) return refused("items", errors::kTooManyRounds);
    // Lines count here, not units: a line with quantity 5 adds one.
    if (order.items->size() + lines.size() > kMaxOrderLines) {
        return refused("items", errors::kTooManyLines);
    }
    // The count stands in for the last number, so two loaded rounds give number 3. This holds
    // while rounds are numbered without gaps.
    const auto round_number = static_cast<std::int32_t>(order.rounds->size() + 1);
    auto added = database.read([&](bilumo::framework::database::Connection& connection) {
        return resolve_against_menu(connection, outlet.business_id, outlet.id, lines, round_number);
    });
    if (!added) return added.error();
    auto totals = reprice(order, *added);
    if (!totals) return totals.error();
    // The total of the whole order is compared, not that of the new lines: with 50000 on the bill,
    // 20000 added and no discount, service charge or tax, the caller must send 70000.
    if (totals->total != expected_total) return refused("expected_total", errors::kPriceChanged);

    auto transaction = database.begin();
    if (!transaction) return transaction.error();
    // The order's status follows its rounds as they are now: another terminal may have moved one
    // since the order was read.
    if (auto reloaded =
            models::load_rounds(transaction->connection(), std::span<models::Order>(&order, 1));
        !reloaded) {
        return reloaded.error();
    }
    models::OrderRound round;
    round.order_id = order.id;
    // Keeps the number taken before the reload. If another round arrived since, the insert has to
    // collide, because the totals were priced without that round's lines.
    round.number = round_number;
    round.status = lifecycle::initial_status(outlet);
    round.created_by_name = actor;
    auto inserted = models::insert_order_round(*transaction, round);
    if (!inserted) {
        // Another terminal's round took this number between our read and our write.
        if (bilumo::framework::database::is_unique_violation(inserted.error())) {
            return refused("order", errors::kStatusChanged);
        }
        return inserted.error();
    }
    // Must follow the reload and come before the status is derived, so that the status takes in
    // the new round.
    order.rounds->push_back(*inserted);
    for (ResolvedLine& line : *added) {
        line.item.order_id = order.id;
        auto item = models::insert_order_item(*transaction, line.item);
        if (!item) return item.error();
        order.items->push_back(std::move(*item));
    }

    const lifecycle::DerivedStatus derived =
        lifecycle::order_status_from_rounds(*order.rounds, transaction->now());
    order.subtotal = totals->subtotal;
    order.discount_amount = totals->discount_amount;
    order.service_charge_amount = totals->service_charge_amount;
    order.tax_amount = totals->tax_amount;
    order.total = totals->total;
    order.status = derived.status;
    order.completed_at = derived.completed_at;
    // Three outcomes: an error, an empty result when the order is no longer open, or the stored
    // row.
    auto updated = models::update_open_order_figures(*transaction, order);
    if (!updated) return updated.error();
    if (!*updated) return closed_meanwhile(*transaction, order.id);
    order.updated_at = (*updated)->updated_at;

    models::OrderEvent event =
        lifecycle::items_added_event(round_number, actor, transaction->now());
    event.order_id = order.id;
    auto recorded = models::insert_order_event(*transaction, event);
    if (!recorded) return recorded.error();
    if (!order.events) order.events.emplace();
    order.events->push_back(*recorded);

    // By now the order holds the new round, lines, figures and event, and a failing hook can still
    // undo them.
    if (auto joined = run_before_commit(before_commit, *transaction, order); !joined)
        return joined.error();
    // Registered while the transaction is still open; the listeners hear of it only after the
    // commit.
    events::announce(*transaction, listeners,
                     events::ItemsAdded{order.outlet_id, order.id, order.number, round_number});
    if (auto committed = transaction->commit(); !committed) return committed.error();
    return order;
}

} // namespace bilumo::app::actions
