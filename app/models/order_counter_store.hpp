#pragma once

#include "framework/database/connection.hpp"
#include "framework/database/transaction.hpp"
#include "framework/result.hpp"

#include <chrono>
#include <cstdint>
#include <unordered_set>

namespace bilumo::app::models {

// The outlet's numbering state for one business date.
struct OrderCounter {
    std::int64_t last_number = 0;
    std::int64_t random_floor = 100; // random numbers below this are all taken
};

// Advances the outlet's counter for the business date and returns it: `start` on the day's first
// call, afterwards the larger of the last value + 1 and `start` (so raising the start number
// mid-day makes the next order jump to it). Runs inside the write transaction, so numbering is
// atomic.
[[nodiscard]] Result<OrderCounter>
next_order_counter(bilumo::framework::database::Transaction& transaction, std::int64_t outlet_id,
                   std::chrono::year_month_day business_date, std::int64_t start);

// Records that every random number below `floor` is taken that day.
[[nodiscard]] Result<void> raise_random_floor(bilumo::framework::database::Transaction& transaction,
                                              std::int64_t outlet_id,
                                              std::chrono::year_month_day business_date,
                                              std::int64_t floor);

// Whether one of the outlet's orders of that business date carries `number` (an index probe).
[[nodiscard]] Result<bool> order_number_taken(bilumo::framework::database::Connection& connection,
                                              std::int64_t outlet_id,
                                              std::chrono::year_month_day business_date,
                                              std::int64_t number);

// The numbers in [low, high] the outlet's orders of that business date already carry.
[[nodiscard]] Result<std::unordered_set<std::int64_t>>
used_order_numbers(bilumo::framework::database::Connection& connection, std::int64_t outlet_id,
                   std::chrono::year_month_day business_date, std::int64_t low, std::int64_t high);

} // namespace bilumo::app::models
