// Order placement through HTTP (3 lines, options, immediate cash payment) with 1, 4 and 16
// concurrent terminals, against the same rows written by a bare SQLite loop with the same pragmas
// and one transaction per order. Prints throughput, p50/p99 latency and the ratio to the bare
// loop, and how many write transactions and COMMITs each order cost. Build with -DBILUMO_BENCH=ON
// (Release) and run ./build/bench_place_orders [seconds].
#include "framework/crypto/crypto.hpp"
#include "framework/database/connection.hpp"
#include "tests/support/shop.hpp"
#include "tests/support/test_app.hpp"
#include "tests/support/test_browser.hpp"

#include <boost/json.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace json = boost::json;
using Clock = std::chrono::steady_clock;
using bilumo::tests::Shop;
using bilumo::tests::TestApp;
using bilumo::tests::TestBrowser;

// Both kinds of run report through this struct. The bare loop fills in the throughput, latencies
// and order count, and leaves failures, transactions and commits at 0 because it throws on an
// error and runs one known transaction per order.
struct Figures {
    double per_second = 0;
    double p50_ms = 0;
    double p99_ms = 0;
    std::size_t orders = 0;
    std::size_t failures = 0;
    double transactions = 0; // write transactions per order
    double commits = 0;      // COMMITs per order
};

// Sorts the caller's vector in place and takes the value at the rounded-down rank, with no
// interpolation. With 200 values a share of 0.99 gives 0.99 * 199 = 197.01, so index 197. An empty
// vector gives 0, which keeps values.size() - 1 from wrapping round.
double percentile(std::vector<double>& values, double share) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const auto index = static_cast<std::size_t>(share * static_cast<double>(values.size() - 1));
    return values[index];
}

// With `round_trip`, each order is what the register sends: the POST asking for a partial
// answer of the open bills, and the redirected partial reload of /pos that carries the flash.
Figures through_http(TestApp& app, Shop& shop, const json::object& body, int clients,
                     std::chrono::seconds duration, bool round_trip) {
    // Every client gets its own browser, set up before the counters and the clock are read, so
    // that preparing the terminals is charged neither to the throughput nor to the writes per
    // order.
    std::vector<std::unique_ptr<TestBrowser>> browsers;
    for (int i = 0; i < clients; ++i) {
        browsers.push_back(shop.staff(bilumo::app::models::Role::cashier, "Kasir"));
        if (round_trip) browsers.back()->visit("/pos");
    }
    bilumo::tests::RequestOptions options;
    if (round_trip) {
        options.follow = true;
        options.only = {"openBills"};
        options.partial_component = "Pos";
    }
    // Read on both sides of the run, since only the difference belongs to these orders. The bare
    // loop and the earlier HTTP runs use the same database file.
    const auto writes_before = app.database().write_counts();
    std::mutex mutex;
    std::vector<double> latencies;
    std::atomic<std::size_t> failures{0};
    const auto start = Clock::now();
    // The deadline is checked only before an order is sent. One already on its way is finished and
    // counted, which is why the throughput divides by the time measured after the joins and not by
    // the requested duration.
    const auto until = start + duration;
    std::vector<std::thread> threads;
    for (auto& browser : browsers) {
        // The browser pointer is captured by value because the loop variable changes while the
        // thread runs. Everything else is captured by reference and stays alive because the
        // threads are joined before this function returns.
        threads.emplace_back([&, terminal = browser.get()] {
            // Each thread collects its own times and merges them once at the end, so the terminals
            // don't wait for each other's lock between orders.
            std::vector<double> mine;
            while (Clock::now() < until) {
                const auto sent = Clock::now();
                auto answer = terminal->post("/orders", body, options);
                const auto took = std::chrono::duration<double, std::milli>(Clock::now() - sent);
                // With the round trip the redirect has been followed, so success is the 200 of the
                // reloaded page. Without it the redirect itself is the sign that the order was
                // placed.
                if (round_trip ? answer.status == 200 : answer.is_redirect()) {
                    mine.push_back(took.count());
                } else {
                    // A failed order is counted but its time is left out, so quick refusals cannot
                    // improve the percentiles.
                    ++failures;
                }
            }
            std::lock_guard lock(mutex);
            latencies.insert(latencies.end(), mine.begin(), mine.end());
        });
    }
    // After the joins no thread touches latencies or failures any more, so the code below reads
    // them without the lock.
    for (auto& thread : threads) thread.join();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const auto writes_after = app.database().write_counts();
    Figures figures;
    figures.orders = latencies.size();
    figures.failures = failures.load();
    // At least 1, so that a run in which nothing was placed doesn't divide by zero. For example,
    // 500 placed orders and 1,000 more transactions on the counter give 2.00 per order.
    const double placed = static_cast<double>(std::max<std::size_t>(figures.orders, 1));
    figures.transactions =
        static_cast<double>(writes_after.transactions - writes_before.transactions) / placed;
    figures.commits = static_cast<double>(writes_after.commits - writes_before.commits) / placed;
    figures.per_second = static_cast<double>(latencies.size()) / seconds;
    figures.p50_ms = percentile(latencies, 0.50);
    figures.p99_ms = percentile(latencies, 0.99);
    return figures;
}

