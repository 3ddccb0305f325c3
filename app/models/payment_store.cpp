/*
 * Maps payments between records and the payments table and marks an order's payments as refunded.
 * Inserting and reading share one column list and one row mapper, so an inserted payment comes
 * back as the database stored it, defaults included. Both writes take their time from the
 * transaction.
 */
#include "app/models/payment_store.hpp"

#include "app/models/store_support.hpp"

namespace bilumo::app::models {

namespace ss = store_support;

// The order here must match the order of reads in payment_from_row, which goes by position and not
// by column name. The static string is built on the first call, so the returned reference stays
// valid.
const std::string& payment_columns() {
    static const std::string columns = ss::column_list(
        "payments", {"id", "order_id", "method", "method_detail", "amount", "amount_received",
                     "change_amount", "reference", "status", "provider", "recorded_by_name",
                     "paid_at", "created_at", "updated_at"});
    return columns;
}

Result<Payment> payment_from_row(const bilumo::framework::database::Statement& row,
                                 int first_column) {
    // Each read moves on to the next column, so a read added, dropped or swapped here needs the
    // same change in payment_columns.
    ss::RowReader read(row, first_column);
    Payment payment;
    payment.id = read.int64();
    payment.order_id = read.int64();
    payment.method = read.enumeration(parse_payment_method);
    payment.method_detail = read.optional_text();
    payment.amount = read.int64();
    payment.amount_received = read.optional_int64();
    payment.change_amount = read.optional_int64();
    payment.reference = read.optional_text();
    payment.status = read.enumeration(parse_payment_record_status);
    payment.provider = read.text();
    payment.recorded_by_name = read.text();
    payment.paid_at = read.optional_timestamp();
    payment.created_at = read.optional_timestamp();
    payment.updated_at = read.optional_timestamp();
    // The reads above hand back plain values, so a failed one surfaces only here; the payment must
    // not be used before this check.
    if (auto done = read.finish(); !done) return done.error();
    return payment;
}

Result<Payment> insert_payment(bilumo::framework::database::Transaction& transaction,
                               const Payment& payment) {
    // The argument's id, created_at and updated_at are ignored. Only provider falls back to the
    // column default when empty; the other fields are written as they are.
    ss::Columns columns;
    columns.set("order_id", payment.order_id)
        .set("method", to_string(payment.method))
        .set("method_detail", payment.method_detail)
        .set("amount", payment.amount)
        .set("amount_received", payment.amount_received)
        .set("change_amount", payment.change_amount)
        .set("reference", payment.reference)
        .set("status", to_string(payment.status))
        .set_or_default("provider", payment.provider)
        .set("recorded_by_name", payment.recorded_by_name)
        .set("paid_at", payment.paid_at)
        .timestamps(transaction.now_text());
    return ss::insert_returning(
        transaction.connection(), "payments", columns, payment_columns(),
        [](const bilumo::framework::database::Statement& row) { return payment_from_row(row); });
}

Result<std::int64_t>
refund_succeeded_payments(bilumo::framework::database::Transaction& transaction,
                          std::int64_t order_id) {
    auto& connection = transaction.connection();
    // The status condition leaves other payments untouched and makes a repeat harmless: with two
    // succeeded payments the first call returns 2 and the second 0. The time is bound first, then
    // the order id.
    auto updated = connection.run("UPDATE payments SET status = 'refunded', updated_at = ?"
                                  " WHERE order_id = ? AND status = 'succeeded'",
                                  transaction.now_text(), order_id);
    if (!updated) return updated.error();
    // Read right after the UPDATE, so that the count belongs to that statement.
    return connection.changes();
}

} // namespace bilumo::app::models
