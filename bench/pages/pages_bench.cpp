// Read-page figures, measured side by side in one run on this machine:
//   - GET /reports for one outlet day of 2,000 orders (8,000 lines, a payment for each paid
//     order), as a full page visit and as the live reload of `report` alone;
//   - GET /pos with a 300-item menu (two variants and two groups of three options per item), also
//     against the scan plus Boost.JSON serializing the page's own JSON;
//   - gzip of the big answers (/pos, /reports and its reload) at several zlib levels: time and
//     bytes, and /pos through HTTP with gzip at the level the server uses;
//   - the register's live reload of its open bills (5 open today) before and after a year of
//     history (73,000 settled orders), and the same without the index on open orders;
// each next to a bare SQLite scan of the same rows (prepared statements, every column read), the
// floor any page built from those rows could reach. Times are wall time per request through HTTP
// on the loopback interface, median and 90th percentile of the measured runs.
// Usage: bench_pages_bench [runs]   (built with -DBILUMO_BENCH=ON, never by the test build)
#include "app/models/category_store.hpp"
#include "app/models/item_store.hpp"
#include "app/models/modifier_group_store.hpp"
#include "app/models/order_item_store.hpp"
#include "app/models/order_round_store.hpp"
#include "app/models/order_store.hpp"
#include "app/models/outlet_store.hpp"
#include "app/models/payment_store.hpp"
#include "framework/database/transaction.hpp"
#include "framework/http/compression.hpp"
#include "framework/page/page_json.hpp"
#include "framework/time/time_text.hpp"
#include "tests/support/test_app.hpp"
#include "tests/support/test_browser.hpp"

#include <boost/json.hpp>

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace m = bilumo::app::models;
using bilumo::tests::TestApp;
using bilumo::tests::TestBrowser;
using Clock = std::chrono::steady_clock;

// Together these give 8,000 lines. Every order with n % 10 == 5 is unpaid, so 1,800 orders get a
// payment and the report's scan reads 2,000 + 8,000 + 1,800 = 11,800 rows.
constexpr int kOrders = 2000;
constexpr int kLinesPerOrder = 4;
// With the loops in lay_out_menu this makes 15 categories, 600 variants, 600 groups and 1,800
// options.
constexpr int kMenuItems = 300;

// Unwraps a result or throws with the name of the step in front of the database's message. The
// handler in main prints that text, so a failed setup step can be told from the others.
template <class T> T must(bilumo::Result<T> result, const char* what) {
    if (!result) throw std::runtime_error(std::string(what) + ": " + result.error().message());
    return std::move(*result);
}
// The same for results that carry no value, where there is nothing to dereference or return.
void must(bilumo::Result<void> result, const char* what) {
    if (!result) throw std::runtime_error(std::string(what) + ": " + result.error().message());
}

struct Figures {
    double median_ms = 0;
    double p90_ms = 0;
};

// Calls once three times untimed and then runs times timed, so whatever the callback stores by
// reference comes from the last call. An exception from it ends the measurement. At least one run
// is required, as the ranks below index into times.
Figures measure(int runs, const std::function<void()>& once) {
    for (int i = 0; i < 3; ++i) once(); // warm the statement caches and the page cache
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto start = Clock::now();
        once();
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    // The ranks are rounded down to an index. With 30 runs the median is index 15 and the 90th
    // percentile index 27. With the minimum of 5 they are 2 and 4, so the latter is the slowest
    // run.
    return {times[times.size() / 2], times[std::min(times.size() - 1, times.size() * 9 / 10)]};
}

