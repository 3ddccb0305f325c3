/*
 * Writes audit trail events to order_events and reads them back. Both directions meet in
 * order_event_from_row, because an insert returns its stored row through the same column list and
 * mapper as a select. A new column therefore has to be added to the list, the mapper and the
 * insert together.
 */
#include "app/models/order_event_store.hpp"

#include "app/models/store_support.hpp"

#include <optional>
#include <string_view>

namespace bilumo::app::models {

namespace ss = store_support;

namespace {

// Keeps a missing status as nullopt instead of an empty text, matching the optional_enumeration
// reads in order_event_from_row.
std::optional<std::string_view> status_text(const std::optional<OrderStatus>& status) {
    if (!status) return std::nullopt;
    return to_string(*status);
}

} // namespace

const std::string& order_event_columns() {
    // Built on the first call and shared afterwards, so the returned reference stays valid for
    // callers that join it into SQL.
    static const std::string columns =
        ss::column_list("order_events", {"id", "order_id", "type", "from_status", "to_status",
                                         "round", "actor_name", "reason", "created_at"});
    return columns;
}

Result<OrderEvent> order_event_from_row(const bilumo::framework::database::Statement& row,
                                        int first_column) {
    // The reads name no column; their sequence alone ties values to fields, so swapping two lines
    // would, for example, exchange from_status and to_status unnoticed.
    ss::RowReader read(row, first_column);
    OrderEvent event;
    event.id = read.int64();
    event.order_id = read.int64();
    event.type = read.enumeration(parse_order_event_type);
    event.from_status = read.optional_enumeration(parse_order_status);
    event.to_status = read.optional_enumeration(parse_order_status);
    event.round = read.optional_int32();
    event.actor_name = read.text();
    event.reason = read.optional_text();
    event.created_at = read.timestamp();
    // The reads above return plain values, so a failed one shows up just here; the event must not
    // be used before this check.
    if (auto done = read.finish(); !done) return done.error();
    return event;
}

Result<OrderEvent> insert_order_event(bilumo::framework::database::Transaction& transaction,
                                      const OrderEvent& event) {
    ss::Columns columns;
    columns.set("order_id", event.order_id)
        .set("type", to_string(event.type))
        .set("from_status", status_text(event.from_status))
        .set("to_status", status_text(event.to_status))
        .set("round", event.round)
        .set("actor_name", event.actor_name)
        .set("reason", event.reason)
        .set("created_at", transaction.now_text());
    return ss::insert_returning(transaction.connection(), "order_events", columns,
                                order_event_columns(),
                                [](const bilumo::framework::database::Statement& row) {
                                    // The lambda supplies the default first_column of 0, which a
                                    // plain function pointer would lose.
                                    return order_event_from_row(row);
                                });
}

} // namespace bilumo::app::models
