/*
 * Keeps one counter row per outlet and business date and answers which order numbers that day
 * already uses. next_order_counter creates or advances the row and also returns its random_floor,
 * which raise_random_floor lifts. The two lookups read the orders table itself, not the counter,
 * so they see numbers however they were chosen.
 */
#include "app/models/order_counter_store.hpp"

#include "framework/database/statement.hpp"
#include "framework/time/time_text.hpp"

namespace bilumo::app::models {

// One upsert both reads and advances the counter. With `start` 100 the first call of a day gives
// 100 and the next 101; if `start` then becomes 500, MAX(102, 500) gives 500, and lowering it
// again still continues at 501.
Result<OrderCounter> next_order_counter(bilumo::framework::database::Transaction& transaction,
                                        std::int64_t outlet_id,
                                        std::chrono::year_month_day business_date,
                                        std::int64_t start) {
    auto statement = transaction.connection().query(
        "INSERT INTO order_counters (outlet_id, business_date, last_number) VALUES (?, ?, ?)"
        " ON CONFLICT (outlet_id, business_date) DO UPDATE SET"
        " last_number = MAX(order_counters.last_number + 1, excluded.last_number)"
        " RETURNING last_number, random_floor",
        outlet_id, time::to_date_text(business_date), start);
    if (!statement) return statement.error();
    auto step = statement->step();
    if (!step) return step.error();
    if (*step != bilumo::framework::database::Step::row) {
        return Failure::internal("order counter upsert returned no row");
    }
    // Copied out before the statement moves on, in the order of the RETURNING list.
    OrderCounter counter{statement->column_int64(0), statement->column_int64(1)};
    if (auto rest = statement->run(); !rest) return rest.error();
    return counter;
}

// Only ever raises: a floor of 40 stays 40 when 25 is passed. It does not create the row, so
// next_order_counter must have run for that outlet and date first.
Result<void> raise_random_floor(bilumo::framework::database::Transaction& transaction,
                                std::int64_t outlet_id, std::chrono::year_month_day business_date,
                                std::int64_t floor) {
    return transaction.connection().run(
        "UPDATE order_counters SET random_floor = MAX(random_floor, ?)"
        " WHERE outlet_id = ? AND business_date = ?",
        floor, outlet_id, time::to_date_text(business_date));
}

Result<bool> order_number_taken(bilumo::framework::database::Connection& connection,
                                std::int64_t outlet_id, std::chrono::year_month_day business_date,
                                std::int64_t number) {
    auto statement = connection.query(
        "SELECT 1 FROM orders WHERE outlet_id = ? AND business_date = ? AND number = ?", outlet_id,
        time::to_date_text(business_date), number);
    if (!statement) return statement.error();
    auto step = statement->step();
    if (!step) return step.error();
    // The selected 1 is never read; a row being there is the answer.
    const bool taken = *step == bilumo::framework::database::Step::row;
    if (auto rest = statement->run(); !rest) return rest.error();
    return taken;
}

// Both bounds are included, and `low` above `high` gives an empty set. A failing step drops the
// numbers gathered so far and returns the error.
Result<std::unordered_set<std::int64_t>>
used_order_numbers(bilumo::framework::database::Connection& connection, std::int64_t outlet_id,
                   std::chrono::year_month_day business_date, std::int64_t low, std::int64_t high) {
    auto statement = connection.query("SELECT number FROM orders WHERE outlet_id = ? AND"
                                      " business_date = ? AND number BETWEEN ? AND ?",
                                      outlet_id, time::to_date_text(business_date), low, high);
    if (!statement) return statement.error();
    std::unordered_set<std::int64_t> numbers;
    while (true) {
        auto step = statement->step();
        if (!step) return step.error();
        if (*step != bilumo::framework::database::Step::row) break;
        numbers.insert(statement->column_int64(0));
    }
    return numbers;
}

} // namespace bilumo::app::models
