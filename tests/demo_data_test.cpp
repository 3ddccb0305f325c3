// The demo database: what seeding creates, that its history is reproducible and stays inside
// business hours and the past week, and today's scripted orders.
#include "app/actions/items.hpp"
#include "app/database/migrations/migrations.hpp"
#include "app/database/seeders/demo_data.hpp"
#include "app/database/seeders/demo_seeder.hpp"
#include "app/support/phone/phone.hpp"
#include "framework/auth/password.hpp"
#include "framework/database/migrator.hpp"
#include "framework/time/time_text.hpp"
#include "tests/support/test_app.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace bilumo::tests {
namespace {

namespace seeders = app::database::seeders;
using framework::database::Connection;
using Row = std::vector<std::string>;

// 2025-01-15 15:00 in Jakarta: the same business date as kTestStart, five hours later.
constexpr time::TimePoint kSameDayLater = kTestStart + std::chrono::hours(5);

// A migrated application with what seeding writes through.
class DemoApp {
  public:
    // options() stores the start time in start_ while app_ is still being built. That works
    // because start_ is declared before app_ and so is already constructed at that point.
    explicit DemoApp(time::TimePoint start = kTestStart) : app_(options(start)) {}

    [[nodiscard]] seeders::SeedContext context() {
        // Each call returns a new context, so a test can change a field of its own, such as the
        // demo password, without affecting other tests.
        return {
            app_.database(), listeners_,
            framework::storage::PublicStore(framework::storage::public_root(app_.data_folder())), 4,
            std::string(seeders::kDemoPassword)};
    }
    [[nodiscard]] TestApp& app() { return app_; }

    // Every row of a query, each column as text ("" for NULL).
    std::vector<Row> rows(const std::string& sql) {
        // Inside the read, errors are returned as values, which is what the database expects from
        // the function it calls. They become an exception only outside it, so that tests receive
        // plain rows and a broken query still fails the test.
        auto result = app_.database().read([&](Connection& connection) -> Result<std::vector<Row>> {
            auto statement = connection.query(sql);
            if (!statement) return statement.error();
            std::vector<Row> rows;
            while (true) {
                auto step = statement->step();
                if (!step) return step.error();
                if (*step == framework::database::Step::done) break;
                Row row;
                for (int column = 0; column < statement->column_count(); ++column)
                    row.push_back(statement->column_text(column));
                rows.push_back(std::move(row));
            }
            return rows;
        });
        if (!result) throw std::runtime_error(result.error().message());
        return *result;
    }
    // Reads the first column of the first row. No row makes at() throw, and NULL arrives as "",
    // which stoll rejects, so looking up an id by a misspelt name fails right there instead of
    // giving 0.
    std::int64_t number(const std::string& sql) { return std::stoll(rows(sql).at(0).at(0)); }

    // Derived from the start time given to the constructor, not from the clock of the machine. The
    // date is that of Jakarta, because orders carry local business dates and the UTC date can be a
    // day behind.
    [[nodiscard]] std::string today() const {
        return time::to_date_text(time::local_date(start_, "Asia/Jakarta"));
    }

  private:
    TestAppOptions options(time::TimePoint start) {
        start_ = start;
        TestAppOptions options;
        options.start = start;
        return options;
    }

