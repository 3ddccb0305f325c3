#pragma once

#include "framework/database/connection.hpp"
#include "framework/database/transaction.hpp"
#include "framework/result.hpp"

#include <chrono>
#include <cstdint>
#include <unordered_set>

namespace bilumo::app::models {

// The outlet's next counter value for the business date: `start` on the day's first call,
// afterwards the larger of the last value + 1 and `start` (so raising the start number mid-day
// makes the next order jump to it). Runs inside the write transaction, so numbering is atomic.
[[nodiscard]] Result<std::int64_t>
next_order_counter(bilumo::framework::database::Transaction& transaction, std::int64_t outlet_id,
                   std::chrono::year_month_day business_date, std::int64_t start);

// The numbers the outlet's orders of that business date already carry.
[[nodiscard]] Result<std::unordered_set<std::int64_t>>
used_order_numbers(bilumo::framework::database::Connection& connection, std::int64_t outlet_id,
                   std::chrono::year_month_day business_date);

} // namespace bilumo::app::models
