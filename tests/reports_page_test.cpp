// The reports page through the real HTTP stack: scope and reference outlet, the date rules, the
// orders each report covers, partial reloads and the live listeners of `report`.
#include "tests/order_pages_fixture.hpp"

#include <gtest/gtest.h>

#include <boost/json.hpp>

#include <optional>
#include <string>
#include <vector>

// Request options are written with designated initializers; the rest keep their defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace bilumo::tests {
namespace {

namespace json = boost::json;
namespace m = app::models;
using m::OrderStatus;
using m::PaymentStatus;
using m::Role;

// Places orders with chosen outlets, dates and payment states, requests /reports with different
// queries, and compares the `report` and `previous` props and the live listener attached to
// `report`. The fixture has two outlets in distant time zones, so the same instant is the 15th in
// Jakarta and the 14th in Los Angeles. Orders carry their business date explicitly, and the tests
// depend on it agreeing with these two constants. The clock starts at 03:00 UTC on the 15th.
constexpr std::chrono::year_month_day kToday{std::chrono::year(2025), std::chrono::January,
                                             std::chrono::day(15)};
// The day before for Jakarta, but the current day for the branch: 03:00 UTC on the 15th is 19:00
// on the 14th in Los Angeles.
constexpr std::chrono::year_month_day kYesterday{std::chrono::year(2025), std::chrono::January,
                                                 std::chrono::day(14)};

class ReportsPageTest : public OrderPagesTest {
  protected:
    void SetUp() override {
        OrderPagesTest::SetUp();
        // A fatal assertion in the base SetUp() returns from that function only. Without this
        // check the branch would be added to a half-built fixture.
        if (HasFatalFailure()) return;
        // Sorts after the first outlet ("Kopi Senja"), which stays the active one. At the test's
        // start it is still the evening of the 14th there.
        branch_ = add_outlet("Zeta", "America/Los_Angeles");
    }

    // Places a completed order worth exactly `price`: one line at the default quantity of 1, and
    // `{{}}` for one payment with default fields, not an empty list. The date is stored as given
    // and is not derived from the outlet's zone.
    PlacedOrder paid(std::int64_t outlet, std::chrono::year_month_day date, std::int64_t price) {
        return place({.outlet = outlet,
                      .date = date,
                      .status = OrderStatus::completed,
                      .payment_status = PaymentStatus::paid,
                      .lines = {NewLine{.unit_price = price}},
                      .payments = {{}}});
    }

