/*
 * Chooses the number of a new order for one outlet and business date. number_order advances the
 * stored counter, reads the numbers already used that day, then either steps the counter past used
 * ones or gives the set to random_free_number, which draws through the NumberPicker.
 */
#include "app/actions/order_numbering.hpp"

#include "app/models/order_counter_store.hpp"

#include <random>
#include <vector>

namespace bilumo::app::actions {

NumberPicker random_number_picker() {
    return [](std::int64_t low, std::int64_t high) {
        thread_local std::mt19937_64 generator{std::random_device{}()};
        return std::uniform_int_distribution<std::int64_t>(low, high)(generator);
    };
}

std::int64_t random_free_number(const std::unordered_set<std::int64_t>& used,
                                const NumberPicker& pick) {
    // The ranges run 100 to 999, then 1000 to 9999 (999 * 10 + 9), and so on; a full range moves
    // on to the next.
    for (std::int64_t low = 100, high = 999;; low *= 10, high = high * 10 + 9) {
        // Counting first keeps the common case (few numbers used) free of a 900-entry list.
        std::int64_t taken = 0;
        for (std::int64_t number : used) {
            if (number >= low && number <= high) ++taken;
        }
        const std::int64_t free = high - low + 1 - taken;
        if (free <= 0) continue;
        // The index counts free numbers only. With 100 and 102 used, index 1 passes over 101 and
        // returns 103.
        std::int64_t index = pick(0, free - 1);
        for (std::int64_t number = low; number <= high; ++number) {
            if (used.contains(number)) continue;
            if (index-- == 0) return number;
        }
    }
}

Result<std::int64_t> number_order(bilumo::framework::database::Transaction& transaction,
                                  const models::Outlet& outlet,
                                  std::chrono::year_month_day business_date,
                                  const NumberPicker& pick) {
    // A zero or negative start number falls back to 1.
    const std::int64_t start = outlet.first_order_number > 0 ? outlet.first_order_number : 1;
    auto counter = models::next_order_counter(transaction, outlet.id, business_date, start);
    if (!counter) return counter.error();
    auto used = models::used_order_numbers(transaction.connection(), outlet.id, business_date);
    if (!used) return used.error();
    if (outlet.random_order_numbers) return random_free_number(*used, pick);

    std::int64_t number = *counter;
    // Each number skipped also advances the stored counter, so later orders do not step through it
    // again.
    while (used->contains(number)) {
        auto next = models::next_order_counter(transaction, outlet.id, business_date, start);
        if (!next) return next.error();
        number = *next;
    }
    return number;
}

} // namespace bilumo::app::actions
