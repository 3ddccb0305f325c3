/*
 * Keeps a running order number per outlet and business date, and separately lists the numbers that
 * orders of such a day already carry. Neither function consults the other, so comparing a new
 * number with the used ones is up to the caller.
 */
#include "app/models/order_counter_store.hpp"

#include "framework/database/statement.hpp"
#include "framework/time/time_text.hpp"

namespace bilumo::app::models {

// A single upsert both creates and advances the counter. With start 1 the first call gives 1 and
// the next MAX(2, 1) = 2; if start is then 100, the result is MAX(3, 100) = 100, followed by 101.
Result<std::int64_t> next_order_counter(bilumo::framework::database::Transaction& transaction,
                                        std::int64_t outlet_id,
                                        std::chrono::year_month_day business_date,
                                        std::int64_t start) {
    auto statement = transaction.connection().query(
        "INSERT INTO order_counters (outlet_id, business_date, last_number) VALUES (?, ?, ?)"
        " ON CONFLICT (outlet_id, business_date) DO UPDATE SET"
        " last_number = MAX(order_counters.last_number + 1, excluded.last_number)"
        " RETURNING last_number",
        outlet_id, time::to_date_text(business_date), start);
    if (!statement) return statement.error();
    auto step = statement->step();
    if (!step) return step.error();
    if (*step != bilumo::framework::database::Step::row) {
        return Failure::internal("order counter upsert returned no row");
    }
    const std::int64_t value = statement->column_int64(0);
    // The number is read while the statement still stands on its row. An error from run() fails
    // the call, and the number is not returned.
    if (auto rest = statement->run(); !rest) return rest.error();
    return value;
}

Result<std::unordered_set<std::int64_t>>
used_order_numbers(bilumo::framework::database::Connection& connection, std::int64_t outlet_id,
                   std::chrono::year_month_day business_date) {
    auto statement =
        connection.query("SELECT number FROM orders WHERE outlet_id = ? AND business_date = ?",
                         outlet_id, time::to_date_text(business_date));
    if (!statement) return statement.error();
    std::unordered_set<std::int64_t> numbers;
    while (true) {
        auto step = statement->step();
        if (!step) return step.error();
        // The first step without a row ends the loop, so a day without orders gives an empty set.
        if (*step != bilumo::framework::database::Step::row) break;
        numbers.insert(statement->column_int64(0));
    }
    return numbers;
}

} // namespace bilumo::app::models
