/*
 * Checks the daily report on hand-built orders, from the rounding of the average to the exact JSON
 * text. Small helpers make an outlet, a paid order, an item line and a payment, and a test changes
 * only the fields its case is about. The orders then go through `report`, which fixes the day and
 * assumes a single Jakarta outlet unless other outlets are given. The sequence in which orders,
 * lines and payments are added is part of the test data, because first appearance decides ties and
 * the name an item carries.
 */
#include "app/support/reports/daily.hpp"

#include "framework/time/time_text.hpp"

#include <gtest/gtest.h>

#include <boost/json/serialize.hpp>

#include <string>
#include <vector>

namespace bilumo::app::support::reports {
namespace {

using models::Order;
using models::OrderItem;
using models::OrderStatus;
using models::Outlet;
using models::Payment;
using models::PaymentMethod;
using models::PaymentRecordStatus;
using models::PaymentStatus;

// The report only echoes this date, so the hour tests can use creation times on the UTC day before
// without changing which orders count.
const auto kDay = *time::parse_date("2026-03-14");

// Only the id and the zone name are set; the other fields keep their defaults.
Outlet outlet(std::int64_t id, std::string zone) {
    Outlet o;
    o.id = id;
    o.timezone = std::move(zone);
    return o;
}

// Id 1 matches the outlet that paid() puts on its orders. With another id their hours would fall
// back to UTC.
const std::vector<Outlet> kJakarta{outlet(1, "Asia/Jakarta")};

// A paid, completed walk-in order at outlet 1, placed at 10:00 Jakarta time.
Order paid(std::int64_t id, std::int64_t total) {
    Order o;
    o.id = id;
    o.outlet_id = 1;
    o.business_date = kDay;
    o.status = OrderStatus::completed;
    o.payment_status = PaymentStatus::paid;
    o.source_code = "walk_in";
    o.source_name = "Walk-in";
    // The subtotal equals the total and no charges are set, so a test that needs a discount,
    // service charge or tax sets those itself.
    o.subtotal = total;
    o.total = total;
    o.created_at = *time::from_stored("2026-03-14 03:00:00");
    // Both relations are made present but empty so that tests can push into them through `->`
    // directly; doing that on an empty optional would be undefined.
    o.items.emplace();
    o.payments.emplace();
    return o;
}

// The line total is given, not computed from the quantity, so a test can move quantity and revenue
// independently.
OrderItem line(std::optional<std::int64_t> item_id, std::string name, std::int32_t quantity,
               std::int64_t line_total) {
    OrderItem l;
    l.item_id = item_id;
    l.item_name = std::move(name);
    l.quantity = quantity;
    l.line_total = line_total;
    return l;
}

// Succeeded is the default because the report skips payments in any other state.
Payment payment(PaymentMethod method, std::optional<std::string> detail, std::int64_t amount,
                PaymentRecordStatus status = PaymentRecordStatus::succeeded) {
    Payment p;
    p.method = method;
    p.method_detail = std::move(detail);
    p.amount = amount;
    p.status = status;
    return p;
}

Daily report(const std::vector<Order>& orders, const std::vector<Outlet>& outlets = kJakarta) {
    return compute_daily(kDay, orders, outlets);
}

// Adding up the buckets shows whether an order reached any hour at all, without naming which one.
std::int64_t hour_count_sum(const Daily& daily) {
    std::int64_t sum = 0;
    for (const auto& hour : daily.by_hour) sum += hour.count;
    return sum;
}

// 10001 over 2 and 5 over 2 fall exactly on a half and go up, to 5001 and 3. The row with 5000
// over 0 shows that a zero count gives 0 whatever the total is.
TEST(DailyAverage, RoundsToNearestWithHalvesUp) {
    struct Case {
        std::int64_t total, count, expected;
    };
    const Case cases[] = {
        {0, 0, 0},        {5000, 0, 0}, {10000, 3, 3333}, {10001, 2, 5001},
        {10000, 4, 2500}, {5, 2, 3},    {20000, 3, 6667}, {7, 1, 7},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(average_order_value(c.total, c.count), c.expected)
            << c.total << " over " << c.count;
    }
}

// The three expected columns are 0 or 1, so they serve as counts and, multiplied by 40000, as
// amounts. Cancelled outranks every payment status, and the last row belongs to no bucket.
TEST(DailyClassification, EachStatusCombinationLandsInOneBucketOrNone) {
    struct Case {
        const char* name;
        OrderStatus status;
        PaymentStatus payment_status;
        std::int64_t cancelled, unpaid, counted;
    };
    const Case cases[] = {
        {"cancelled after payment", OrderStatus::cancelled, PaymentStatus::paid, 1, 0, 0},
        {"cancelled unpaid", OrderStatus::cancelled, PaymentStatus::unpaid, 1, 0, 0},
        {"cancelled refunded", OrderStatus::cancelled, PaymentStatus::refunded, 1, 0, 0},
        {"open unpaid", OrderStatus::preparing, PaymentStatus::unpaid, 0, 1, 0},
        {"completed unpaid", OrderStatus::completed, PaymentStatus::unpaid, 0, 1, 0},
        {"new paid", OrderStatus::new_, PaymentStatus::paid, 0, 0, 1},
        {"completed paid", OrderStatus::completed, PaymentStatus::paid, 0, 0, 1},
        {"refunded not cancelled", OrderStatus::completed, PaymentStatus::refunded, 0, 0, 0},
    };
    for (const auto& c : cases) {
        Order o = paid(1, 40000);
        o.status = c.status;
        o.payment_status = c.payment_status;
        // Every row carries a line and a payment, so an order counted by mistake would show up in
        // the lists and not only in the sums.
        o.items->push_back(line(7, "Kopi Susu", 2, 40000));
        o.payments->push_back(payment(PaymentMethod::cash, std::nullopt, 40000));
        const Daily d = report({o});

        EXPECT_EQ(d.cancelled_count, c.cancelled) << c.name;
        EXPECT_EQ(d.unpaid_count, c.unpaid) << c.name;
        EXPECT_EQ(d.unpaid_amount, c.unpaid * 40000) << c.name;
        EXPECT_EQ(d.order_count, c.counted) << c.name;
        EXPECT_EQ(d.total_sales, c.counted * 40000) << c.name;
        // Only a counted order reaches the lists; a paid-then-cancelled one leaves no trace.
        const std::size_t listed = c.counted == 1 ? 1 : 0;
        EXPECT_EQ(d.by_payment_method.size(), listed) << c.name;
        EXPECT_EQ(d.by_source.size(), listed) << c.name;
        EXPECT_EQ(d.top_items.size(), listed) << c.name;
        EXPECT_EQ(hour_count_sum(d), c.counted) << c.name;
    }
}

TEST(DailyTotals, SumsTheChargesOfCountedOrdersOnly) {
    // The figures of this order are consistent: 50000 less 5000 is 45000, plus 2250 is 47250, plus
    // 4725 is 51975.
    Order a = paid(1, 55000);
    a.subtotal = 50000;
    a.discount_amount = 5000;
    a.service_charge_amount = 2250;
    a.tax_amount = 4725;
    a.total = 51975;
    // The tiny charges here are not reflected in the total of 10001. The report adds up each field
    // as stored and does not recompute one from another.
    Order b = paid(2, 10001);
    b.discount_amount = 1;
    b.service_charge_amount = 2;
    b.tax_amount = 3;
    // The unpaid orders show up only as 30000 + 12000 = 42000 owed; neither their totals nor their
    // subtotals reach the sales figures.
    Order unpaid = paid(3, 30000);
    unpaid.payment_status = PaymentStatus::unpaid;
    Order unpaid_too = paid(4, 12000);
    unpaid_too.payment_status = PaymentStatus::unpaid;

    const Daily d = report({a, b, unpaid, unpaid_too});
    // 51975 + 10001 is 61976, and half of that is the average of 30988.
    EXPECT_EQ(d.total_sales, 61976);
    EXPECT_EQ(d.order_count, 2);
    EXPECT_EQ(d.average_order_value, 30988);
    EXPECT_EQ(d.subtotal, 60001);
    EXPECT_EQ(d.discount_total, 5001);
    EXPECT_EQ(d.service_charge_total, 2252);
    EXPECT_EQ(d.tax_total, 4728);
    EXPECT_EQ(d.unpaid_count, 2);
    EXPECT_EQ(d.unpaid_amount, 42000);
}

// Two of the four payments succeeded. The refunded card payment must not create a card entry, and
// the failed 9000 must not raise QRIS from 25000 to 34000.
TEST(DailyPayments, SplitPaymentCountsOneOrderAndOnePaymentPerMethod) {
    Order o = paid(1, 75000);
    Payment cash = payment(PaymentMethod::cash, std::nullopt, 50000);
    cash.amount_received = 100000; // the change must not inflate the takings
    cash.change_amount = 50000;
    o.payments->push_back(cash);
    o.payments->push_back(payment(PaymentMethod::qris, std::nullopt, 25000));
    o.payments->push_back(
        payment(PaymentMethod::card, "Visa", 75000, PaymentRecordStatus::refunded));
    o.payments->push_back(
        payment(PaymentMethod::qris, std::nullopt, 9000, PaymentRecordStatus::failed));

    const Daily d = report({o});
    EXPECT_EQ(d.order_count, 1);
    ASSERT_EQ(d.by_payment_method.size(), 2U);
    EXPECT_EQ(d.by_payment_method[0].method, PaymentMethod::cash);
    EXPECT_EQ(d.by_payment_method[0].amount, 50000);
    EXPECT_EQ(d.by_payment_method[0].count, 1);
    EXPECT_EQ(d.by_payment_method[1].method, PaymentMethod::qris);
    EXPECT_EQ(d.by_payment_method[1].amount, 25000);
    EXPECT_EQ(d.by_payment_method[1].count, 1);
}

// The order totals are 0 because the payment lists are built from the payments alone. "GoPay" and
// "gopay" stay separate, since details are compared exactly, case included.
TEST(DailyPayments, DetailsMatchExactlyWithNullOnlyEqualToNull) {
    Order a = paid(1, 0);
    a.payments->push_back(payment(PaymentMethod::cash, std::nullopt, 10000));
    a.payments->push_back(payment(PaymentMethod::cash, "", 20000));
    a.payments->push_back(payment(PaymentMethod::ewallet, "GoPay", 40000));
    Order b = paid(2, 0);
    b.payments->push_back(payment(PaymentMethod::cash, std::nullopt, 5000));
    b.payments->push_back(payment(PaymentMethod::ewallet, "gopay", 1000));
    b.payments->push_back(payment(PaymentMethod::ewallet, "GoPay", 2000));

    const Daily d = report({a, b});
    ASSERT_EQ(d.by_payment_method.size(), 2U);
    // Cash was met first, but e-wallet leads with 40000 + 1000 + 2000 = 43000 against 35000.
    const MethodTotal& ewallet = d.by_payment_method[0];
    EXPECT_EQ(ewallet.method, PaymentMethod::ewallet);
    EXPECT_EQ(ewallet.amount, 43000);
    EXPECT_EQ(ewallet.count, 3);
    ASSERT_EQ(ewallet.details.size(), 2U);
    EXPECT_EQ(ewallet.details[0].detail, "GoPay");
    EXPECT_EQ(ewallet.details[0].amount, 42000);
    EXPECT_EQ(ewallet.details[0].count, 2);
    EXPECT_EQ(ewallet.details[1].detail, "gopay");

    // The payments without a detail merge across both orders into 10000 + 5000 = 15000, which
    // ranks below the 20000 of the other entry although it was met first.
    const MethodTotal& cash = d.by_payment_method[1];
    EXPECT_EQ(cash.amount, 35000);
    ASSERT_EQ(cash.details.size(), 2U);
    // An empty detail is a string, not a missing one.
    EXPECT_EQ(cash.details[0].detail, std::optional<std::string>(""));
    EXPECT_EQ(cash.details[0].amount, 20000);
    EXPECT_EQ(cash.details[1].detail, std::nullopt);
    EXPECT_EQ(cash.details[1].amount, 15000);
    EXPECT_EQ(cash.details[1].count, 2);
}

// Bank transfer and card both reach 20000, so their order comes from the payments: bank transfer
// was met first. Marketplace was met last but leads with 30000, which shows that amount still
// comes before appearance.
TEST(DailyPayments, EqualAmountsKeepFirstAppearance) {
    Order a = paid(1, 0);
    a.payments->push_back(payment(PaymentMethod::bank_transfer, "BCA", 10000));
    a.payments->push_back(payment(PaymentMethod::card, "Visa", 10000));
    a.payments->push_back(payment(PaymentMethod::card, "Master", 10000));
    a.payments->push_back(payment(PaymentMethod::marketplace, std::nullopt, 30000));
    Order b = paid(2, 0);
    // Brings bank transfer level with card only in the second order. It must still rank first,
    // because its entry has existed since the first payment.
    b.payments->push_back(payment(PaymentMethod::bank_transfer, "Mandiri", 10000));

    const Daily d = report({a, b});
    ASSERT_EQ(d.by_payment_method.size(), 3U);
    EXPECT_EQ(d.by_payment_method[0].method, PaymentMethod::marketplace);
    EXPECT_EQ(d.by_payment_method[1].method, PaymentMethod::bank_transfer);
    EXPECT_EQ(d.by_payment_method[2].method, PaymentMethod::card);
    EXPECT_EQ(d.by_payment_method[1].details[0].detail, "BCA");
    EXPECT_EQ(d.by_payment_method[1].details[1].detail, "Mandiri");
    EXPECT_EQ(d.by_payment_method[2].details[0].detail, "Visa");
    EXPECT_EQ(d.by_payment_method[2].details[1].detail, "Master");
}

// Five orders make four entries. Only the first and the last share both code and name, and they
// merge into 20000 + 5000 = 25000, which lifts them above the entry without a code that they would
// otherwise tie with.
TEST(DailySources, KeyedByCopiedCodeAndNameSortedByAmount) {
    auto from = [](std::int64_t id, std::int64_t total, std::optional<std::string> code,
                   std::string name) {
        Order o = paid(id, total);
        o.source_code = std::move(code);
        o.source_name = std::move(name);
        return o;
    };
    const Daily d = report({
        from(1, 20000, "walk_in", "Walk-in"),
        from(2, 20000, std::nullopt, "Walk-in"), // a custom source with the same name
        from(3, 50000, "gofood", "GoFood"),
        from(4, 10000, "walk_in", "Datang langsung"), // renamed later: kept apart
        from(5, 5000, "walk_in", "Walk-in"),
    });
    ASSERT_EQ(d.by_source.size(), 4U);
    EXPECT_EQ(d.by_source[0].source_code, "gofood");
    EXPECT_EQ(d.by_source[1].source_code, "walk_in");
    EXPECT_EQ(d.by_source[1].source_name, "Walk-in");
    EXPECT_EQ(d.by_source[1].amount, 25000);
    EXPECT_EQ(d.by_source[1].count, 2);
    EXPECT_EQ(d.by_source[2].source_code, std::nullopt);
    EXPECT_EQ(d.by_source[2].amount, 20000);
    EXPECT_EQ(d.by_source[3].source_name, "Datang langsung");
}

// Item 7 adds up to quantity 3 and revenue 32000 and keeps the name of its first line. The lines
// without an id merge by name across the two orders, giving quantity 2 and revenue 30000, ahead of
// item 9 with quantity 1.
TEST(DailyItems, VariantsAddUpUnderTheItemAndDeletedItemsUnderTheirName) {
    Order a = paid(1, 0);
    a.items->push_back(line(7, "Es Teh", 1, 8000));        // small
    a.items->push_back(line(7, "Es Teh Jumbo", 2, 24000)); // large, renamed later
    a.items->push_back(line(std::nullopt, "Roti Bakar", 1, 15000));
    Order b = paid(2, 0);
    b.items->push_back(line(std::nullopt, "Roti Bakar", 1, 15000));
    b.items->push_back(line(9, "Roti Bakar", 1, 18000)); // a live item with that name is separate

    const Daily d = report({a, b});
    ASSERT_EQ(d.top_items.size(), 3U);
    EXPECT_EQ(d.top_items[0].key, "item:7");
    EXPECT_EQ(d.top_items[0].item_id, 7);
    EXPECT_EQ(d.top_items[0].name, "Es Teh");
    EXPECT_EQ(d.top_items[0].quantity, 3);
    EXPECT_EQ(d.top_items[0].revenue, 32000);
    EXPECT_EQ(d.top_items[1].key, "name:Roti Bakar");
    EXPECT_EQ(d.top_items[1].item_id, std::nullopt);
    EXPECT_EQ(d.top_items[1].quantity, 2);
    EXPECT_EQ(d.top_items[1].revenue, 30000);
    EXPECT_EQ(d.top_items[2].key, "item:9");
}

TEST(DailyItems, RanksByQuantityThenRevenueThenFirstAppearanceAndKeepsTen) {
    // Eleven items. Item 5 leads on quantity; item 3 ties the rest on quantity but has more
    // revenue; items 10 and 11 tie on both, so whichever line comes first keeps the tenth place.
    auto day = [](std::vector<std::int64_t> last_lines) {
        Order a = paid(1, 0);
        for (std::int64_t id = 1; id <= 9; ++id) a.items->push_back(line(id, "Item", 1, 1000));
        // A second line for item 5 brings it to quantity 2, the only item above 1.
        a.items->push_back(line(5, "Item", 1, 1000));
        // Quantity 0 with revenue 500 lifts item 3 to 1500 while its quantity stays at 1, so only
        // the revenue rule can move it ahead of item 1.
        a.items->push_back(line(3, "Item", 0, 500));
        Order b = paid(2, 0);
        for (std::int64_t id : last_lines) b.items->push_back(line(id, "Item", 1, 1000));
        return report({a, b});
    };

    // Items 1 to 9 take nine places, so item 10 gets the last one and item 11 is cut.
    const Daily d = day({10, 11});
    std::vector<std::string> keys;
    for (const auto& item : d.top_items) keys.push_back(item.key);
    EXPECT_EQ(keys, (std::vector<std::string>{"item:5", "item:3", "item:1", "item:2", "item:4",
                                              "item:6", "item:7", "item:8", "item:9", "item:10"}));

    // With the final lines reversed, item 11 is met first and item 10 is the one cut.
    const Daily swapped = day({11, 10});
    ASSERT_EQ(swapped.top_items.size(), kTopItemCount);
    EXPECT_EQ(swapped.top_items.back().key, "item:11");
}

// Jakarta is UTC+7, Makassar UTC+8 and Jayapura UTC+9. So 16:30 UTC is 23:30 in Jakarta, 17:00 UTC
// is already hour 0 of the next local day, and 00:59:59 UTC is 09:59:59 in Jayapura.
TEST(DailyHours, BucketsByCreationTimeInTheOutletsZone) {
    struct Case {
        const char* name;
        std::string zone;    // zone of outlet 1; empty: outlet 1 not in scope
        const char* created; // UTC
        int hour;
    };
    const Case cases[] = {
        {"Jakarta evening past UTC midnight", "Asia/Jakarta", "2026-03-14 16:30:00", 23},
        {"Jakarta just after local midnight", "Asia/Jakarta", "2026-03-13 17:00:00", 0},
        {"Makassar is an hour ahead", "Asia/Makassar", "2026-03-14 15:30:00", 23},
        {"Jayapura", "Asia/Jayapura", "2026-03-14 00:59:59", 9},
        {"unknown zone falls back to Jakarta", "Mars/Olympus", "2026-03-14 16:30:00", 23},
        {"outlet outside the map uses UTC", "", "2026-03-14 16:30:00", 16},
    };
    for (const auto& c : cases) {
        Order o = paid(1, 12000);
        o.created_at = *time::from_stored(c.created);
        o.paid_at = *time::from_stored("2026-03-14 18:00:00"); // payment time is not used
        std::vector<Outlet> outlets;
        // With no zone the outlet list stays empty, so the order's outlet is not found and the UTC
        // hour is used.
        if (!c.zone.empty()) outlets.push_back(outlet(1, c.zone));
        const Daily d = report({o}, outlets);
        // All buckets are checked, not just the expected one, so an order filed under a second
        // hour would fail as well.
        for (const auto& bucket : d.by_hour) {
            const bool here = bucket.hour == c.hour;
            EXPECT_EQ(bucket.count, here ? 1 : 0) << c.name << " hour " << bucket.hour;
            EXPECT_EQ(bucket.amount, here ? 12000 : 0) << c.name << " hour " << bucket.hour;
        }
    }
}

// Both dated orders were created at the same instant, 05:00 UTC. Outlet 1 puts it at 12:00 and
// outlet 2 at 13:00, so different buckets can only come from the zones.
TEST(DailyHours, EachOrderUsesItsOwnOutletsZone) {
    Order jakarta = paid(1, 1000);
    jakarta.created_at = *time::from_stored("2026-03-14 05:00:00");
    Order bali = paid(2, 2000);
    bali.outlet_id = 2;
    bali.created_at = *time::from_stored("2026-03-14 05:00:00");
    Order undated = paid(3, 4000); // counted, but has no hour to go in
    undated.created_at.reset();

    const Daily d =
        report({jakarta, bali, undated}, {outlet(1, "Asia/Jakarta"), outlet(2, "Asia/Makassar")});
    EXPECT_EQ(d.by_hour[12].amount, 1000);
    EXPECT_EQ(d.by_hour[13].amount, 2000);
    // Two orders in the hours against three counted is the undated one: it is left out of the
    // buckets and nowhere else.
    EXPECT_EQ(hour_count_sum(d), 2);
    EXPECT_EQ(d.order_count, 3);
}

// The whole text is compared, so a missing, renamed or reordered member fails too. Lists without
// entries must appear as [], not null.
TEST(DailyJson, EmptyDayHasZerosEmptyArraysAndTwentyFourHours) {
    const Daily d = report({});
    std::string hours;
    for (int h = 0; h < 24; ++h) {
        if (h > 0) hours += ",";
        // Serialized JSON has no blanks between its tokens, so the expected text has none either.
        hours += R"({"hour":)" + std::to_string(h) + R"(,"amount":0,"count":0})";
    }
    EXPECT_EQ(boost::json::serialize(to_json(d)),
              R"({"date":"2026-03-14","total_sales":0,"order_count":0,"average_order_value":0,)"
              R"("subtotal":0,"discount_total":0,"service_charge_total":0,"tax_total":0,)"
              R"("unpaid_count":0,"unpaid_amount":0,"cancelled_count":0,"by_payment_method":[],)"
              R"("by_source":[],"top_items":[],"by_hour":[)" +
                  hours + "]}");
}

// Covers the members that can be null: the source code, the payment detail and the item id, each
// of which must be written as null and not left out.
TEST(DailyJson, ListsCarryNullsAndMembersInRecordOrder) {
    Order o = paid(1, 39000);
    o.source_code.reset();
    o.source_name = "Meja QR";
    o.created_at = *time::from_stored("2026-03-14 01:15:00"); // 08:15 in Jakarta
    o.items->push_back(line(std::nullopt, "Teh", 1, 4000));
    // Added after Teh but listed first: both have quantity 1, so the revenue of 35000 against 4000
    // decides.
    o.items->push_back(line(4, "Kopi", 1, 35000));
    o.payments->push_back(payment(PaymentMethod::cash, std::nullopt, 30000));
    o.payments->push_back(payment(PaymentMethod::qris, "OVO", 9000));

    const boost::json::object json = to_json(report({o}));
    EXPECT_EQ(boost::json::serialize(json.at("by_payment_method")),
              R"([{"method":"cash","amount":30000,"count":1,)"
              R"("details":[{"detail":null,"amount":30000,"count":1}]},)"
              R"({"method":"qris","amount":9000,"count":1,)"
              R"("details":[{"detail":"OVO","amount":9000,"count":1}]}])");
    EXPECT_EQ(boost::json::serialize(json.at("by_source")),
              R"([{"source_code":null,"source_name":"Meja QR","amount":39000,"count":1}])");
    EXPECT_EQ(boost::json::serialize(json.at("top_items")),
              R"([{"key":"item:4","item_id":4,"name":"Kopi","quantity":1,"revenue":35000},)"
              R"({"key":"name:Teh","item_id":null,"name":"Teh","quantity":1,"revenue":4000}])");
    // Element 8 is also hour 8, because the buckets are written in hour order with none skipped.
    EXPECT_EQ(boost::json::serialize(json.at("by_hour").as_array().at(8)),
              R"({"hour":8,"amount":39000,"count":1})");
}

} // namespace
} // namespace bilumo::app::support::reports