// The menu: one category per 20 items, each item with two variants and two groups of three
// options; ids of the items for the order lines.
std::vector<std::int64_t> lay_out_menu(TestApp& app, std::int64_t business) {
    // The whole menu goes into one transaction, which saves a commit for each of its thousands of
    // rows.
    auto transaction = must(app.database().begin(), "begin");
    std::vector<std::int64_t> items;
    std::int64_t category = 0;
    for (int i = 0; i < kMenuItems; ++i) {
        // A new category starts at items 0, 20, 40 and so on, and its id serves the nineteen items
        // after it as well.
        if (i % 20 == 0) {
            m::Category c;
            c.business_id = business;
            c.name = "Kategori " + std::to_string(i / 20);
            category = must(m::insert_category(transaction, c), "category").id;
        }
        m::Item item;
        item.business_id = business;
        item.category_id = category;
        item.name = "Menu " + std::to_string(i);
        item.description = "Racikan rumah nomor " + std::to_string(i);
        // Prices repeat within each category, from 15,000 for its first item to 15,000 + 500 * 19
        // = 24,500 for its last.
        item.price = 15000 + 500 * (i % 20);
        const auto item_id = must(m::insert_item(transaction, item), "item").id;
        items.push_back(item_id);
        for (int v = 0; v < 2; ++v) {
            m::ItemVariant variant;
            variant.item_id = item_id;
            variant.name = v == 0 ? "Kecil" : "Besar";
            variant.price = item.price + 4000 * v;
            must(m::insert_item_variant(transaction, variant), "variant");
        }
        // Each item gets groups of its own and shares none, so the number of groups and options
        // the register has to read grows with the menu.
        std::vector<std::int64_t> groups;
        for (int g = 0; g < 2; ++g) {
            m::ModifierGroup group;
            group.business_id = business;
            group.name = "Pilihan " + std::to_string(i) + "-" + std::to_string(g);
            group.max_select = 1;
            const auto group_id = must(m::insert_modifier_group(transaction, group), "group").id;
            groups.push_back(group_id);
            for (int o = 0; o < 3; ++o) {
                m::ModifierOption option;
                option.modifier_group_id = group_id;
                option.name = "Opsi " + std::to_string(o);
                option.price_delta = 1000 * o;
                must(m::insert_modifier_option(transaction, option), "option");
            }
        }
        // Comes after the loop because the links need the ids that the inserted groups were given.
        must(m::replace_modifier_links(transaction, item_id, groups), "links");
    }
    must(transaction.commit(), "commit");
    // Position i holds the id of the item named "Menu i". place_day relies on that when it builds
    // a line's name from the index.
    return items;
}