    std::int64_t branch_ = 0;
};

TEST_F(ReportsPageTest, ScopeIsOneAccessibleOutletOrElseAllOfThem) {
    // Each amount is double the one before, so a sum tells which orders went into it: 30000 can
    // only be the first two, and the foreign 80000 would show at once.
    paid(outlet_, kToday, 10000);
    paid(branch_, kToday, 20000);
    paid(branch_, kYesterday, 40000);
    const auto foreign = add_outlet("Warung Lain", "Asia/Jakarta", other_business());
    paid(foreign, kToday, 80000);

    // `outlet_id` is empty when the page covers all accessible outlets, and `channels` lists the
    // outlets whose events should refresh the report.
    struct Case {
        std::string query;
        std::optional<std::int64_t> outlet_id;
        std::string time_zone;
        std::string today;
        std::int64_t total_sales;
        std::int64_t previous_sales;
        std::vector<std::int64_t> channels;
    };
    const std::vector<std::int64_t> both{outlet_, branch_};
    // The first five queries all end in the combined scope: a missing, unreadable or foreign
    // outlet is not an error. That scope takes its day from the first outlet, so yesterday's 40000
    // becomes `previous`. The branch alone is still on the 14th: the same 40000 is its current
    // day, and its order dated the 15th is not counted.
    const std::vector<Case> cases{
        {"", std::nullopt, "Asia/Jakarta", "2025-01-15", 30000, 40000, both},
        {"?outlet=all", std::nullopt, "Asia/Jakarta", "2025-01-15", 30000, 40000, both},
        {"?outlet=abc", std::nullopt, "Asia/Jakarta", "2025-01-15", 30000, 40000, both},
        {"?outlet=" + std::to_string(outlet_) + "x", std::nullopt, "Asia/Jakarta", "2025-01-15",
         30000, 40000, both},
        {"?outlet=" + std::to_string(foreign), std::nullopt, "Asia/Jakarta", "2025-01-15", 30000,
         40000, both},
        {"?outlet=" + std::to_string(outlet_),
         outlet_,
         "Asia/Jakarta",
         "2025-01-15",
         10000,
         0,
         {outlet_}},
        // Today follows the single outlet's zone, so its "today" is the 14th.
        {"?outlet=" + std::to_string(branch_),
         branch_,
         "America/Los_Angeles",
         "2025-01-14",
         40000,
         0,
         {branch_}},
    };
    for (const auto& c : cases) {
        auto page = owner_.visit("/reports" + c.query);
        ASSERT_EQ(page.component(), "Reports") << c.query << ": " << page.describe();
        // Both branches are wrapped in json::value because the conditional needs one common type.
        EXPECT_EQ(page.prop("outlet_id"),
                  c.outlet_id ? json::value(*c.outlet_id) : json::value(nullptr))
            << c.query;
        EXPECT_EQ(page.prop("time_zone"), json::value(c.time_zone)) << c.query;
        EXPECT_EQ(page.prop("today"), json::value(c.today)) << c.query;
        EXPECT_EQ(page.prop("date"), json::value(c.today)) << c.query;
        EXPECT_EQ(page.prop("report").at("date"), json::value(c.today)) << c.query;
        EXPECT_EQ(page.prop("report").at("total_sales").as_int64(), c.total_sales) << c.query;
        EXPECT_EQ(page.prop("previous").at("total_sales").as_int64(), c.previous_sales) << c.query;
        // The entry is a pointer that may be null, so this has to stop the test before the next
        // line dereferences it.
        ASSERT_NE(live_entry(page, "report"), nullptr) << c.query;
        EXPECT_EQ(*live_entry(page, "report"), expected_live(c.channels, 5000)) << c.query;
        // Only the current report listens for events; the day before it has no live entry.
        EXPECT_EQ(live_entry(page, "previous"), nullptr) << c.query;
    }
}

TEST_F(ReportsPageTest, AnOutletTheUserIsNotAssignedToFallsBackToTheirOwnOutlets) {
    paid(outlet_, kToday, 10000);
    paid(branch_, kToday, 20000);
    TestBrowser manager(app_);
    sign_in(manager, "manajer@example.com", Role::manager, {outlet_});
    auto page = manager.visit("/reports?outlet=" + std::to_string(branch_));
    ASSERT_EQ(page.component(), "Reports") << page.describe();
    // The fallback means all outlets of this manager, not the one they happen to have, so the id
    // stays null. The branch's 20000 must be missing from the total.
    EXPECT_TRUE(page.prop("outlet_id").is_null());
    EXPECT_EQ(page.prop("report").at("total_sales").as_int64(), 10000);
    EXPECT_EQ(*live_entry(page, "report"), expected_live({outlet_}, 5000));
}

TEST_F(ReportsPageTest, DatesAfterTodayShowTodayAndEarlierOnesAreShownAsAsked) {
    struct Case {
        std::string date;
        std::string shown;
        std::string previous;
    };
    // Future dates, a day that does not exist and plain text all show today. The accepted dates
    // check the step back across a leap day (2024-03-01 to 2024-02-29) and across a year
    // (2019-01-01 to 2018-12-31).
    const std::vector<Case> cases{
        {"2025-01-16", "2025-01-15", "2025-01-14"}, {"2031-07-01", "2025-01-15", "2025-01-14"},
        {"2025-03-01", "2025-01-15", "2025-01-14"}, {"2024-03-01", "2024-03-01", "2024-02-29"},
        {"2019-01-01", "2019-01-01", "2018-12-31"}, {"2025-01-15", "2025-01-15", "2025-01-14"},
        {"2025-02-30", "2025-01-15", "2025-01-14"}, {"yesterday", "2025-01-15", "2025-01-14"},
    };
    for (const auto& c : cases) {
        auto page = owner_.visit("/reports?date=" + c.date);
        ASSERT_EQ(page.component(), "Reports") << c.date << ": " << page.describe();
        EXPECT_EQ(page.prop("date"), json::value(c.shown)) << c.date;
        EXPECT_EQ(page.prop("today"), "2025-01-15") << c.date;
        EXPECT_EQ(page.prop("report").at("date"), json::value(c.shown)) << c.date;
        EXPECT_EQ(page.prop("previous").at("date"), json::value(c.previous)) << c.date;
    }
}

TEST_F(ReportsPageTest, TheReportCountsTheDaysOrdersOfTheScopeInTheirOutletsZone) {
    const auto start = app_.clock().now();
    // 23:30 in Jakarta on the 14th is 16:30 UTC: hour 23 of the 14th's report.
    place({.at = start - std::chrono::minutes(10 * 60 + 30),
           .date = kYesterday,
           .status = OrderStatus::completed,
           .payment_status = PaymentStatus::paid,
           .lines = {NewLine{.name = "Kopi", .item_id = std::nullopt, .quantity = 3}},
           .payments = {{.received = 50000, .change = 20000}}});
    // This unpaid order and the cancelled one below each feed only their own counter. Order count,
    // sales, payment methods and top items must come from the first order alone.
    place({.date = kYesterday});
    place({.date = kYesterday,
           .status = OrderStatus::cancelled,
           .payment_status = PaymentStatus::refunded,
           .payments = {{.status = m::PaymentRecordStatus::refunded}}});

    auto page = owner_.visit("/reports?date=2025-01-14&outlet=" + std::to_string(outlet_));
    ASSERT_EQ(page.component(), "Reports") << page.describe();
    const auto& report = page.prop("report").as_object();
    EXPECT_EQ(report.at("order_count").as_int64(), 1);
    EXPECT_EQ(report.at("total_sales").as_int64(), 30000);
    EXPECT_EQ(report.at("unpaid_count").as_int64(), 1);
    EXPECT_EQ(report.at("cancelled_count").as_int64(), 1);
    const auto& methods = report.at("by_payment_method").as_array();
    ASSERT_EQ(methods.size(), 1u);
    EXPECT_EQ(methods[0].at("amount").as_int64(), 30000) << "the amount, not the cash handed over";
    const auto& top = report.at("top_items").as_array();
    ASSERT_EQ(top.size(), 1u);
    EXPECT_EQ(top[0].at("quantity").as_int64(), 3);
    // The list has an entry for each hour in order, so index 23 is the hour from 23:00.
    EXPECT_EQ(report.at("by_hour").as_array()[23].at("count").as_int64(), 1);

    // The same day seen from the outlet in Los Angeles has none of it.
    auto elsewhere = owner_.visit("/reports?date=2025-01-14&outlet=" + std::to_string(branch_));
    EXPECT_EQ(elsewhere.prop("report").at("order_count").as_int64(), 0);
    EXPECT_EQ(elsewhere.prop("report").at("unpaid_count").as_int64(), 0);
}

TEST_F(ReportsPageTest, AnEmptyDayHasZeroTotalsEmptyListsAndTwentyFourHours) {
    auto page = owner_.visit("/reports");
    ASSERT_EQ(page.component(), "Reports") << page.describe();
    const auto& report = page.prop("report").as_object();
    for (const char* total : {"total_sales", "order_count", "average_order_value", "subtotal",
                              "discount_total", "service_charge_total", "tax_total", "unpaid_count",
                              "unpaid_amount", "cancelled_count"}) {
        EXPECT_EQ(report.at(total).as_int64(), 0) << total;
    }
    for (const char* list : {"by_payment_method", "by_source", "top_items"}) {
        EXPECT_TRUE(report.at(list).as_array().empty()) << list;
    }
    const auto& hours = report.at("by_hour").as_array();
    // The size is asserted before the loop, which takes its bound from the list and would pass on
    // an empty one.
    ASSERT_EQ(hours.size(), 24u);
    for (std::size_t hour = 0; hour < hours.size(); ++hour) {
        EXPECT_EQ(
            hours[hour],
            (json::object{{"hour", static_cast<std::int64_t>(hour)}, {"amount", 0}, {"count", 0}}));
    }
}

TEST_F(ReportsPageTest, ALiveReloadOfTheReportComputesOnlyTheReport) {
    // The visit gives the reload its page and query. The order is placed in between, so 10000 can
    // only come from a fresh computation and not from the first response.
    owner_.visit("/reports?outlet=" + std::to_string(outlet_));
    paid(outlet_, kToday, 10000);
    auto reload = owner_.reload({"report"});
    ASSERT_EQ(reload.status, 200) << reload.describe();
    EXPECT_EQ(reload.prop("report").at("total_sales").as_int64(), 10000);
    // Props that were not asked for must be absent, not null. The live entry does come back, still
    // limited to the outlet in the original query.
    for (const char* left_out : {"previous", "date", "today", "outlet_id", "time_zone"}) {
        EXPECT_FALSE(reload.props().contains(left_out)) << left_out;
    }
    EXPECT_EQ(*live_entry(reload, "report"), expected_live({outlet_}, 5000));
}

} // namespace
} // namespace bilumo::tests
