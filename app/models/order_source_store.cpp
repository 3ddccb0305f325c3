/*
 * Keeps a business's order sources in the order_sources table. Queries, insert and update all
 * select the same column list and pass each row through one mapper, so callers get back what the
 * database holds and not an echo of their input. Writes take a transaction, which supplies both
 * the connection and the timestamp, while reads need just a connection.
 */
#include "app/models/order_source_store.hpp"

#include "app/models/store_support.hpp"

namespace bilumo::app::models {

namespace ss = store_support;

const std::string& order_source_columns() {
    static const std::string columns =
        ss::column_list("order_sources", {"id", "business_id", "code", "name", "is_marketplace",
                                          "is_enabled", "sort_order", "created_at", "updated_at"});
    return columns;
}

Result<OrderSource> order_source_from_row(const bilumo::framework::database::Statement& row,
                                          int first_column) {
    // Columns are taken by position, so the reads must follow order_source_columns() one for one;
    // swapping the two neighbouring booleans would go unnoticed, as both have the same type.
    ss::RowReader read(row, first_column);
    OrderSource source;
    source.id = read.int64();
    source.business_id = read.int64();
    source.code = read.optional_text();
    source.name = read.text();
    source.is_marketplace = read.boolean();
    source.is_enabled = read.boolean();
    source.sort_order = read.int32();
    source.created_at = read.optional_timestamp();
    source.updated_at = read.optional_timestamp();
    if (auto done = read.finish(); !done) return done.error();
    return source;
}

namespace {

// Wraps the mapper because its default first_column is lost when the function itself is passed as
// a callable; the query helpers call it with a row alone.
auto map_source = [](const bilumo::framework::database::Statement& row) {
    return order_source_from_row(row);
};

} // namespace

Result<std::optional<OrderSource>>
find_order_source(bilumo::framework::database::Connection& connection, std::int64_t id) {
    return ss::query_one(connection,
                         "SELECT " + order_source_columns() +
                             " FROM order_sources WHERE order_sources.id = ?",
                         map_source, id);
}

Result<std::vector<OrderSource>>
order_sources_of(bilumo::framework::database::Connection& connection, std::int64_t business_id) {
    // The id breaks ties between equal sort_order values, which keeps the list stable from one
    // call to the next.
    return ss::query_all(connection,
                         "SELECT " + order_source_columns() +
                             " FROM order_sources WHERE order_sources.business_id = ?"
                             " ORDER BY order_sources.sort_order, order_sources.id",
                         map_source, business_id);
}

Result<std::vector<OrderSource>>
enabled_sources(bilumo::framework::database::Connection& connection, std::int64_t business_id) {
    return ss::query_all(connection,
                         "SELECT " + order_source_columns() +
                             " FROM order_sources WHERE order_sources.business_id = ? AND "
                             "order_sources.is_enabled = 1"
                             " ORDER BY order_sources.sort_order, order_sources.id",
                         map_source, business_id);
}

Result<OrderSource> insert_order_source(bilumo::framework::database::Transaction& transaction,
                                        const OrderSource& source) {
    ss::Columns columns;
    // sort_order is the one field with a fallback: 0 here means "not given". The update below uses
    // a plain set, so there a 0 is stored as 0.
    columns.set("business_id", source.business_id)
        .set("code", source.code)
        .set("name", source.name)
        .set("is_marketplace", source.is_marketplace)
        .set("is_enabled", source.is_enabled)
        .set_or_default("sort_order", source.sort_order)
        .timestamps(transaction.now_text());
    return ss::insert_returning(transaction.connection(), "order_sources", columns,
                                order_source_columns(), map_source);
}

Result<std::optional<OrderSource>>
update_order_source(bilumo::framework::database::Transaction& transaction,
                    const OrderSource& source) {
    ss::Columns columns;
    // business_id is left out, so an update cannot move a source to another business. The listed
    // fields are all overwritten, so pass a fully loaded source: an unset code is written as null
    // and turns a built-in source into an own one.
    columns.set("code", source.code)
        .set("name", source.name)
        .set("is_marketplace", source.is_marketplace)
        .set("is_enabled", source.is_enabled)
        .set("sort_order", source.sort_order)
        .set("updated_at", transaction.now_text());
    return ss::update_returning(transaction.connection(), "order_sources", source.id, columns,
                                order_source_columns(), map_source);
}

Result<bool> delete_order_source(bilumo::framework::database::Transaction& transaction,
                                 std::int64_t id) {
    auto removed = transaction.connection().run("DELETE FROM order_sources WHERE id = ?", id);
    if (!removed) return removed.error();
    return transaction.connection().changes() > 0;
}

} // namespace bilumo::app::models