// One business day of the outlet: 85 % paid (cash, QRIS or card), 10 % unpaid, 5 % cancelled,
// spread over the opening hours.
void place_day(TestApp& app, std::int64_t business, std::int64_t outlet,
               std::chrono::year_month_day date, const std::vector<std::int64_t>& items) {
    // One transaction holds the orders and the UPDATE at the end, which has to come last to reach
    // all the rows. It sets each time from the order's id: id 90 gives 02:00 plus 90 minutes,
    // 03:30 UTC, which is 10:30 at +07:00.
    auto transaction = must(app.database().begin(), "begin");
    for (int n = 0; n < kOrders; ++n) {
        m::Order order;
        order.business_id = business;
        order.outlet_id = outlet;
        // The numbers are assigned here directly, 1 to 2,000, without going through the order
        // counter.
        order.number = n + 1;
        order.business_date = date;
        order.source_code = n % 7 == 0 ? "gofood" : "walk_in";
        order.source_name = n % 7 == 0 ? "GoFood" : "Offline / Walk-in";
        // Cancelled orders have n % 20 == 0 and unpaid ones n % 10 == 5, so no order is both. That
        // gives 100 cancelled, 200 unpaid and 1,700 completed and paid, and each cancelled order
        // has a payment to refund.
        order.status = n % 20 == 0 ? m::OrderStatus::cancelled : m::OrderStatus::completed;
        order.payment_status = n % 10 == 5 ? m::PaymentStatus::unpaid : m::PaymentStatus::paid;
        order.receipt_token = "bench-receipt-token-" + std::to_string(n);
        order.created_by_name = "Kasir";
        std::vector<m::OrderItem> lines;
        for (int l = 0; l < kLinesPerOrder; ++l) {
            m::OrderItem line;
            // The first three lines belong to round 1 and the fourth to round 2, matching the two
            // rounds inserted for every order below.
            line.round = l < 3 ? 1 : 2;
            const auto index = static_cast<std::size_t>((n * 7 + l * 13) % kMenuItems);
            line.item_id = items[index];
            line.item_name = "Menu " + std::to_string(index);
            line.variant_name = l % 2 == 0 ? "Kecil" : "Besar";
            // Price and quantity follow from the position, not from the menu, so the data is the
            // same in each run. Order 0 has totals of 15,000, 31,000, 48,000 and 16,500, a
            // subtotal of 110,500.
            line.unit_price = 15000 + 500 * (l % 4);
            line.quantity = 1 + (n + l) % 3;
            line.line_total = line.unit_price * line.quantity;
            line.modifiers.push_back({std::nullopt, "Pilihan", "Opsi 1", 1000});
            order.subtotal += line.line_total;
            lines.push_back(std::move(line));
        }
        order.total = order.subtotal;
        // The lines are built before this insert because the order row needs their sum, but stored
        // after it because they need the order's id. The same id links the rounds and the payment.
        const auto stored = must(m::insert_order(transaction, order), "order");
        for (std::int32_t round = 1; round <= 2; ++round) {
            m::OrderRound r;
            r.order_id = stored.id;
            r.number = round;
            r.status = m::OrderStatus::completed;
            r.created_by_name = "Kasir";
            must(m::insert_order_round(transaction, r), "round");
        }
        for (auto& line : lines) {
            line.order_id = stored.id;
            must(m::insert_order_item(transaction, line), "line");
        }
        // Unpaid orders get no payment row, which leaves 1,800 payments for 2,000 orders.
        if (order.payment_status == m::PaymentStatus::paid) {
            m::Payment payment;
            payment.order_id = stored.id;
            payment.method = n % 3 == 0   ? m::PaymentMethod::qris
                             : n % 3 == 1 ? m::PaymentMethod::cash
                                          : m::PaymentMethod::card;
            if (payment.method == m::PaymentMethod::card) payment.method_detail = "debit";
            payment.amount = order.total;
            // A cancelled order keeps its payment row, marked as refunded, so the report has to
            // handle both kinds.
            payment.status = order.status == m::OrderStatus::cancelled
                                 ? m::PaymentRecordStatus::refunded
                                 : m::PaymentRecordStatus::succeeded;
            payment.recorded_by_name = "Kasir";
            must(m::insert_payment(transaction, payment), "payment");
        }
    }
    // Creation times across the day (09:00 to 21:00 local, +07:00), as the hour buckets see them.
    must(transaction.connection().run(
             "UPDATE orders SET created_at = datetime(?, '+2 hours', (id % 720) || ' minutes')"
             " WHERE outlet_id = ?",
             bilumo::time::to_date_text(date) + " 00:00:00", outlet),
         "spread");
    must(transaction.commit(), "commit");
}

// Reads every column of every row of each statement, as the page would need them.
class BareScan {
  public:
    // Opens a connection of its own, read-only, on the file the server is using, so the scan
    // passes through none of the application's database layer.
    explicit BareScan(const std::string& file) {
        if (sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
            throw std::runtime_error("bare scan: cannot open " + file);
        }
    }
    ~BareScan() {
        // Statements go before the connection, because sqlite3_close refuses to close while
        // prepared statements are still open.
        for (auto* statement : statements_) sqlite3_finalize(statement);
        sqlite3_close(db_);
    }
    // The object owns raw SQLite handles. A copy would finalize the same statements and close the
    // same connection a second time.
    BareScan(const BareScan&) = delete;
    BareScan& operator=(const BareScan&) = delete;