// The rows one placed and paid order writes, with the statements the server's transaction runs,
// but no HTTP, session, validation, menu read or JSON.
Figures bare_loop(const std::filesystem::path& file, std::int64_t business, std::int64_t outlet,
                  std::int64_t item, std::chrono::seconds duration) {
    auto opened = bilumo::framework::database::Connection::open(file);
    if (!opened) throw std::runtime_error(opened.error().message());
    auto& db = **opened;
    std::vector<double> latencies;
    const auto start = Clock::now();
    const auto until = start + duration;
    for (std::int64_t n = 0; Clock::now() < until; ++n) {
        const auto began = Clock::now();
        // Fixed texts keep clock reads and date formatting out of the baseline, and put all its
        // orders on one business day and thus on one counter row.
        const std::string now = "2030-01-01 10:00:00";
        const std::string date = "2030-01-01";
        // IMMEDIATE takes SQLite's write lock at the start, not at the first write. From here on
        // ok carries the outcome: once a step fails, the guarded statements after it are skipped.
        bool ok = db.exec("BEGIN IMMEDIATE").has_value();
        std::int64_t number = 0;
        {
            // The first order of the day inserts the counter row with 1. Later ones meet the
            // conflict and take the higher of the next number and 1, so a stored 41 becomes
            // MAX(42, 1) = 42, handed back by RETURNING.
            auto counter =
                db.query("INSERT INTO order_counters (outlet_id, business_date, last_number) "
                         "VALUES (?, ?, 1)"
                         " ON CONFLICT (outlet_id, business_date) DO UPDATE SET"
                         " last_number = MAX(order_counters.last_number + 1, excluded.last_number)"
                         " RETURNING last_number",
                         outlet, date);
            ok = ok && counter && counter->step().has_value();
            // The number has to be read while the statement stands on its row, before it is run
            // on.
            if (ok) number = counter->column_int64(0);
            if (counter) (void)counter->run();
        }
        {
            // The probe sequential numbering makes for a number another order may hold.
            auto taken = db.query("SELECT 1 FROM orders WHERE outlet_id = ? AND business_date = ?"
                                  " AND number = ?",
                                  outlet, date, number);
            // Only an error counts here. Whether the probe found a row is not looked at, as the
            // statement is run for its cost.
            ok = ok && taken && taken->run().has_value();
        }
        ok =
            ok && db.run("INSERT INTO orders (business_id, outlet_id, number, business_date, type,"
                         " source_name, status, payment_status, subtotal, total, receipt_token,"
                         " created_by_name, created_at, updated_at) VALUES (?, ?, ?, ?,"
                         " 'takeaway', 'Walk-in', 'new', 'unpaid', 66000, 66000, ?, 'Kasir', ?, ?)",
                         business, outlet, number, date,
                         bilumo::framework::crypto::random_alphanumeric(22), now, now)
                      .has_value();
        // Must be read straight after the insert into orders, because the inserts that follow
        // would replace the rowid with their own.
        const std::int64_t order = db.last_insert_rowid();
        ok = ok && db.run("INSERT INTO order_rounds (order_id, number, status, created_by_name,"
                          " created_at, updated_at) VALUES (?, 1, 'new', 'Kasir', ?, ?)",
                          order, now, now)
                       .has_value();
        // Three lines of 22,000 make up the 66,000 written as the order's total. The loop ends at
        // the first insert that fails.
        for (int line = 0; ok && line < 3; ++line) {
            ok = db.run("INSERT INTO order_items (order_id, round, item_id, item_name, unit_price,"
                        " quantity, line_total, modifiers) VALUES (?, 1, ?, 'Kopi', 22000, 1,"
                        " 22000, '[{\"option_id\":1,\"group_name\":\"Gula\",\"option_name\":"
                        "\"Ekstra\",\"price_delta\":1000}]')",
                        order, item)
                     .has_value();
        }
        ok = ok && db.run("INSERT INTO order_events (order_id, type, to_status, round, actor_name,"
                          " created_at) VALUES (?, 'created', 'new', 1, 'Kasir', ?)",
                          order, now)
                       .has_value();
        // The change is the cash received less the amount due: 100,000 - 66,000 = 34,000.
        ok = ok && db.run("INSERT INTO payments (order_id, method, amount, amount_received,"
                          " change_amount, status, recorded_by_name, paid_at, created_at,"
                          " updated_at) VALUES (?, 'cash', 66000, 100000, 34000, 'succeeded',"
                          " 'Kasir', ?, ?, ?)",
                          order, now, now, now)
                       .has_value();
        ok = ok && db.run("UPDATE orders SET payment_status = 'paid', paid_at = ?, updated_at = ?"
                          " WHERE id = ? AND payment_status = 'unpaid'",
                          now, now, order)
                       .has_value();
        ok = ok && db.run("INSERT INTO order_events (order_id, type, actor_name, created_at)"
                          " VALUES (?, 'payment_recorded', 'Kasir', ?)",
                          order, now)
                       .has_value();
        ok = ok && db.exec("COMMIT").has_value();
        // An incomplete order ends the benchmark instead of being skipped, since the HTTP figures
        // are divided by this loop's throughput. The COMMIT above is reached only when all steps
        // before it succeeded.
        if (!ok) throw std::runtime_error("bare loop failed at order " + std::to_string(n));
        latencies.push_back(
            std::chrono::duration<double, std::milli>(Clock::now() - began).count());
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    Figures figures;
    figures.orders = latencies.size();
    figures.per_second = static_cast<double>(latencies.size()) / seconds;
    figures.p50_ms = percentile(latencies, 0.50);
    figures.p99_ms = percentile(latencies, 0.99);
    return figures;
}

} // namespace

