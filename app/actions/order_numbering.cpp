/*
 * Allocates an order number within the caller's write transaction. number_order advances the day's
 * counter first; the result carries both the sequential value and the floor for random numbers. It
 * then either walks upward from that value or hands the floor to random_number, which works
 * through one power-of-ten range at a time. Nothing here commits, so a moved counter or raised
 * floor lasts only if the caller commits.
 */
#include "app/actions/order_numbering.hpp"

#include "app/models/order_counter_store.hpp"

#include <random>

namespace bilumo::app::actions {

namespace {

// Random draws probed against the index before a range is searched exhaustively: a range stays
// cheap until it is nearly full, and an exhaustive search happens only then.
constexpr int kRandomProbes = 8;

Result<std::int64_t> random_number(bilumo::framework::database::Transaction& transaction,
                                   std::int64_t outlet_id, std::chrono::year_month_day date,
                                   std::int64_t floor, const NumberPicker& pick) {
    // Picks the range holding the floor: any floor up to 999 keeps 100 to 999, a floor of 1000
    // gives 1000 to 9999.
    std::int64_t low = 100;
    while (low * 10 <= floor) low *= 10;
    for (;; low *= 10) {
        const std::int64_t high = low * 10 - 1;
        // Retrying on a taken draw keeps the pick uniform among the free numbers.
        for (int probe = 0; probe < kRandomProbes; ++probe) {
            const std::int64_t number = pick(low, high);
            auto taken =
                models::order_number_taken(transaction.connection(), outlet_id, date, number);
            if (!taken) return taken.error();
            if (!*taken) return number;
        }
        auto used =
            models::used_order_numbers(transaction.connection(), outlet_id, date, low, high);
        if (!used) return used.error();
        const auto free = high - low + 1 - static_cast<std::int64_t>(used->size());
        // The raised floor is stored so that later orders start beyond the full range; continue
        // still runs low *= 10 for this one.
        if (free <= 0) {
            if (auto raised = models::raise_random_floor(transaction, outlet_id, date, low * 10);
                !raised)
                return raised.error();
            continue;
        }
        // Counts free numbers, not positions: if only 537 is free, pick(0, 0) gives 0 and the scan
        // returns 537.
        std::int64_t index = pick(0, free - 1);
        for (std::int64_t number = low; number <= high; ++number) {
            if (used->contains(number)) continue;
            if (index-- == 0) return number;
        }
    }
}

} // namespace

NumberPicker random_number_picker() {
    return [](std::int64_t low, std::int64_t high) {
        thread_local std::mt19937_64 generator{std::random_device{}()};
        return std::uniform_int_distribution<std::int64_t>(low, high)(generator);
    };
}

Result<std::int64_t> number_order(bilumo::framework::database::Transaction& transaction,
                                  const models::Outlet& outlet,
                                  std::chrono::year_month_day business_date,
                                  const NumberPicker& pick) {
    const std::int64_t start = outlet.first_order_number > 0 ? outlet.first_order_number : 1;
    auto counter = models::next_order_counter(transaction, outlet.id, business_date, start);
    if (!counter) return counter.error();
    if (outlet.random_order_numbers) {
        return random_number(transaction, outlet.id, business_date, counter->random_floor, pick);
    }
    std::int64_t number = counter->last_number;
    // Each taken number advances the stored counter again: at 2, with 2 and 3 taken, it ends on 4.
    while (true) {
        auto taken =
            models::order_number_taken(transaction.connection(), outlet.id, business_date, number);
        if (!taken) return taken.error();
        if (!*taken) return number;
        auto next = models::next_order_counter(transaction, outlet.id, business_date, start);
        if (!next) return next.error();
        number = next->last_number;
    }
}

} // namespace bilumo::app::actions