    // Adds a statement whose parameters are all the integer `value`, text `text` as ?2 when set.
    void add(const std::string& sql, std::int64_t first, const std::string& second = {}) {
        sqlite3_stmt* statement = nullptr;
        // Preparing happens once, outside the timed passes. The PERSISTENT flag tells SQLite that
        // the statement will be kept and reused for long.
        if (sqlite3_prepare_v3(db_, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &statement,
                               nullptr) != SQLITE_OK) {
            throw std::runtime_error("bare scan: " + std::string(sqlite3_errmsg(db_)));
        }
        sqlite3_bind_int64(statement, 1, first);
        // An empty second argument means that the SQL has only one parameter. SQLite counts
        // parameters from 1.
        if (!second.empty()) {
            // SQLITE_TRANSIENT makes SQLite copy the text. The caller's string may be gone by the
            // time run() steps the statement.
            sqlite3_bind_text(statement, 2, second.c_str(), -1, SQLITE_TRANSIENT);
        }
        statements_.push_back(statement);
    }

    // Rows read in one pass over every statement; `bytes_` keeps the reads from being dropped.
    std::int64_t run() {
        std::int64_t rows = 0;
        for (auto* statement : statements_) {
            // Rewinds the statement but keeps its bound values, so the same scan can be repeated
            // for each measured run.
            sqlite3_reset(statement);
            while (sqlite3_step(statement) == SQLITE_ROW) {
                ++rows;
                const int columns = sqlite3_column_count(statement);
                for (int c = 0; c < columns; ++c) {
                    // Text is touched through its length and first byte. For an empty text that
                    // byte is the terminating zero, so the read stays in bounds. All other types
                    // are read as integers, with NULL giving 0.
                    if (sqlite3_column_type(statement, c) == SQLITE_TEXT) {
                        bytes_ += sqlite3_column_bytes(statement, c);
                        bytes_ += sqlite3_column_text(statement, c)[0];
                    } else {
                        bytes_ += sqlite3_column_int64(statement, c);
                    }
                }
            }
        }
        // The count starts from zero on each call, while bytes_ goes on adding up across passes.
        return rows;
    }

  private:
    sqlite3* db_ = nullptr;
    std::vector<sqlite3_stmt*> statements_;
    std::int64_t bytes_ = 0;
};

// Called inside the timed callbacks, so that an error or another page ends the benchmark instead
// of being timed as if it were the wanted answer.
void expect_page(const bilumo::tests::BrowserResponse& response, const char* component) {
    if (response.status != 200 || !response.has_page() || response.component() != component) {
        throw std::runtime_error("unexpected answer: " + response.describe());
    }
}

// The ratio compares the medians only: 12 ms over HTTP against 3 ms for the scan prints 4.0.
void report_line(const char* what, const Figures& http, const Figures& bare, std::size_t bytes) {
    std::printf("%-34s %9.2f ms (p90 %7.2f)   bare scan %7.2f ms (p90 %6.2f)   ratio %6.1f   "
                "payload %zu bytes\n",
                what, http.median_ms, http.p90_ms, bare.median_ms, bare.p90_ms,
                http.median_ms / bare.median_ms, bytes);
}

} // namespace