    // The order of these members matters: start_ is written while app_ is built, and listeners_
    // takes its publisher from app_. Destruction runs the other way round, so the listeners go
    // before the application they depend on.
    time::TimePoint start_;
    TestApp app_;
    app::events::Listeners listeners_{app_.application().publisher(), "", {}};
};

// What the history (every day but today) is made of, in a fixed order: equal seeds on equal
// databases and dates must produce exactly these rows.
std::vector<Row> history_digest(DemoApp& demo) {
    // Outlets appear by name and not by id, and the sort gives every run the same order of rows.
    // The items of an order are packed into one column as name:quantity:price. The join gives one
    // row per payment, so an order without a payment would be left out.
    return demo.rows(
        "SELECT outlets.name, orders.business_date, orders.number, orders.type, "
        "orders.table_number, orders.source_code, orders.total, orders.created_at, "
        "orders.completed_at, payments.method, payments.method_detail, payments.amount, "
        "(SELECT group_concat(order_items.item_name || ':' || order_items.quantity || ':' || "
        "order_items.unit_price, ',') FROM order_items WHERE order_items.order_id = orders.id) "
        "FROM orders JOIN outlets ON outlets.id = orders.outlet_id "
        "JOIN payments ON payments.order_id = orders.id WHERE orders.business_date <> '" +
        demo.today() + "' ORDER BY outlets.name, orders.business_date, orders.number");
}

// Seeding is slow, so it is done once and the tests of this suite share the result. They must
// leave the data as they found it; the one that seeds again relies on being refused.
class SeededDemoTest : public ::testing::Test {
  protected:
    // A failure is kept as text instead of being reported here, so that SetUp can fail each test
    // with the real reason. The pointer stays null when seeding worked.
    static void SetUpTestSuite() {
        demo_ = new DemoApp();
        auto seeded = seeders::seed_demo(demo_->context());
        if (!seeded) {
            seed_failure_ = new std::string(seeded.error().message());
        }
    }
    static void TearDownTestSuite() {
        delete demo_;
        demo_ = nullptr;
        delete seed_failure_;
        seed_failure_ = nullptr;
    }
    // The message is evaluated only when the assertion fails, and then seed_failure_ is not null,
    // so reading it here cannot follow a null pointer.
    void SetUp() override { ASSERT_EQ(seed_failure_, nullptr) << *seed_failure_; }

