/*
 * Writes kitchen rounds to the order_rounds table and maps its rows back to structs. The insert
 * returns its row through the same column list and mapper that other queries can use, so a stored
 * round looks the same however it was obtained. Status changes go through a conditional UPDATE
 * instead of a read followed by a write.
 */
#include "app/models/order_round_store.hpp"

#include "app/models/store_support.hpp"

namespace bilumo::app::models {

namespace ss = store_support;

const std::string& order_round_columns() {
    static const std::string columns =
        ss::column_list("order_rounds", {"id", "order_id", "number", "status", "created_by_name",
                                         "created_at", "updated_at"});
    return columns;
}

Result<OrderRound> order_round_from_row(const bilumo::framework::database::Statement& row,
                                        int first_column) {
    // The reader walks the columns by position, so these reads must keep the sequence of
    // order_round_columns(); a new column has to go into both at the same place.
    ss::RowReader read(row, first_column);
    OrderRound round;
    round.id = read.int64();
    round.order_id = read.int64();
    round.number = read.int32();
    round.status = read.enumeration(parse_order_status);
    round.created_by_name = read.text();
    round.created_at = read.optional_timestamp();
    round.updated_at = read.optional_timestamp();
    if (auto done = read.finish(); !done) return done.error();
    return round;
}

Result<OrderRound> insert_order_round(bilumo::framework::database::Transaction& transaction,
                                      const OrderRound& round) {
    ss::Columns columns;
    columns.set("order_id", round.order_id)
        .set("number", round.number)
        .set("status", to_string(round.status))
        .set("created_by_name", round.created_by_name)
        .timestamps(transaction.now_text());
    return ss::insert_returning(transaction.connection(), "order_rounds", columns,
                                order_round_columns(),
                                [](const bilumo::framework::database::Statement& row) {
                                    return order_round_from_row(row);
                                });
}

Result<bool> move_order_round(bilumo::framework::database::Transaction& transaction,
                              std::int64_t round_id, OrderStatus from, OrderStatus to) {
    auto& connection = transaction.connection();
    // The expected status is tested inside the UPDATE, so check and write cannot be separated. If
    // two callers try the same move, the first changes one row and gets true, the second matches
    // none and gets false.
    auto updated = connection.run(
        "UPDATE order_rounds SET status = ?, updated_at = ? WHERE id = ? AND status = ?",
        to_string(to), transaction.now_text(), round_id, to_string(from));
    if (!updated) return updated.error();
    return connection.changes() > 0;
}

} // namespace bilumo::app::models