int main(int argc, char** argv) {
    // The argument is raised to at least 5. Text that is not a number reads as 0 and therefore
    // also gives 5, and without an argument there are 30 runs.
    const int runs = argc > 1 ? std::max(5, std::atoi(argv[1])) : 30;
    try {
        TestApp app;
        TestBrowser owner(app);
        owner.visit("/register");
        auto registered = owner.post("/register", boost::json::object{
                                                      {"business_name", "Kopi Senja"},
                                                      {"name", "Sari"},
                                                      {"email", "sari@example.com"},
                                                      {"password", "rahasia123"},
                                                  });
        if (!registered.is_redirect()) throw std::runtime_error(registered.describe());

        // The lease is declared before the statement made from its connection, so it is destroyed
        // after it.
        auto lease = must(app.database().connection(), "connection");
        auto first = lease.get().query("SELECT id, business_id FROM outlets");
        if (!first) throw std::runtime_error("no outlet");
        // A failed step and an empty table are treated alike, as neither leaves an id to go on
        // with.
        if (auto step = first->step(); !step || *step != bilumo::framework::database::Step::row) {
            throw std::runtime_error("no outlet");
        }
        const std::int64_t outlet = first->column_int64(0);
        const std::int64_t business = first->column_int64(1);

        // The report's day lives at a second outlet, so the register's open bills stay empty and
        // /pos measures the menu.
        m::Outlet branch;
        branch.business_id = business;
        branch.name = "Zeta";
        auto transaction = must(app.database().begin(), "begin");
        const std::int64_t day_outlet = must(m::insert_outlet(transaction, branch), "outlet").id;
        must(transaction.commit(), "commit");

        // The day comes from the application's clock and not the machine's. The reports address
        // below names no date, so the orders must lie on the day the page picks by itself.
        const auto date = m::outlet_today(branch, app.clock().now());
        // The menu comes first because the order lines refer to its item ids. It belongs to the
        // business, while the orders go to the second outlet alone.
        const auto items = lay_out_menu(app, business);
        place_day(app, business, day_outlet, date, items);
        const std::string day = bilumo::time::to_date_text(date);
        const std::string file = app.database().file().string();

        // Reports: the same rows the page reads.
        BareScan report_scan(file);
        report_scan.add("SELECT * FROM orders WHERE outlet_id = ? AND business_date = ?"
                        " ORDER BY id",
                        day_outlet, day);
        // Lines are reached through their order, which is where the outlet and the business date
        // are stored. The payments below are read the same way.
        report_scan.add("SELECT order_items.* FROM order_items JOIN orders"
                        " ON orders.id = order_items.order_id"
                        " WHERE orders.outlet_id = ? AND orders.business_date = ?"
                        " ORDER BY order_items.order_id, order_items.round, order_items.id",
                        day_outlet, day);
        report_scan.add("SELECT payments.* FROM payments JOIN orders"
                        " ON orders.id = payments.order_id"
                        " WHERE orders.outlet_id = ? AND orders.business_date = ?"
                        " ORDER BY payments.id",
                        day_outlet, day);
        std::int64_t report_rows = 0;
        const auto report_bare = measure(runs, [&] { report_rows = report_scan.run(); });

        const std::string reports_url = "/reports?outlet=" + std::to_string(day_outlet);
        std::size_t page_bytes = 0;
        const auto reports_full = measure(runs, [&] {
            auto page = owner.visit(reports_url);
            expect_page(page, "Reports");
            page_bytes = page.body.size();
        });
        // An empty report would be answered quickly and look like a good figure, so this checks
        // once, outside the timing, that the page found the day's orders.
        if (owner.visit(reports_url).prop("report").at("order_count").as_int64() == 0) {
            throw std::runtime_error("the report counted nothing");
        }
        std::size_t reload_bytes = 0;
        // Asks for one prop of the page the browser is on. The visit to the reports just above is
        // what makes that page Reports, so no other visit may come between.
        const auto reports_reload = measure(runs, [&] {
            auto page = owner.reload({"report"});
            expect_page(page, "Reports");
            reload_bytes = page.body.size();
        });

        // Register: the same rows the page reads (the open bills query finds none).
        BareScan pos_scan(file);
        pos_scan.add("SELECT * FROM categories WHERE business_id = ? ORDER BY sort_order, id",
                     business);
        pos_scan.add("SELECT * FROM items WHERE business_id = ? AND is_active = 1"
                     " ORDER BY sort_order, id",
                     business);
        pos_scan.add("SELECT item_variants.* FROM item_variants JOIN items"
                     " ON items.id = item_variants.item_id WHERE items.business_id = ?"
                     " AND items.is_active = 1 ORDER BY item_variants.sort_order, item_variants.id",
                     business);
        pos_scan.add(
            "SELECT item_modifier_group.item_id, modifier_groups.* FROM item_modifier_group"
            " JOIN modifier_groups ON modifier_groups.id ="
            " item_modifier_group.modifier_group_id WHERE modifier_groups.business_id = ?"
            " ORDER BY item_modifier_group.item_id, item_modifier_group.sort_order",
            business);
        pos_scan.add("SELECT modifier_options.* FROM modifier_options JOIN modifier_groups"
                     " ON modifier_groups.id = modifier_options.modifier_group_id"
                     " WHERE modifier_groups.business_id = ?"
                     " ORDER BY modifier_options.sort_order, modifier_options.id",
                     business);
        // Sold-out items and open bills belong to an outlet, so these two statements bind the
        // outlet's id where the others bind the business's.
        pos_scan.add("SELECT item_id FROM sold_out_items WHERE outlet_id = ?", outlet);
        pos_scan.add("SELECT * FROM order_sources WHERE business_id = ? AND is_enabled = 1"
                     " ORDER BY sort_order, id",
                     business);
        pos_scan.add("SELECT * FROM orders WHERE outlet_id = ? AND payment_status = 'unpaid'"
                     " AND status <> 'cancelled' ORDER BY created_at, id",
                     outlet);
        std::int64_t pos_rows = 0;
        const auto pos_bare = measure(runs, [&] { pos_rows = pos_scan.run(); });
        // The floor of a page built from those rows: the scan plus Boost.JSON writing the very
        // JSON the page answers with.
        const boost::json::value pos_page = boost::json::parse(owner.visit("/pos").body);
        std::size_t serialized = 0;
        // The page was parsed once beforehand, so the floor holds only the scan and the writing of
        // the JSON, with no HTTP and no parsing.
        const auto pos_floor = measure(runs, [&] {
            pos_rows = pos_scan.run();
            serialized = boost::json::serialize(pos_page).size();
        });
        // The answer as it arrives, unparsed: the time is the server's, not this client's parse.
        bilumo::tests::RequestOptions unread;
        unread.read_page = false;
        std::size_t pos_bytes = 0;
        const auto pos_full = measure(runs, [&] {
            auto page = owner.visit("/pos", unread);
            // With the page left unread there is no component to compare, so the status and the
            // Inertia header have to show that the right kind of answer came back.
            if (page.status != 200 || !page.headers.contains("X-Inertia")) {
                throw std::runtime_error("unexpected answer: " + page.describe());
            }
            pos_bytes = page.body.size();
        });

        // Bytes of the register's page over the wire, with and without gzip.
        bilumo::tests::RequestOptions gzip;
        gzip.headers.set("Accept-Encoding", "gzip, deflate");
        const std::size_t pos_gzip = owner.visit("/pos", gzip).body.size();

        // The gzip level: each big answer packed at several levels, time and size.
        struct Answer {
            const char* name;
            std::string body;
        };
        // The elements of a braced list are evaluated in order, so the partial reload follows the
        // visit to the reports page. Swapping the entries would send the reload from another page.
        const Answer answers[] = {
            {"/pos", owner.visit("/pos", unread).body},
            {"/reports", owner.visit(reports_url, unread).body},
            {"/reports reload", owner.reload({"report"}, unread).body},
        };
        // Points into answers, which is a fixed array declared earlier in the same block, so the
        // pointers stay valid until the results are printed.
        struct Packing {
            int level;
            const Answer* answer;
            Figures time;
            std::size_t bytes;
        };
        std::vector<Packing> packings;
        // Six levels times three answers give 18 rows. Each takes three warm-up calls on top of
        // the measured ones, so 30 runs pack 594 times in all.
        for (const int level : {1, 2, 3, 4, 6, 9}) {
            for (const Answer& answer : answers) {
                std::size_t bytes = 0;
                const auto time = measure(runs, [&] {
                    // Packs the stored body directly, so the time is that of the compression
                    // alone, without a request or a database read.
                    auto packed = bilumo::framework::http::gzip(answer.body, level);
                    if (!packed) throw std::runtime_error("gzip failed");
                    bytes = packed->size();
                });
                packings.push_back({level, &answer, time, bytes});
            }
        }
        // Copies the options above to keep the Accept-Encoding header, and changes only whether
        // the page is read.
        bilumo::tests::RequestOptions gzip_unread = gzip;
        gzip_unread.read_page = false;
        const auto pos_gzipped = measure(runs, [&] {
            auto page = owner.visit("/pos", gzip_unread);
            // Without this check an answer sent uncompressed would be timed and reported as a
            // gzipped one.
            if (page.status != 200 || page.headers.get("Content-Encoding") != "gzip") {
                throw std::runtime_error("expected a gzipped answer: " + page.describe());
            }
        });

        // The page's JSON writer against Boost.JSON's serializer, on the register's page object.
        std::size_t written = 0;
        // Both writers get the same parsed object, so the two times differ by the serializing
        // alone.
        const auto writer = measure(runs, [&] {
            written = bilumo::framework::page::write_json(pos_page,
                                                          bilumo::framework::page::Escaping::json)
                          .size();
        });
        const auto boost_writer =
            measure(runs, [&] { written = boost::json::serialize(pos_page).size(); });

        // Open bills: five unpaid orders of today, then a year of settled history beside them.
        const auto lay_out_orders = [&](const std::string& select) {
            // The SELECT passed in must give 14 columns in the order listed here. The first two
            // come from ids below. Each call commits, so the server's own connections see the rows
            // on the next request.
            auto writing = must(app.database().begin(), "begin");
            must(writing.connection().exec(
                     "INSERT INTO orders (business_id, outlet_id, number,"
                     " business_date, type, source_name, status, payment_status,"
                     " subtotal, total, receipt_token, created_by_name, created_at,"
                     " updated_at) " +
                     select),
                 "orders");
            must(writing.commit(), "commit");
        };
        const std::string ids = std::to_string(business) + ", " + std::to_string(outlet);
        // Adds orders 9001 to 9005 at the first outlet, unpaid and not cancelled, which makes them
        // open bills. This waits until the /pos figures above are taken, because those are meant
        // to measure the menu without any bills.
        lay_out_orders("WITH RECURSIVE n(v) AS (SELECT 1 UNION ALL SELECT v + 1 FROM n WHERE v < 5)"
                       " SELECT " +
                       ids + ", 9000 + v, '" + day +
                       "', 'dine_in', 'Walk-in', 'preparing', 'unpaid', 20000, 20000,"
                       " 'open-' || v, 'Kasir', '" +
                       day + " 03:00:00', '" + day + " 03:00:00' FROM n");
        const auto bills = [&] {
            auto page = owner.reload({"openBills"});
            expect_page(page, "Pos");
            // The same check runs after the history is added, so it also shows that none of the
            // settled orders is taken for an open bill.
            if (page.prop("openBills").as_array().size() != 5) {
                throw std::runtime_error("expected five open bills");
            }
        };
        const auto bills_fresh = measure(runs, bills);
        // Makes 200 orders a day for 365 days: v = 0 is number 1 of yesterday, v = 72,999 is
        // number 200 of 365 days ago. Every twentieth is cancelled but still unpaid, so payment
        // status alone cannot tell the open bills from the history.
        lay_out_orders("WITH RECURSIVE n(v) AS (SELECT 0 UNION ALL SELECT v + 1 FROM n"
                       " WHERE v < 72999) SELECT " +
                       ids + ", v % 200 + 1, date('" + day +
                       "', '-' || (v / 200 + 1) || ' days'), 'takeaway', 'Walk-in',"
                       " CASE WHEN v % 20 = 0 THEN 'cancelled' ELSE 'completed' END,"
                       " CASE WHEN v % 20 = 0 THEN 'unpaid' ELSE 'paid' END, 20000, 20000,"
                       " 'history-' || v, 'Kasir', datetime('" +
                       day +
                       "', '-' || (v / 200 + 1) || ' days', (v % 200) || ' minutes'),"
                       " datetime('" +
                       day + "') FROM n");
        const auto bills_year = measure(runs, bills);
        {
            // Dropping the index comes last because it is not put back, and anything measured
            // later would run without it.
            auto writing = must(app.database().begin(), "begin");
            must(writing.connection().exec("DROP INDEX orders_open_bills_index"), "drop index");
            must(writing.commit(), "commit");
        }
        const auto bills_unindexed = measure(runs, bills);

        // Nothing is printed before all the measurements are done, so a run that fails leaves an
        // error message and no partial table.
        std::printf("pages benchmark, %d measured runs each (after 3 warm-up runs)\n", runs);
        std::printf("report day: %d orders, %lld rows scanned; register: %d items, %lld rows "
                    "scanned\n",
                    kOrders, static_cast<long long>(report_rows), kMenuItems,
                    static_cast<long long>(pos_rows));
        report_line("GET /reports (full page)", reports_full, report_bare, page_bytes);
        report_line("GET /reports (reload of report)", reports_reload, report_bare, reload_bytes);
        report_line("GET /pos (300 items)", pos_full, pos_bare, pos_bytes);
        // Set against the scan plus serializing instead of the scan alone, hence its own format.
        // The bytes shown are those of the JSON that Boost.JSON wrote.
        std::printf("%-34s %9.2f ms against bare scan + Boost.JSON serialize %7.2f ms (p90 %6.2f)"
                    "   ratio %5.2f   (%zu bytes)\n",
                    "GET /pos against its floor", pos_full.median_ms, pos_floor.median_ms,
                    pos_floor.p90_ms, pos_full.median_ms / pos_floor.median_ms, serialized);
        std::printf("bytes over the wire: /pos %zu, with gzip %zu\n", pos_bytes, pos_gzip);
        std::printf("GET /pos with gzip (level %d)       %9.2f ms (p90 %7.2f), without %7.2f ms\n",
                    bilumo::framework::http::kGzipLevel, pos_gzipped.median_ms, pos_gzipped.p90_ms,
                    pos_full.median_ms);
        for (const Packing& packing : packings) {
            std::printf("gzip level %d of %-16s %8zu -> %7zu bytes   %6.3f ms (p90 %6.3f)\n",
                        packing.level, packing.answer->name, packing.answer->body.size(),
                        packing.bytes, packing.time.median_ms, packing.time.p90_ms);
        }
        // A ratio below 1 means that the page's own writer was faster than Boost.JSON.
        std::printf("%-34s %9.2f ms (p90 %7.2f)   Boost.JSON serialize %7.2f ms   ratio %5.2f"
                    "   (%zu bytes)\n",
                    "JSON writer on the /pos page", writer.median_ms, writer.p90_ms,
                    boost_writer.median_ms, writer.median_ms / boost_writer.median_ms, written);
        // The two ratios have different bases: the year of history is compared with the fresh day,
        // and the run without the index with the year that still had it. Times of 2, 3 and 30 ms
        // would print 1.50 and 10.0x.
        std::printf("%-34s %9.2f ms (p90 %7.2f)   after a year of 73,000 orders %7.2f ms (p90"
                    " %6.2f)   ratio %5.2f;   without the open-orders index %7.2f ms (%.1fx)\n",
                    "reload of openBills (5 open)", bills_fresh.median_ms, bills_fresh.p90_ms,
                    bills_year.median_ms, bills_year.p90_ms,
                    bills_year.median_ms / bills_fresh.median_ms, bills_unindexed.median_ms,
                    bills_unindexed.median_ms / bills_year.median_ms);
        return 0;
    } catch (const std::exception& error) {
        // The message goes to stderr and the exit code is 1, so a script collecting the figures
        // from stdout can tell a failed run from a finished one.
        std::fprintf(stderr, "pages_bench: %s\n", error.what());
        return 1;
    }
}