    static DemoApp* demo_;
    static std::string* seed_failure_;
};
DemoApp* SeededDemoTest::demo_ = nullptr;
std::string* SeededDemoTest::seed_failure_ = nullptr;

TEST_F(SeededDemoTest, CreatesTheTwoBusinessesWithTheirMenus) {
    // Totals over both businesses together, which is why the query has no filter.
    const std::pair<const char*, std::int64_t> counts[] = {
        {"businesses", 2},     {"outlets", 3},        {"users", 8},
        {"order_sources", 22}, {"categories", 6},     {"modifier_groups", 6},
        {"items", 27},         {"item_variants", 10}, {"modifier_options", 20},
    };
    for (const auto& [table, expected] : counts)
        EXPECT_EQ(demo_->number(std::string("SELECT COUNT(*) FROM ") + table), expected) << table;

    // The coffee shop's menu in its listed order, priced from the cheapest variant.
    const auto items = demo_->rows(
        "SELECT items.name, items.sort_order, items.price, categories.name, "
        "(SELECT MIN(price) FROM item_variants WHERE item_id = items.id), "
        "(SELECT COUNT(*) FROM item_modifier_group WHERE item_id = items.id), items.description "
        "FROM items JOIN categories ON categories.id = items.category_id "
        "WHERE items.business_id = (SELECT MIN(id) FROM businesses) ORDER BY items.sort_order");
    // The list the seeder works from is the reference. The rows are sorted by sort_order, so row 0
    // must match entry 0 and carry sort_order 0, and so on without gaps.
    const auto& demo_items = seeders::demo_cafe().items;
    ASSERT_EQ(items.size(), demo_items.size());
    for (std::size_t index = 0; index < items.size(); ++index) {
        EXPECT_EQ(items[index][0], demo_items[index].name);
        EXPECT_EQ(items[index][1], std::to_string(index));
        EXPECT_EQ(items[index][3], demo_items[index].category);
        // An item without variants has no lowest variant price; the NULL arrives here as "" and
        // there is nothing to compare.
        if (!items[index][4].empty()) {
            EXPECT_EQ(items[index][2], items[index][4]);
        }
        EXPECT_EQ(items[index][5], std::to_string(demo_items[index].groups.size()));
        EXPECT_FALSE(items[index][6].empty()) << items[index][0];
        // Converted to a number first, because as text "8000" would sort after "36000".
        const auto price = std::stoll(items[index][2]);
        EXPECT_GE(price, 8'000);
        EXPECT_LE(price, 36'000);
    }
    // Ordered by id, so the two businesses follow one another. The sort order starts again at 0
    // for the second business, and "Makanan" may occur twice because the two rows belong to
    // different menus.
    EXPECT_EQ(demo_->rows("SELECT name, color, sort_order FROM categories ORDER BY id"),
              (std::vector<Row>{{"Kopi", "amber", "0"},
                                {"Non-Kopi", "teal", "1"},
                                {"Makanan", "orange", "2"},
                                {"Camilan", "violet", "3"},
                                {"Makanan", "green", "0"},
                                {"Minuman", "blue", "1"}}));
    // The columns are the name, the fewest and most choices, the position and the number of
    // options. A minimum of 1 makes a group required; 0 makes it optional. The option counts 3, 3,
    // 3, 4, 4 and 3 add up to the 20 checked in the test above.
    EXPECT_EQ(demo_->rows("SELECT name, min_select, max_select, sort_order, (SELECT COUNT(*) FROM "
                          "modifier_options WHERE modifier_group_id = modifier_groups.id) "
                          "FROM modifier_groups ORDER BY id"),
              (std::vector<Row>{{"Tingkat Gula", "1", "1", "0", "3"},
                                {"Es", "0", "1", "1", "3"},
                                {"Tambahan", "0", "3", "2", "3"},
                                {"Level Pedas", "1", "1", "3", "4"},
                                {"Tambahan Lauk", "0", "4", "4", "4"},
                                {"Topping", "0", "3", "5", "3"}}));
}

TEST_F(SeededDemoTest, OutletsCarryTheirChargesAndFlags) {
    // Rates are in basis points, so 1000 is 10 percent and 500 is 5 percent. All three outlets
    // store both rates, but only Dago has them switched on, so a stored rate alone does not mean
    // that a customer is charged.
    EXPECT_EQ(demo_->rows("SELECT name, tax_enabled, tax_name, tax_rate_bps, "
                          "service_charge_enabled, service_charge_rate_bps, kitchen_enabled, "
                          "receipt_payment_details, is_active, first_order_number, timezone, "
                          "phone IS NOT NULL, receipt_footer <> '' FROM outlets ORDER BY id"),
              (std::vector<Row>{
                  {"Kopi Senja Braga", "0", "PB1", "1000", "0", "500", "1", "1", "1", "1",
                   "Asia/Jakarta", "1", "1"},
                  {"Kopi Senja Dago", "1", "PB1", "1000", "1", "500", "1", "1", "1", "1",
                   "Asia/Jakarta", "0", "1"},
                  {"Warung Bu Sri", "0", "PB1", "1000", "0", "500", "1", "1", "1", "1",
                   "Asia/Jakarta", "0", "1"},
              }));
    // The stored number must already be in its normal form, which is why normalizing it again has
    // to give back the same text.
    for (const Row& business : demo_->rows("SELECT whatsapp, locale, timezone FROM businesses")) {
        const auto normalised = app::support::phone::normalize(business[0]);
        EXPECT_TRUE(normalised.valid) << business[0];
        EXPECT_EQ(normalised.number, business[0]);
        EXPECT_EQ(business[1], "id");
        EXPECT_EQ(business[2], "Asia/Jakarta");
    }
}

TEST_F(SeededDemoTest, StaffHaveHashedPasswordsAndPinsAndTheirOutlets) {
    // Keyed by name, so the demo data needs a different name for each person; two people sharing
    // one would overwrite each other here.
    std::map<std::string, std::pair<std::string, std::string>> stored; // name → hashes
    for (const Row& row : demo_->rows("SELECT name, password, COALESCE(pin, ''), "
                                      "COALESCE(pin_length, 0) FROM users")) {
        stored[row[0]] = {row[1], row[2]};
        // The length is stored in a column of its own, as a hash does not reveal how long the PIN
        // was. Someone without a PIN has "" here and is skipped.
        if (!row[2].empty()) {
            EXPECT_EQ(row[3], "4") << row[0];
        }
    }
    for (const auto& business : seeders::demo_businesses()) {
        for (const auto& member : business.staff) {
            ASSERT_TRUE(stored.count(member.name)) << member.name;
            const auto& [password, pin] = stored[member.name];
            // The result must equal whether the person has an email address: those with one can
            // use the demo password, and for those without one it must not match.
            EXPECT_EQ(framework::auth::verify_password(seeders::kDemoPassword, password),
                      member.email.has_value())
                << member.name;
            if (member.pin) {
                // Two checks are needed: the stored value is not the PIN itself, and it is still a
                // hash of that PIN.
                EXPECT_NE(pin, *member.pin);
                EXPECT_TRUE(framework::auth::verify_password(*member.pin, pin)) << member.name;
            } else {
                EXPECT_EQ(pin, "") << member.name;
            }
        }
    }
    // Six of the eight users are tied to an outlet. The inner joins leave out the two who have no
    // such row, so an unwanted extra link would show up as an additional line.
    EXPECT_EQ(demo_->rows("SELECT users.name, outlets.name FROM outlet_user "
                          "JOIN users ON users.id = outlet_user.user_id "
                          "JOIN outlets ON outlets.id = outlet_user.outlet_id ORDER BY users.id"),
              (std::vector<Row>{{"Rizky Pratama", "Kopi Senja Braga"},
                                {"Sari Wulandari", "Kopi Senja Braga"},
                                {"Bayu Saputra", "Kopi Senja Braga"},
                                {"Ayu Kartika", "Kopi Senja Dago"},
                                {"Joko Susilo", "Kopi Senja Dago"},
                                {"Wati Handayani", "Warung Bu Sri"}}));
}

TEST_F(SeededDemoTest, HistoryStaysInsideTheWeekAndBusinessHours) {
    const std::string today = demo_->today();
    // The subtraction is done on a count of days, so it also works across the start of a month or
    // year. With today as 2025-01-15 the earliest allowed date is 2025-01-08.
    const std::string week_ago = time::to_date_text(std::chrono::year_month_day{
        std::chrono::sys_days{*time::parse_date(today)} - std::chrono::days(7)});
    const auto history = demo_->rows(
        "SELECT orders.business_date, orders.created_at, orders.completed_at, orders.paid_at, "
        "orders.status, orders.payment_status, outlets.name, orders.created_by_name, "
        "orders.source_is_marketplace, orders.type, orders.total, "
        "(SELECT group_concat(method) FROM payments WHERE order_id = orders.id), "
        "(SELECT SUM(amount) FROM payments WHERE order_id = orders.id), "
        "(SELECT COUNT(*) FROM order_rounds WHERE order_id = orders.id AND status <> 'completed'), "
        "(SELECT COUNT(*) FROM order_events WHERE order_id = orders.id AND "
        "created_at <> orders.created_at) "
        "FROM orders JOIN outlets ON outlets.id = orders.outlet_id WHERE orders.business_date <> "
        "'" +
        today + "'");
    // A weekday at the first outlet alone brings some 40 orders.
    ASSERT_GT(history.size(), 300U);
    std::set<std::string> days;
    for (const Row& order : history) {
        days.insert(order[0]);
        // Dates are written year, month, day with leading zeros, so comparing the text gives the
        // same answer as comparing the dates.
        EXPECT_LT(order[0], today);
        EXPECT_GE(order[0], week_ago);
        // Stored times are turned into Jakarta time before the check. The business date has to be
        // the local date of that moment; an order at 07:00 local time is at midnight UTC, right on
        // the edge of the UTC date.
        const auto created = *time::from_stored(order[1]);
        const auto local = time::local_time(created, "Asia/Jakarta");
        EXPECT_EQ(time::to_date_text(local.date), order[0]);
        // Only the hour is compared, so the range runs from 07:00 up to 21:59.
        EXPECT_GE(local.hour, 7) << order[1];
        EXPECT_LE(local.hour, 21) << order[1];
        // The time from placing an order to completing it, between 8 and 22 minutes with both ends
        // allowed.
        const auto served = *time::from_stored(order[2]) - created;
        EXPECT_GE(served, std::chrono::minutes(8));
        EXPECT_LE(served, std::chrono::minutes(22));
        // Orders of the history are paid at the moment they are placed.
        EXPECT_EQ(order[3], order[1]);
        EXPECT_EQ(order[4], "completed");
        EXPECT_EQ(order[5], "paid");
        EXPECT_EQ(order[7], order[6] == "Kopi Senja Braga" ? "Sari Wulandari" : "Ayu Kartika");
        // Marketplace orders are deliveries paid through the marketplace; the rest never are.
        EXPECT_EQ(order[8] == "1", order[11] == "marketplace") << order[11];
        EXPECT_EQ(order[9] == "delivery", order[8] == "1") << order[9];
        // The payments of an order add up to exactly its total, so nothing is left open or
        // overpaid.
        EXPECT_EQ(order[12], order[10]);
        // No kitchen round is left unfinished.
        EXPECT_EQ(order[13], "0");
        // Events carry the time of the order itself. One stamped with the time of seeding would be
        // counted here and make the number differ from 0.
        EXPECT_EQ(order[14], "0");
    }
    // Together with the limits inside the loop, seven different dates means that none of the seven
    // days before today is without orders.
    EXPECT_EQ(days.size(), 7U);

    // Each outlet's day is numbered 1, 2, 3, ... in the order the times were drawn.
    std::map<std::pair<std::string, std::string>, std::vector<std::int64_t>> numbers;
    for (const Row& row : demo_->rows("SELECT outlet_id, business_date, number FROM orders "
                                      "WHERE business_date <> '" +
                                      today + "' ORDER BY outlet_id, business_date, number")) {
        numbers[{row[0], row[1]}].push_back(std::stoll(row[2]));
    }
    // Two outlets times seven days. The third outlet has no history, so it adds no entry.
    EXPECT_EQ(numbers.size(), 14U);
    // The query sorted each list, so comparing position with number finds a gap as well as a
    // duplicate: 1, 2, 4 fails at the third place, and so does 1, 2, 2.
    for (const auto& [day, list] : numbers) {
        for (std::size_t index = 0; index < list.size(); ++index)
            EXPECT_EQ(list[index], static_cast<std::int64_t>(index + 1)) << day.second;
    }
}

TEST_F(SeededDemoTest, HistoryFollowsTheMixes) {
    const std::string today = demo_->today();
    std::map<std::string, std::int64_t> by_method;
    for (const Row& row : demo_->rows("SELECT payments.method, COUNT(*) FROM payments JOIN orders "
                                      "ON orders.id = payments.order_id WHERE business_date <> '" +
                                      today + "' GROUP BY payments.method")) {
        by_method[row[0]] = std::stoll(row[1]);
    }
    std::set<std::string> methods;
    // The names are collected before the comparisons below, because reading a missing key with []
    // would add it to the map with a count of 0.
    for (const auto& [method, count] : by_method) methods.insert(method);
    EXPECT_EQ(methods, (std::set<std::string>{"card", "cash", "ewallet", "marketplace", "qris"}));
    // The exact shares come out of generated data, so only the order of size between methods is
    // checked, not fixed counts.
    EXPECT_GT(by_method["cash"], by_method["ewallet"]);
    EXPECT_GT(by_method["qris"], by_method["card"]);

    const auto sources = demo_->rows("SELECT DISTINCT source_code FROM orders WHERE "
                                     "business_date <> '" +
                                     today + "' ORDER BY source_code");
    EXPECT_EQ(sources, (std::vector<Row>{{"gofood"}, {"grabfood"}, {"walk_in"}, {"whatsapp"}}));
    // Counts the payments that break the rule, so 0 is the result wanted: a wallet payment naming
    // an unlisted wallet, or a card payment that is neither debit nor credit.
    EXPECT_EQ(demo_->number("SELECT COUNT(*) FROM payments WHERE (method = 'ewallet' AND "
                            "method_detail NOT IN ('gopay', 'ovo', 'dana', 'shopeepay')) OR "
                            "(method = 'card' AND method_detail NOT IN ('debit', 'credit'))"),
              0);
    // The second outlet charges tax and service on every order; the first charges neither.
    EXPECT_EQ(demo_->rows("SELECT outlets.name, MIN(orders.tax_rate_bps), "
                          "MAX(orders.tax_rate_bps), MIN(orders.service_charge_rate_bps) "
                          "FROM orders JOIN outlets ON outlets.id = orders.outlet_id "
                          "GROUP BY outlets.name ORDER BY outlets.name"),
              (std::vector<Row>{{"Kopi Senja Braga", "0", "0", "0"},
                                {"Kopi Senja Dago", "1000", "1000", "500"}}));
    // Required groups get exactly their minimum (one in every demo group); optional ones nothing.
    const auto options = demo_->rows(
        "SELECT json_array_length(order_items.modifiers), COUNT(*) FROM order_items JOIN orders "
        "ON orders.id = order_items.order_id WHERE business_date <> '" +
        today + "' GROUP BY 1 ORDER BY 1");
    // The query groups lines by how many options they have, so two groups means that 0 and 1 are
    // the only numbers that occur. This must be certain before the two rows are read.
    ASSERT_EQ(options.size(), 2U);
    EXPECT_EQ(options[0][0], "0"); // snacks
    EXPECT_EQ(options[1][0], "1"); // the sugar level of a drink or the spice level of a dish
}

TEST_F(SeededDemoTest, TodayHasTheFiveScriptedOrdersNumberedFromOne) {
    const std::string today = demo_->today();
    const auto orders = demo_->rows(
        "SELECT orders.number, orders.type, COALESCE(orders.table_number, ''), "
        "orders.source_code, orders.customer_name, orders.status, orders.payment_status, "
        "COALESCE((SELECT group_concat(method) FROM payments WHERE order_id = orders.id), ''), "
        "(SELECT group_concat(status) FROM order_rounds WHERE order_id = orders.id), "
        "(SELECT COUNT(*) FROM order_items WHERE order_id = orders.id), "
        "(SELECT group_concat(quantity) FROM order_items WHERE order_id = orders.id), "
        "orders.created_by_name "
        "FROM orders JOIN outlets ON outlets.id = orders.outlet_id WHERE business_date = '" +
        today + "' AND outlets.name = 'Kopi Senja Braga' ORDER BY orders.id");
    // The five orders cover four stages: new, preparing, ready and completed. In each, the kitchen
    // round has the same status as the order. Payment is independent of that: Dimas has paid while
    // his order is still new, and Andi's is ready but unpaid, so its payment method is "".
    EXPECT_EQ(orders, (std::vector<Row>{
                          {"1", "dine_in", "6", "walk_in", "Andi", "ready", "unpaid", "", "ready",
                           "2", "2,1", "Sari Wulandari"},
                          {"2", "takeaway", "", "walk_in", "Putri", "completed", "paid", "cash",
                           "completed", "1", "1", "Sari Wulandari"},
                          {"3", "delivery", "", "gofood", "Budi", "preparing", "paid",
                           "marketplace", "preparing", "2", "1,1", "Sari Wulandari"},
                          {"4", "dine_in", "9", "walk_in", "Rina", "new", "unpaid", "", "new", "2",
                           "1,1", "Sari Wulandari"},
                          {"5", "takeaway", "", "whatsapp", "Dimas", "new", "paid", "qris", "new",
                           "2", "3,2", "Sari Wulandari"},
                      }));
    // Nothing else today: the other outlets' counters were reset too and stay unused.
    EXPECT_EQ(demo_->number("SELECT COUNT(*) FROM orders WHERE business_date = '" + today + "'"),
              5);
    // A single counter row for the day fits the one outlet that received orders.
    EXPECT_EQ(
        demo_->number("SELECT COUNT(*) FROM order_counters WHERE business_date = '" + today + "'"),
        1);

    // The variant line and the line with two options, as the script names them.
    EXPECT_EQ(demo_->rows("SELECT order_items.item_name, COALESCE(order_items.variant_name, ''), "
                          "(SELECT group_concat(json_extract(value, '$.option_name')) FROM "
                          "json_each(order_items.modifiers)) FROM order_items JOIN orders ON "
                          "orders.id = order_items.order_id WHERE orders.customer_name IN "
                          "('Andi', 'Rina') ORDER BY order_items.id"),
              (std::vector<Row>{{"Kopi Susu Gula Aren", "Large", "Less Sugar"},
                                {"Nasi Goreng Kampung", "", "Sedang"},
                                {"Cappuccino", "Panas", "Less Sugar,Extra Shot"},
                                {"Croissant Mentega", "", ""}}));
    // Each move left its audit trail: Andi's order went new → preparing → ready.
    EXPECT_EQ(demo_->rows("SELECT from_status, to_status FROM order_events JOIN orders ON "
                          "orders.id = order_events.order_id WHERE orders.customer_name = 'Andi' "
                          "AND order_events.type = 'status_changed' ORDER BY order_events.id"),
              (std::vector<Row>{{"new", "preparing"}, {"preparing", "ready"}}));
}

TEST_F(SeededDemoTest, SeedingAgainIsRefusedAndAddsNothing) {
    // This count includes today's scripted orders as well as the history, so an addition to either
    // would be noticed.
    const auto before = demo_->number("SELECT COUNT(*) FROM orders");
    auto again = seeders::seed_demo(demo_->context());
    ASSERT_FALSE(again);
    // The kind is checked as well as the text, so that a refusal can be told apart from a database
    // error that also stops the seeding.
    EXPECT_EQ(again.error().kind, Failure::Kind::conflict);
    EXPECT_NE(again.error().message().find("empty database"), std::string::npos);
    EXPECT_EQ(demo_->number("SELECT COUNT(*) FROM businesses"), 2);
    EXPECT_EQ(demo_->number("SELECT COUNT(*) FROM orders"), before);
}

TEST(DemoHistoryTest, EqualDatabasesAndDatesGiveTheSameHistory) {
    // Two separate databases whose clocks start five hours apart on the same Jakarta date. The
    // history may depend on the date but not on the time of day at which seeding runs, nor on any
    // random state shared between runs.
    DemoApp morning(kTestStart);
    DemoApp afternoon(kSameDayLater);
    ASSERT_TRUE(seeders::seed_demo(morning.context()));
    ASSERT_TRUE(seeders::seed_demo(afternoon.context()));
    const auto first = history_digest(morning);
    const auto second = history_digest(afternoon);
    EXPECT_GT(first.size(), 300U);
    // This has to stop the test on a difference, because the loop uses one index for both lists.
    ASSERT_EQ(second.size(), first.size());
    // Ends at the first order that differs, so one early difference does not produce hundreds of
    // messages.
    for (std::size_t index = 0; index < first.size(); ++index)
        ASSERT_EQ(second[index], first[index]) << "order " << index;
}

TEST(DemoHistoryTest, ItemsSoldOutAtAnOutletNeverAppearInItsHistory) {
    DemoApp demo;
    auto context = demo.context();
    // The seeding steps are called one by one here, because the item has to be marked as sold out
    // after the menu exists and before the history is drawn.
    auto businesses = seeders::seed_businesses(context);
    ASSERT_TRUE(businesses) << businesses.error().message();
    // The first business returned is the coffee shop, the one that has both outlets used below.
    const std::int64_t cafe = businesses->front().id;
    const auto braga = demo.number("SELECT id FROM outlets WHERE name = 'Kopi Senja Braga'");
    const auto latte = demo.number("SELECT id FROM items WHERE name = 'Kopi Susu Gula Aren'");
    ASSERT_TRUE(app::actions::set_sold_out(demo.app().database(), cafe, braga, latte, true));

    ASSERT_TRUE(seeders::seed_history(context, cafe));
    // The text ends at the outlet column on purpose, so each check can add its own comparison: "=
    // " with the id for this outlet, "<> " with it for the others.
    const std::string sold_at =
        "SELECT COUNT(*) FROM order_items JOIN orders ON orders.id = order_items.order_id "
        "WHERE order_items.item_id = " +
        std::to_string(latte) + " AND orders.outlet_id ";
    EXPECT_EQ(demo.number(sold_at + "= " + std::to_string(braga)), 0);
    // Still sold at the other outlet, so the check above is not empty by chance.
    EXPECT_GT(demo.number(sold_at + "<> " + std::to_string(braga)), 0);
}

TEST(DemoHistoryTest, AFailedScriptedOrderNamesItsCustomer) {
    DemoApp demo;
    auto context = demo.context();
    auto businesses = seeders::seed_businesses(context);
    ASSERT_TRUE(businesses) << businesses.error().message();
    const std::int64_t cafe = businesses->front().id;
    const auto braga = demo.number("SELECT id FROM outlets WHERE name = 'Kopi Senja Braga'");
    const auto latte = demo.number("SELECT id FROM items WHERE name = 'Caffe Latte'");
    // Putri's latte is sold out: her order cannot be placed, and the message says whose it was.
    ASSERT_TRUE(app::actions::set_sold_out(demo.app().database(), cafe, braga, latte, true));
    // The history step is left out, so any order in the database comes from today's script. The
    // orders are placed one after the other, Andi's before Putri's, and each is stored by itself:
    // a failure does not undo those placed before it.
    auto today = seeders::seed_today(context, cafe);
    ASSERT_FALSE(today);
    // A result of 0 from rfind means the message starts with this text; what follows it is the
    // reason for the failure and is not fixed here.
    EXPECT_EQ(today.error().message().rfind("demo order for Putri: ", 0), 0U)
        << today.error().message();
    // Andi's order went in before it.
    EXPECT_EQ(demo.number("SELECT COUNT(*) FROM orders"), 1);
}

// A clock that moves one second each time it is read: a seed started shortly before midnight
// ends on the next business date.
class TickingClock final : public time::Clock {
  public:
    explicit TickingClock(time::TimePoint start) : start_(start) {}
    [[nodiscard]] time::TimePoint now() const override {
        // The first read gives the start time itself, the second one second later, and so on. Time
        // therefore depends on how often it is read and not on how fast the machine is.
        return start_ + std::chrono::seconds(ticks_++);
    }

  private:
    time::TimePoint start_;
    // Mutable because now() is const and still has to count. Atomic so that reads from different
    // threads each get a tick of their own.
    mutable std::atomic<long long> ticks_{0};
};

TEST(DemoHistoryTest, ASeedAcrossMidnightStillNumbersTodayFromTheFirstNumber) {
    // Declared first so that it is destroyed last, after the database inside it has been closed.
    // The parts are put together by hand here so that everything runs on the ticking clock.
    TempFolder folder;
    // 2025-01-15 23:57:00 in Jakarta.
    TickingClock clock(time::TimePoint{std::chrono::sys_days{std::chrono::year{2025} /
                                                             std::chrono::January / 15}} +
                       std::chrono::hours(16) + std::chrono::minutes(57));
    // The database is given the clock, and 180 reads of it take the time from 23:57 to midnight.
    // Seeding reads it more often than that, so the date changes while the work is going on.
    auto database = framework::database::Database::open({folder.path() / "demo.sqlite"}, clock);
    ASSERT_TRUE(database);
    ASSERT_TRUE(framework::database::run_migrations(**database, app::database::migrations::all()));
    // The publisher is needed to build the listeners, but no one has to receive its messages. The
    // empty log function drops what it would otherwise report.
    framework::broadcast::PublisherOptions nowhere;
    nowhere.port = 9;
    nowhere.log = [](std::string_view) {};
    framework::broadcast::Publisher publisher(std::move(nowhere));
    const app::events::Listeners listeners{publisher, "", {}};
    const seeders::SeedContext context{**database, listeners,
                                       framework::storage::PublicStore(folder.path()), 4,
                                       std::string(seeders::kDemoPassword)};
    auto seeded = seeders::seed_demo(context);
    ASSERT_TRUE(seeded) << seeded.error().message();

    // Picks out the scripted orders by their customer name, which the generated history does not
    // have. Sorting by id lists them in the order they were placed.
    auto numbers = (*database)->read([](Connection& connection) -> Result<std::vector<Row>> {
        auto statement = connection.query(
            "SELECT orders.business_date, orders.number FROM orders JOIN outlets ON outlets.id = "
            "orders.outlet_id WHERE outlets.name = 'Kopi Senja Braga' AND orders.customer_name "
            "IS NOT NULL ORDER BY orders.id");
        if (!statement) return statement.error();
        std::vector<Row> rows;
        while (true) {
            auto step = statement->step();
            if (!step) return step.error();
            if (*step == framework::database::Step::done) return rows;
            rows.push_back({statement->column_text(0), statement->column_text(1)});
        }
    });
    ASSERT_TRUE(numbers);
    // All five carry the date on which seeding ended, not the one on which it began, and their
    // numbers start at 1. History already written for that outlet must not push them to higher
    // numbers.
    EXPECT_EQ(*numbers, (std::vector<Row>{{"2025-01-16", "1"},
                                          {"2025-01-16", "2"},
                                          {"2025-01-16", "3"},
                                          {"2025-01-16", "4"},
                                          {"2025-01-16", "5"}}));
}

TEST(DemoHistoryTest, AShortDemoPasswordIsRefusedBeforeAnythingIsWritten) {
    DemoApp demo;
    auto context = demo.context();
    // Changes this test's own context only. Four characters are too few for the seeder.
    context.demo_password = "kopi";
    auto seeded = seeders::seed_demo(context);
    ASSERT_FALSE(seeded);
    // The password is checked before the first row is written, so a refused run leaves the
    // database empty and seeding can be tried again with a longer one.
    EXPECT_EQ(demo.number("SELECT COUNT(*) FROM businesses"), 0);
}

} // namespace
} // namespace bilumo::tests
