// Order numbering through one busy business day: 20,000 orders numbered and inserted on the same
// date, sequential and random, timing the numbering of each order inside its write transaction.
// Prints the mean of the first and the last 1,000 and their ratio (flat means 1.0), and beside it
// the reading of every number of the day that each order used to pay.
// Build with -DBILUMO_BENCH=ON (Release) and run ./build/bench_numbering [orders].
#include "app/actions/order_numbering.hpp"
#include "app/database/migrations/migrations.hpp"
#include "app/models/business_store.hpp"
#include "app/models/outlet_store.hpp"
#include "framework/database/migrator.hpp"
#include "framework/database/testing.hpp"

#include <chrono>
#include <cstdio>
#include <numeric>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using bilumo::framework::database::Transaction;
namespace models = bilumo::app::models;

template <class T> T must(bilumo::Result<T> result) {
    if (!result) throw std::runtime_error(result.error().message());
    return std::move(result).value();
}

constexpr std::chrono::year_month_day kDay{std::chrono::year{2030}, std::chrono::January,
                                           std::chrono::day{1}};

// The whole day's numbers read into a set, as every order did before the counter and probes.
void scan_day(Transaction& transaction, const models::Outlet& outlet) {
    auto statement = must(transaction.connection().query(
        "SELECT number FROM orders WHERE outlet_id = ? AND business_date = '2030-01-01'",
        outlet.id));
    std::vector<std::int64_t> numbers;
    while (must(statement.step()) == bilumo::framework::database::Step::row) {
        numbers.push_back(statement.column_int64(0));
    }
}

struct Day {
    double first_us = 0, last_us = 0;
};

// Numbers `orders` orders (100 per transaction so fsyncs do not drown the figure) and returns
// the mean numbering time of the first and the last thousand.
Day run_day(bool random, bool scan, int orders) {
    bilumo::framework::database::testing::TemporaryDatabase database;
    must(bilumo::framework::database::run_migrations(*database,
                                                     bilumo::app::database::migrations::all()));
    auto setup = must(database->begin());
    models::Business business;
    business.name = "Kopi Senja";
    business = must(models::insert_business(setup, business));
    models::Outlet outlet;
    outlet.business_id = business.id;
    outlet.name = "Pusat";
    outlet = must(models::insert_outlet(setup, outlet));
    must(setup.commit());
    outlet.random_order_numbers = random;

    const auto pick = bilumo::app::actions::random_number_picker();
    std::vector<double> took;
    took.reserve(static_cast<std::size_t>(orders));
    for (int done = 0; done < orders;) {
        auto transaction = must(database->begin());
        for (int i = 0; i < 100 && done < orders; ++i, ++done) {
            const auto began = Clock::now();
            if (scan) scan_day(transaction, outlet);
            const auto number =
                must(bilumo::app::actions::number_order(transaction, outlet, kDay, pick));
            took.push_back(std::chrono::duration<double, std::micro>(Clock::now() - began).count());
            must(transaction.connection().run(
                "INSERT INTO orders (business_id, outlet_id, number, business_date, type,"
                " source_name, status, payment_status, subtotal, total, receipt_token,"
                " created_by_name) VALUES (?, ?, ?, '2030-01-01', 'takeaway', 'Walk-in', 'new',"
                " 'unpaid', 0, 0, ?, 'Kasir')",
                business.id, outlet.id, number, "token-" + std::to_string(done)));
        }
        must(transaction.commit());
    }
    const auto mean = [&](std::size_t from) {
        const std::size_t count = std::min<std::size_t>(1000, took.size());
        return std::accumulate(took.begin() + static_cast<std::ptrdiff_t>(from),
                               took.begin() + static_cast<std::ptrdiff_t>(from + count), 0.0) /
               static_cast<double>(count);
    };
    return {mean(0), mean(took.size() - std::min<std::size_t>(1000, took.size()))};
}

} // namespace

int main(int argc, char** argv) {
    const int orders = argc > 1 ? std::stoi(argv[1]) : 20000;
    std::printf("%d orders on one business day; numbering time per order (mean of 1,000)\n",
                orders);
    for (const bool random : {false, true}) {
        for (const bool scan : {false, true}) {
            const Day day = run_day(random, scan, orders);
            std::printf("%-10s %-26s first %7.1f us  last %7.1f us  last/first %5.2f\n",
                        random ? "random" : "sequential",
                        scan ? "+ reading the day's numbers" : "counter and probes", day.first_us,
                        day.last_us, day.last_us / day.first_us);
        }
    }
    return 0;
}
