/*
 * Reads and writes orders together with the rounds, items, payments and events that hang off them.
 * An order row is mapped on its own first; the child lists are then filled by separate loaders
 * that share one batch routine, so a page of orders costs one statement per child table and not
 * one per order. Updates that depend on the order's present state put that condition in the WHERE
 * clause and report a miss as false or as an empty optional, while database failures travel
 * separately in the Result.
 */
#include "app/models/order_store.hpp"

#include "app/models/order_event_store.hpp"
#include "app/models/order_item_store.hpp"
#include "app/models/order_round_store.hpp"
#include "app/models/payment_store.hpp"
#include "app/models/store_support.hpp"
#include "framework/time/time_text.hpp"

#include <unordered_map>
#include <utility>
#include <vector>

namespace bilumo::app::models {

namespace ss = store_support;

const std::string& order_columns() {
    // Built once, on first use, and shared by the SELECT lists and RETURNING clauses here. The
    // sequence is a contract with order_from_row, which reads by position and not by name.
    static const std::string columns = ss::column_list("orders", {"id",
                                                                  "business_id",
                                                                  "outlet_id",
                                                                  "number",
                                                                  "business_date",
                                                                  "type",
                                                                  "table_number",
                                                                  "order_source_id",
                                                                  "source_code",
                                                                  "source_name",
                                                                  "source_is_marketplace",
                                                                  "customer_name",
                                                                  "customer_whatsapp",
                                                                  "delivery_ref",
                                                                  "driver_name",
                                                                  "driver_plate",
                                                                  "note",
                                                                  "status",
                                                                  "payment_status",
                                                                  "subtotal",
                                                                  "discount_type",
                                                                  "discount_value",
                                                                  "discount_amount",
                                                                  "service_charge_rate_bps",
                                                                  "service_charge_amount",
                                                                  "tax_name",
                                                                  "tax_rate_bps",
                                                                  "tax_amount",
                                                                  "total",
                                                                  "receipt_token",
                                                                  "cancel_reason",
                                                                  "created_by_name",
                                                                  "created_at",
                                                                  "updated_at",
                                                                  "completed_at",
                                                                  "cancelled_at",
                                                                  "paid_at"});
    return columns;
}

Result<Order> order_from_row(const bilumo::framework::database::Statement& row, int first_column) {
    // Each read consumes the next column, so this list has to mirror order_columns() entry by
    // entry. Many neighbours share a type, such as the amounts and rates, so a swapped pair would
    // load without an error and put figures in the wrong fields. The child lists are not touched
    // and stay empty until a loader fills them.
    ss::RowReader read(row, first_column);
    Order order;
    order.id = read.int64();
    order.business_id = read.int64();
    order.outlet_id = read.int64();
    order.number = read.int32();
    order.business_date = read.date();
    order.type = read.enumeration(parse_order_type);
    order.table_number = read.optional_text();
    order.order_source_id = read.optional_int64();
    order.source_code = read.optional_text();
    order.source_name = read.text();
    order.source_is_marketplace = read.boolean();
    order.customer_name = read.optional_text();
    order.customer_whatsapp = read.optional_text();
    order.delivery_ref = read.optional_text();
    order.driver_name = read.optional_text();
    order.driver_plate = read.optional_text();
    order.note = read.optional_text();
    order.status = read.enumeration(parse_order_status);
    order.payment_status = read.enumeration(parse_payment_status);
    order.subtotal = read.int64();
    order.discount_type = read.optional_text();
    order.discount_value = read.optional_decimal();
    order.discount_amount = read.int64();
    order.service_charge_rate_bps = read.int64();
    order.service_charge_amount = read.int64();
    order.tax_name = read.optional_text();
    order.tax_rate_bps = read.int64();
    order.tax_amount = read.int64();
    order.total = read.int64();
    order.receipt_token = read.text();
    order.cancel_reason = read.optional_text();
    order.created_by_name = read.text();
    order.created_at = read.optional_timestamp();
    order.updated_at = read.optional_timestamp();
    order.completed_at = read.optional_timestamp();
    order.cancelled_at = read.optional_timestamp();
    order.paid_at = read.optional_timestamp();
    // The reads above return bare values, so this is where a column that could not be read is
    // reported; the order must not be used before it.
    if (auto done = read.finish(); !done) return done.error();
    return order;
}

namespace {

auto map_order = [](const bilumo::framework::database::Statement& row) {
    return order_from_row(row);
};

// Reads one child table for all `orders` in one statement (rows already in the wanted order) and
// hands each order its own rows, in that order.
template <class Map, class Member>
Result<void> load_children(bilumo::framework::database::Connection& connection,
                           std::span<Order> orders, const std::string& columns,
                           std::string_view table, std::string_view order_by, Map map,
                           Member member) {
    // With no orders there is nothing to look up, so no statement is run.
    if (orders.empty()) return {};
    std::vector<std::int64_t> ids;
    ids.reserve(orders.size());
    for (const Order& order : orders) ids.push_back(order.id);
    // The ids travel as one JSON array in a single bound parameter, which json_each unpacks into
    // rows. The SQL text therefore stays the same for one order or for hundreds, and the number of
    // ids does not run into the limit on bound parameters. Table, columns and sort order are
    // spliced in as text, so callers must pass fixed names, never input.
    const std::string sql =
        "SELECT " + columns + " FROM " + std::string(table) + " WHERE " + std::string(table) +
        ".order_id IN (SELECT value FROM json_each(?)) ORDER BY " + std::string(order_by);
    auto children = ss::query_all(connection, sql, map, ss::id_array(ids));
    if (!children) return children.error();
    using Child = typename std::remove_cvref_t<decltype(*children)>::value_type;
    std::unordered_map<std::int64_t, std::vector<Child>> by_order;
    // Rows of different orders arrive mixed, because the sort does not start with order_id.
    // Appending in arrival order still keeps each order's own rows sorted: rounds arriving as
    // order 5 no. 1, order 7 no. 1, order 5 no. 2 give order 5 the list 1, 2 and order 7 the list
    // 1.
    for (Child& child : *children) by_order[child.order_id].push_back(std::move(child));
    // Every order's list is assigned, even when no rows were found, so loading again replaces old
    // children and does not add to them. The rows are moved out of the map, so an id should occur
    // once in `orders`; a second entry with the same id would get an empty list.
    for (Order& order : orders) {
        auto found = by_order.find(order.id);
        (order.*member) = found == by_order.end() ? std::vector<Child>{} : std::move(found->second);
    }
    return {};
}

} // namespace

// Returns the order row alone, with its child lists empty; use find_order_with_details when those
// are needed.
Result<std::optional<Order>> find_order(bilumo::framework::database::Connection& connection,
                                        std::int64_t id) {
    return ss::query_one(connection,
                         "SELECT " + order_columns() + " FROM orders WHERE orders.id = ?",
                         map_order, id);
}

Result<std::optional<Order>>
find_order_with_details(bilumo::framework::database::Connection& connection, std::int64_t id) {
    auto order = find_order(connection, id);
    // Returns early both on a failure and on a missing order, since the next step dereferences the
    // Result and then the optional inside it.
    if (!order || !*order) return order;
    // The span of length one points at the order held inside `order`, so the loaders fill that
    // very object and it can be returned as it is.
    if (auto loaded = load_details(connection, std::span<Order>(&**order, 1)); !loaded)
        return loaded.error();
    return order;
}

Result<std::optional<Order>>
find_outlet_order_with_details(bilumo::framework::database::Connection& connection,
                               std::int64_t outlet_id, std::int64_t id) {
    // The outlet is part of the lookup, so an order that belongs to another outlet gives the same
    // empty result as an id that does not exist.
    auto order = ss::query_one(connection,
                               "SELECT " + order_columns() +
                                   " FROM orders WHERE orders.id = ? AND orders.outlet_id = ?",
                               map_order, id, outlet_id);
    if (!order || !*order) return order;
    if (auto loaded = load_details(connection, std::span<Order>(&**order, 1)); !loaded)
        return loaded.error();
    return order;
}

// Fills the rounds by number, so the batch placed with the order comes first; the id settles any
// tie.
Result<void> load_rounds(bilumo::framework::database::Connection& connection,
                         std::span<Order> orders) {
    return load_children(
        connection, orders, order_round_columns(), "order_rounds",
        "order_rounds.number, order_rounds.id",
        [](const bilumo::framework::database::Statement& row) { return order_round_from_row(row); },
        &Order::rounds);
}

// Groups the items by their round and keeps them in id order within it, matching the sequence in
// which load_rounds lists the rounds.
Result<void> load_items(bilumo::framework::database::Connection& connection,
                        std::span<Order> orders) {
    return load_children(
        connection, orders, order_item_columns(), "order_items",
        "order_items.round, order_items.id",
        [](const bilumo::framework::database::Statement& row) { return order_item_from_row(row); },
        &Order::items);
}

Result<void> load_payments(bilumo::framework::database::Connection& connection,
                           std::span<Order> orders) {
    return load_children(
        connection, orders, payment_columns(), "payments", "payments.id",
        [](const bilumo::framework::database::Statement& row) { return payment_from_row(row); },
        &Order::payments);
}

Result<void> load_events(bilumo::framework::database::Connection& connection,
                         std::span<Order> orders) {
    return load_children(
        connection, orders, order_event_columns(), "order_events", "order_events.id",
        [](const bilumo::framework::database::Statement& row) { return order_event_from_row(row); },
        &Order::events);
}

// Runs the four loaders in turn, at most four statements for any number of orders. The first
// failure ends the run and is returned; lists loaded before it are already in place, so after an
// error the orders may be partly filled and should be dropped.
Result<void> load_details(bilumo::framework::database::Connection& connection,
                          std::span<Order> orders) {
    if (auto loaded = load_rounds(connection, orders); !loaded) return loaded;
    if (auto loaded = load_items(connection, orders); !loaded) return loaded;
    if (auto loaded = load_payments(connection, orders); !loaded) return loaded;
    return load_events(connection, orders);
}

Result<Order> insert_order(bilumo::framework::database::Transaction& transaction,
                           const Order& order) {
    // Converts the discount value to its decimal text before any SQL runs, so a malformed value
    // ends in an internal failure with nothing written. An order without a discount value skips
    // this and stores null.
    std::optional<std::string> discount_value;
    if (order.discount_value) {
        discount_value = decimal_text(*order.discount_value);
        if (!discount_value)
            return Failure::internal("discount value is not a decimal: " + *order.discount_value);
    }
    ss::Columns columns;
    // The id, created_at and updated_at of the passed order are ignored: the first comes from the
    // database, the other two from the transaction's clock. completed_at, cancelled_at and paid_at
    // are taken from the order as given. Rounds, items, payments and events are not written here;
    // they need inserts of their own, using the id of the returned order, whose child lists are
    // empty.
    columns.set("business_id", order.business_id)
        .set("outlet_id", order.outlet_id)
        .set("number", order.number)
        .set("business_date", time::to_date_text(order.business_date))
        .set("type", to_string(order.type))
        .set("table_number", order.table_number)
        .set("order_source_id", order.order_source_id)
        .set("source_code", order.source_code)
        .set("source_name", order.source_name)
        .set("source_is_marketplace", order.source_is_marketplace)
        .set("customer_name", order.customer_name)
        .set("customer_whatsapp", order.customer_whatsapp)
        .set("delivery_ref", order.delivery_ref)
        .set("driver_name", order.driver_name)
        .set("driver_plate", order.driver_plate)
        .set("note", order.note)
        .set("status", to_string(order.status))
        .set("payment_status", to_string(order.payment_status))
        .set("subtotal", order.subtotal)
        .set("discount_type", order.discount_type)
        .set("discount_value", discount_value)
        .set("discount_amount", order.discount_amount)
        .set("service_charge_rate_bps", order.service_charge_rate_bps)
        .set("service_charge_amount", order.service_charge_amount)
        .set("tax_name", order.tax_name)
        .set("tax_rate_bps", order.tax_rate_bps)
        .set("tax_amount", order.tax_amount)
        .set("total", order.total)
        .set("receipt_token", order.receipt_token)
        .set("cancel_reason", order.cancel_reason)
        .set("created_by_name", order.created_by_name)
        .timestamps(transaction.now_text())
        .set("completed_at", order.completed_at)
        .set("cancelled_at", order.cancelled_at)
        .set("paid_at", order.paid_at);
    return ss::insert_returning(transaction.connection(), "orders", columns, order_columns(),
                                map_order);
}

Result<bool> mark_order_paid(bilumo::framework::database::Transaction& transaction,
                             std::int64_t order_id, PaymentStatus status, std::int64_t total) {
    auto& connection = transaction.connection();
    // Settles an order only while it is unpaid, not cancelled and still at the total the caller
    // worked with. If the caller took payment for 50000 and a further round has since raised the
    // total to 65000, no row matches and the result is false. False also covers a missing order
    // and one that was already paid, so a second attempt cannot overwrite paid_at.
    auto updated = connection.run(
        "UPDATE orders SET payment_status = ?, paid_at = ?, updated_at = ?"
        " WHERE id = ? AND payment_status = 'unpaid' AND status <> 'cancelled'"
        " AND total = ?",
        to_string(status), transaction.now_text(), transaction.now_text(), order_id, total);
    if (!updated) return updated.error();
    // changes() reports on the connection's latest write, so no other statement may run between
    // the UPDATE and this line.
    return connection.changes() > 0;
}

Result<std::optional<Order>>
update_open_order_figures(bilumo::framework::database::Transaction& transaction,
                          const Order& order) {
    // Stores recalculated amounts while the order is still unpaid and not cancelled; otherwise, or
    // when the id is unknown, the result is empty and the row stays as it was. Status and
    // completed_at are written along with the figures, and an unset completed_at clears the stored
    // one. The discount type and value, the rates and the tax name are left alone. Values bind to
    // the question marks by position, so a new column must be added at the same place in both
    // lists.
    return ss::query_one(
        transaction.connection(),
        "UPDATE orders SET subtotal = ?, discount_amount = ?, service_charge_amount = ?,"
        " tax_amount = ?, total = ?, status = ?, completed_at = ?, updated_at = ?"
        " WHERE id = ? AND payment_status = 'unpaid' AND status <> 'cancelled' RETURNING " +
            order_columns(),
        map_order, order.subtotal, order.discount_amount, order.service_charge_amount,
        order.tax_amount, order.total, to_string(order.status),
        order.completed_at ? std::optional<std::string>(time::to_stored(*order.completed_at))
                           : std::nullopt,
        transaction.now_text(), order.id);
}

// The row is picked by id alone, with no condition on its present status, so the caller must have
// settled beforehand that the move is allowed. completed_at is written on each call: leaving it
// unset stores null, so a caller that wants to keep an earlier completion time has to pass it in
// again.
Result<std::optional<Order>>
update_order_status(bilumo::framework::database::Transaction& transaction, std::int64_t order_id,
                    OrderStatus status, std::optional<time::TimePoint> completed_at) {
    ss::Columns columns;
    columns.set("status", to_string(status))
        .set("completed_at", completed_at)
        .set("updated_at", transaction.now_text());
    return ss::update_returning(transaction.connection(), "orders", order_id, columns,
                                order_columns(), map_order);
}

Result<bool> cancel_order_if(bilumo::framework::database::Transaction& transaction,
                             std::int64_t order_id, OrderStatus expected, const std::string& reason,
                             PaymentStatus payment_status) {
    auto& connection = transaction.connection();
    // Cancels only from the status the caller last saw. If the order was new_ when read and has
    // been moved on since, nothing matches, false comes back and the order keeps its reason, times
    // and payment status. The payment status changes in the same statement, so an order cannot end
    // up cancelled with its payment status still waiting for a second write.
    auto updated = connection.run(
        "UPDATE orders SET status = 'cancelled', cancel_reason = ?, cancelled_at = ?,"
        " payment_status = ?, updated_at = ? WHERE id = ? AND status = ?",
        reason, transaction.now_text(), to_string(payment_status), transaction.now_text(), order_id,
        to_string(expected));
    if (!updated) return updated.error();
    return connection.changes() > 0;
}

// Writes just the contact fields that differ between `current` and `changed`, so a field this
// caller did not edit keeps whatever another writer stored in the meantime. With only driver_name
// different, the statement sets driver_name and updated_at. The row is chosen by current.id; the
// id in `changed` is not used.
Result<std::optional<Order>>
update_order_contact(bilumo::framework::database::Transaction& transaction, const Order& current,
                     const Order& changed) {
    ss::Columns columns;
    auto set_if_changed = [&columns](std::string_view column,
                                     const std::optional<std::string>& before,
                                     const std::optional<std::string>& after) {
        // An unset value and an empty string count as different, and a field that went from set to
        // unset is written as null, which is how a contact detail is removed.
        if (before != after) columns.set(column, after);
    };
    set_if_changed("customer_name", current.customer_name, changed.customer_name);
    set_if_changed("customer_whatsapp", current.customer_whatsapp, changed.customer_whatsapp);
    set_if_changed("delivery_ref", current.delivery_ref, changed.delivery_ref);
    set_if_changed("driver_name", current.driver_name, changed.driver_name);
    set_if_changed("driver_plate", current.driver_plate, changed.driver_plate);
    // This check has to come before updated_at is added, or the set would never be empty. When
    // nothing differs, the stored row is read back unchanged, so updated_at does not move, and a
    // missing order still gives an empty result.
    if (columns.values().empty()) return find_order(transaction.connection(), current.id);
    columns.set("updated_at", transaction.now_text());
    return ss::update_returning(transaction.connection(), "orders", current.id, columns,
                                order_columns(), map_order);
}

} // namespace bilumo::app::models
