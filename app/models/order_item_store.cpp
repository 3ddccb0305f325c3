/*
 * Stores order lines in order_items and maps rows back to OrderItem. The modifiers travel inside
 * the row as JSON text: the insert serializes them, and order_item_from_row parses and checks them
 * before it hands out a line. An inserted line comes back through that same mapper, so the caller
 * gets the values as stored. The column list and the mapper must keep the same order.
 */
#include "app/models/order_item_store.hpp"

#include "app/models/store_support.hpp"

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

namespace bilumo::app::models {

namespace ss = store_support;

const std::string& order_item_columns() {
    static const std::string columns =
        ss::column_list("order_items", {"id", "order_id", "round", "item_id", "item_name",
                                        "variant_id", "variant_name", "unit_price", "quantity",
                                        "note", "line_total", "modifiers"});
    return columns;
}

Result<OrderItem> order_item_from_row(const bilumo::framework::database::Statement& row,
                                      int first_column) {
    // Values are taken by position, so the sequence of reads below has to follow
    // order_item_columns(), with modifiers last.
    ss::RowReader read(row, first_column);
    OrderItem item;
    item.id = read.int64();
    item.order_id = read.int64();
    item.round = read.int32();
    item.item_id = read.optional_int64();
    item.item_name = read.text();
    item.variant_id = read.optional_int64();
    item.variant_name = read.optional_text();
    item.unit_price = read.int64();
    item.quantity = read.int32();
    item.note = read.optional_text();
    item.line_total = read.int64();
    std::string_view stored = read.raw_text();
    // With an error code, malformed text is reported through ec instead of an exception, and so
    // can be handled as a failed row.
    boost::system::error_code ec;
    boost::json::value json = boost::json::parse(stored, ec);
    std::optional<std::vector<OrderItemModifier>> modifiers;
    // After a syntax error the optional stays empty, so broken JSON and JSON of the wrong shape
    // take the same failure branch.
    if (!ec) modifiers = modifiers_from_json(json);
    if (modifiers) {
        item.modifiers = std::move(*modifiers);
    } else {
        // Marks the failure on the reader and carries on; finish() below then returns it, together
        // with the offending text, in place of the line.
        read.fail_previous("not a list of modifiers: " + std::string(stored));
    }
    if (auto done = read.finish(); !done) return done.error();
    return item;
}

Result<OrderItem> insert_order_item(bilumo::framework::database::Transaction& transaction,
                                    const OrderItem& item) {
    ss::Columns columns;
    // The id is not written, so callers must take it from the returned row. A line without
    // modifiers stores the text [], which reads back as an empty list.
    columns.set("order_id", item.order_id)
        .set("round", item.round)
        .set("item_id", item.item_id)
        .set("item_name", item.item_name)
        .set("variant_id", item.variant_id)
        .set("variant_name", item.variant_name)
        .set("unit_price", item.unit_price)
        .set("quantity", item.quantity)
        .set("note", item.note)
        .set("line_total", item.line_total)
        .set("modifiers", boost::json::serialize(modifiers_to_json(item.modifiers)));
    return ss::insert_returning(
        transaction.connection(), "order_items", columns, order_item_columns(),
        [](const bilumo::framework::database::Statement& row) { return order_item_from_row(row); });
}

} // namespace bilumo::app::models
