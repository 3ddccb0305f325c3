#pragma once

#include "app/models/outlet.hpp"
#include "framework/database/transaction.hpp"
#include "framework/result.hpp"

#include <chrono>
#include <cstdint>
#include <functional>

namespace bilumo::app::actions {

// Picks a number uniformly from [low, high]; tests give a fixed sequence.
using NumberPicker = std::function<std::int64_t(std::int64_t low, std::int64_t high)>;

// A picker drawing from a per-thread generator seeded from the system's entropy.
[[nodiscard]] NumberPicker random_number_picker();

// The next order number of the outlet for the business date, inside the write transaction: the
// counter always advances; sequential numbering skips numbers already used that day (by random
// numbering or an earlier start number); random numbering ignores the counter's value and picks
// uniformly among the free numbers of three digits, then four, and so on, so a day's numbers stay
// short until every shorter one is used. Each costs a few index probes however full the day is.
[[nodiscard]] Result<std::int64_t>
number_order(bilumo::framework::database::Transaction& transaction, const models::Outlet& outlet,
             std::chrono::year_month_day business_date, const NumberPicker& pick);

} // namespace bilumo::app::actions