// The argument is the length of each run, not of the whole benchmark. One bare run and six HTTP
// runs follow, so the default of 5 seconds takes about 35 seconds plus setup.
int main(int argc, char** argv) {
    const std::chrono::seconds duration(argc > 1 ? std::stoi(argv[1]) : 5);
    TestApp app;
    Shop shop(app);
    shop.exec("UPDATE outlets SET kitchen_enabled = 1");
    // The prices here tie in with the request below: 18,000 + 1,000 + 3,000 = 22,000 a line, times
    // three lines is the expected total and payment of 66,000. Changing one means changing the
    // others, and the amounts written in bare_loop.
    const auto coffee = shop.item("Kopi Susu", 18000);
    const auto sugar = shop.group("Gula", 1, 1);
    const auto extra = shop.option(sugar, "Ekstra", 1000);
    const auto ice = shop.group("Es", 0, 1);
    const auto less_ice = shop.option(ice, "Sedikit", 3000);
    shop.link(coffee, {sugar, ice});
    json::array items;
    for (int i = 0; i < 3; ++i) {
        items.push_back(json::object{{"item_id", coffee},
                                     {"modifier_option_ids", json::array{extra, less_ice}},
                                     {"quantity", 1}});
    }
    const json::object body{
        {"type", "takeaway"},
        {"source_id", shop.source("walk_in")},
        {"items", items},
        {"expected_total", 66000},
        {"payment",
         json::object{{"method", "cash"}, {"amount", 66000}, {"amount_received", 100000}}}};

    // Runs first because each HTTP line prints its ratio to it. Its rows stay in the file, so the
    // HTTP runs work on a database that already holds them and the orders of the runs before.
    const Figures bare =
        bare_loop(app.database().file(), shop.business(), shop.outlet(), coffee, duration);
    std::printf("bare SQLite loop: %8.0f orders/s  p50 %6.2f ms  p99 %6.2f ms  (%zu orders)\n",
                bare.per_second, bare.p50_ms, bare.p99_ms, bare.orders);
    for (const bool round_trip : {false, true}) {
        for (int clients : {1, 4, 16}) {
            const Figures http = through_http(app, shop, body, clients, duration, round_trip);
            std::printf("%-14s %2d clients: %6.0f orders/s  p50 %6.2f ms  p99 %6.2f ms  (%zu"
                        " orders, %zu failed)  = %.2f of the bare loop, p99/p50 %.1f;"
                        " per order %.2f write transactions, %.2f COMMITs\n",
                        round_trip ? "POST + reload," : "POST alone,", clients, http.per_second,
                        http.p50_ms, http.p99_ms, http.orders, http.failures,
                        http.per_second / bare.per_second, http.p99_ms / http.p50_ms,
                        http.transactions, http.commits);
        }
    }
    return 0;
}
