// The register, order list and kitchen pages through the real HTTP stack: their props, the order
// selections behind them, partial reloads and the live-prop listeners they announce.
#include "app/models/category_store.hpp"
#include "app/models/item_store.hpp"
#include "app/models/modifier_group_store.hpp"
#include "tests/order_pages_fixture.hpp"

#include <gtest/gtest.h>

#include <boost/json.hpp>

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

// Offsets subtracted from the test clock's now to backdate orders. The tests keep most of them
// distinct so that expected orderings by creation time are unambiguous.
constexpr auto kHour = std::chrono::hours(1);
constexpr auto kDay = std::chrono::hours(24);

// Callers that need a day append "?date=" to this path themselves.
std::string path_of(std::int64_t order) {
    return "/orders/" + std::to_string(order);
}

// A refusal is checked both as a 403 status and as the rendered Error component, so a bare 403
// without a page would fail too.
TEST_F(OrderPagesTest, EachPageRefusesAUserWithoutItsPermission) {
    TestBrowser kitchen(app_);
    sign_in(kitchen, "dapur@example.com", Role::kitchen, {outlet_});
    TestBrowser cashier(app_);
    sign_in(cashier, "kasir@example.com", Role::cashier, {outlet_});
    const auto order = place({});

    // Holds a pointer so that several cases share one signed-in browser. Both browsers are locals
    // declared before the vector and outlive it.
    struct Case {
        TestBrowser* browser;
        std::string path;
        int status;
    };
    // The detail path uses an order that really exists, placed before the cases run, so the
    // kitchen user's 403 comes from the missing permission and cannot be confused with a 404 for
    // an unknown id.
    const std::vector<Case> cases{
        {&kitchen, "/pos", 403},
        {&kitchen, "/orders", 403},
        {&kitchen, path_of(order.id), 403},
        {&kitchen, "/reports", 403},
        {&kitchen, "/kitchen", 200},
        {&cashier, "/pos", 200},
        {&cashier, "/orders", 200},
        {&cashier, "/reports", 403},
    };
    for (const auto& c : cases) {
        auto page = c.browser->visit(c.path);
        EXPECT_EQ(page.status, c.status) << c.path << ": " << page.describe();
        if (c.status == 403) {
            EXPECT_EQ(page.component(), "Error") << c.path;
        }
    }
}

// Records are created in an order that differs from the expected one wherever a sort order is
// tested, so a page that returned rows in insertion order would fail. Two records, an inactive
// item and a disabled source, exist just to be left out.
TEST_F(OrderPagesTest, RegisterListsTheActiveMenuInCategoryOrderWithOptionsAndSoldOutMarks) {
    const auto category = [&](const std::string& name, int sort_order) {
        m::Category c;
        c.business_id = business_;
        c.name = name;
        c.sort_order = sort_order;
        return write([&](auto& tx) { return m::insert_category(tx, c); }).id;
    };
    // Minuman is created first but sorts second (2 against 1), so the expected category list is
    // food, then drinks, the reverse of id order.
    const auto drinks = category("Minuman", 2);
    const auto food = category("Makanan", 1);
    const auto item = [&](const std::string& name, std::int64_t in, int sort_order,
                          bool active = true) {
        m::Item i;
        i.business_id = business_;
        i.category_id = in;
        i.name = name;
        i.price = 5000;
        i.sort_order = sort_order;
        i.is_active = active;
        return write([&](auto& tx) { return m::insert_item(tx, i); }).id;
    };
    // Rice has the highest sort order, 5, yet is expected first because its category comes first.
    // Within drinks, coffee (0) precedes tea (1), which gives rice, coffee, tea at indexes 0, 1
    // and 2 in the checks below.
    const auto tea = item("Es Teh", drinks, 1);
    const auto coffee = item("Kopi", drinks, 0);
    const auto rice = item("Nasi Goreng", food, 5);
    // Shares category and sort order with the active coffee, so being inactive is what must keep
    // it off the page.
    const auto old_coffee = item("Kopi Lama", drinks, 0, false);
    // Inserted in reverse of their sort order: Kecil (1, price 6000) must come out before Besar
    // (2, price 9000).
    for (const auto& [name, price, sort] : std::vector<std::tuple<std::string, std::int64_t, int>>{
             {"Besar", 9000, 2}, {"Kecil", 6000, 1}}) {
        m::ItemVariant v;
        v.item_id = coffee;
        v.name = name;
        v.price = price;
        v.sort_order = sort;
        write([&](auto& tx) { return m::insert_item_variant(tx, v); });
    }
    const auto group = [&](const std::string& name) {
        m::ModifierGroup g;
        g.business_id = business_;
        g.name = name;
        return write([&](auto& tx) { return m::insert_modifier_group(tx, g); }).id;
    };
    // Sugar is created before ice, while coffee links them the other way round. This lets the
    // checks tell an item's own group order from that of the page-wide group list.
    const auto sugar = group("Gula");
    const auto ice = group("Es");
    const auto retired = group("Susu Lama");
    // Options are added to sugar alone. Ice stays without any and must still be listed, with an
    // empty options array.
    for (const auto& [name, sort] :
         std::vector<std::pair<std::string, int>>{{"Normal", 2}, {"Sedikit", 1}}) {
        m::ModifierOption o;
        o.modifier_group_id = sugar;
        o.name = name;
        o.sort_order = sort;
        write([&](auto& tx) { return m::insert_modifier_option(tx, o); });
    }
    // Links are written as plain rows; position is the item's own ordering of its groups, separate
    // from any order among the groups themselves.
    const auto link = [&](std::int64_t to, std::int64_t linked, int position) {
        exec("INSERT INTO item_modifier_group (item_id, modifier_group_id, sort_order) VALUES (" +
             std::to_string(to) + ", " + std::to_string(linked) + ", " + std::to_string(position) +
             ")");
    };
    link(coffee, ice, 0);
    link(coffee, sugar, 1);
    link(tea, sugar, 0);
    // The inactive item is the sole user of this group, so the group must vanish from
    // modifierGroups together with it.
    link(old_coffee, retired, 0);
    // A sold-out mark is a row for one outlet and one item. It must flag tea without removing it
    // from the list.
    exec("INSERT INTO sold_out_items (outlet_id, item_id) VALUES (" + std::to_string(outlet_) +
         ", " + std::to_string(tea) + ")");
    exec("UPDATE order_sources SET is_enabled = 0 WHERE code = 'whatsapp'");

    auto page = owner_.visit("/pos");
    ASSERT_EQ(page.component(), "Pos") << page.describe();
    EXPECT_EQ(ids(page.prop("categories")), (std::vector<std::int64_t>{food, drinks}));
    EXPECT_EQ(ids(page.prop("items")), (std::vector<std::int64_t>{rice, coffee, tea}))
        << "inactive items are left out; the rest follow their category";

    // Indexes below follow the list just checked: 0 is rice, 1 coffee, 2 tea. The reference points
    // into page, which therefore has to stay alive and unchanged.
    const auto& items = page.prop("items").as_array();
    EXPECT_TRUE(items[2].at("sold_out").as_bool());
    EXPECT_FALSE(items[1].at("sold_out").as_bool());
    const auto& variants = items[1].at("variants").as_array();
    ASSERT_EQ(variants.size(), 2u);
    EXPECT_EQ(variants[0].at("name"), "Kecil");
    EXPECT_EQ(variants[0].at("price").as_int64(), 6000);
    // Takes an index into items, not an item id, and keeps the order the page sent.
    const auto group_ids = [&](std::size_t at) {
        std::vector<std::int64_t> out;
        for (const auto& id : items[at].at("modifier_group_ids").as_array())
            out.push_back(id.as_int64());
        return out;
    };
    EXPECT_EQ(group_ids(1), (std::vector<std::int64_t>{ice, sugar}))
        << "groups follow the item's link order";
    EXPECT_EQ(group_ids(2), (std::vector<std::int64_t>{sugar}));
    EXPECT_TRUE(group_ids(0).empty());

    // Each group once however many items use it, and only groups a listed item uses.
    const auto& groups = page.prop("modifierGroups").as_array();
    // Sugar is linked to both coffee and tea but appears once. It comes before ice here even
    // though coffee lists ice first, and the retired group is absent.
    EXPECT_EQ(ids(page.prop("modifierGroups")), (std::vector<std::int64_t>{sugar, ice}));
    EXPECT_TRUE(groups[1].at("options").as_array().empty());
    const auto& options = groups[0].at("options").as_array();
    ASSERT_EQ(options.size(), 2u);
    EXPECT_EQ(options[0].at("name"), "Sedikit");
    // The group helper sets neither limit, so 0 and 1 are the defaults as they reach the page.
    EXPECT_EQ(groups[0].at("min_select").as_int64(), 0);
    EXPECT_EQ(groups[0].at("max_select").as_int64(), 1);

    // The register reads none of the records' bookkeeping.
    for (const auto* record :
         {&items[1].as_object(), &groups[0].as_object(), &options[0].as_object(),
          &variants[0].as_object(), &page.prop("categories").as_array()[0].as_object()}) {
        // One list of names is tried against five kinds of record. A name that a kind never had
        // passes trivially, which keeps the list shared instead of one per kind.
        for (const char* unread : {"created_at", "updated_at", "business_id", "sort_order",
                                   "item_id", "modifier_group_id", "modifier_groups"}) {
            EXPECT_FALSE(record->contains(unread)) << unread;
        }
    }

    std::vector<std::string> sources;
    for (const auto& source : page.prop("sources").as_array()) {
        EXPECT_TRUE(source.at("is_enabled").as_bool());
        sources.emplace_back(source.at("code").as_string());
    }
    // Without this, an empty source list would satisfy both the loop above and the whatsapp count
    // below.
    EXPECT_FALSE(sources.empty());
    EXPECT_EQ(std::count(sources.begin(), sources.end(), "whatsapp"), 0);

    EXPECT_TRUE(page.prop("canTakePayment").as_bool());
    EXPECT_TRUE(page.prop("openBills").as_array().empty());
    // An assertion that stops the test, because the entry is dereferenced further down.
    ASSERT_NE(live_entry(page, "openBills"), nullptr);

    // The reload the register does after a refused order brings items and groups together.
    auto reload = owner_.reload({"items", "modifierGroups"});
    ASSERT_EQ(reload.status, 200) << reload.describe();
    // Nothing changed in the database since the first visit, so a partial reload must give the
    // same values as the full page, including order and sold-out marks.
    EXPECT_EQ(reload.prop("items"), page.prop("items"));
    EXPECT_EQ(reload.prop("modifierGroups"), page.prop("modifierGroups"));
    EXPECT_FALSE(reload.props().contains("categories"));
    EXPECT_EQ(*live_entry(page, "openBills"), expected_live({outlet_}));
    // Together with the check above, this pins openBills as the one prop of the register that
    // announces listeners.
    EXPECT_EQ(page.page_object().at("liveProps").as_object().size(), 1u);
}

// An open bill is one of this outlet's orders that is neither paid nor cancelled. The orders below
// each break or stretch one part of that rule, and then two of the open ones are closed behind the
// page's back.
TEST_F(OrderPagesTest, OpenBillsHoldUnpaidOrdersOfAnyDayUntilPaidOrCancelled) {
    const auto start = app_.clock().now();
    const auto yesterday = place({.at = start - kDay});
    // Has two rounds with one line each, and a failed payment. The failed attempt must not settle
    // the bill, so the order stays open while still carrying that payment in its record.
    const auto today =
        place({.at = start - kHour,
               .rounds = {OrderStatus::ready, OrderStatus::new_},
               .lines = {NewLine{.name = "Kopi"}, NewLine{.name = "Roti", .round = 2}},
               .payments = {{.amount = 500, .status = m::PaymentRecordStatus::failed}}});
    const auto paid = place({.at = start - 2 * kHour,
                             .status = OrderStatus::completed,
                             .payment_status = PaymentStatus::paid,
                             .payments = {{}}});
    place({.at = start - 3 * kHour, .status = OrderStatus::cancelled});
    // Would qualify as an open bill in every other respect, so its outlet is what excludes it.
    place({.outlet = add_outlet("Zeta Cabang"), .at = start - 4 * kHour});
    // Completed in the kitchen but not paid, so it still counts as an open bill.
    const auto served = place({.at = start - 5 * kHour, .status = OrderStatus::completed});
    (void)paid;

    auto page = owner_.visit("/pos");
    ASSERT_EQ(page.component(), "Pos") << page.describe();
    // Creation times are 24 hours, 5 hours and 1 hour before now, hence yesterday, served, today,
    // although served was placed last.
    EXPECT_EQ(ids(page.prop("openBills")),
              (std::vector<std::int64_t>{yesterday.id, served.id, today.id}))
        << "by created_at, whatever the business date or the kitchen status";
    // Index 2 is the order created one hour ago, the one with two rounds and the failed payment.
    const auto& bill = page.prop("openBills").as_array()[2].as_object();
    ASSERT_EQ(bill.at("rounds").as_array().size(), 2u);
    EXPECT_EQ(bill.at("rounds").as_array()[1].at("number").as_int64(), 2);
    ASSERT_EQ(bill.at("items").as_array().size(), 2u);
    EXPECT_EQ(bill.at("items").as_array()[1].at("item_name"), "Roti");
    EXPECT_EQ(bill.at("payments").as_array().size(), 1u);
    EXPECT_EQ(bill.at("events").as_array().size(), 1u);

    // Paid elsewhere, cancelled elsewhere: the next live reload drops both.
    exec("UPDATE orders SET payment_status = 'paid' WHERE id = " + std::to_string(today.id));
    // Written straight to the table, so the reload can see these changes only by querying again.
    // Of three open bills, served alone is left.
    exec("UPDATE orders SET status = 'cancelled' WHERE id = " + std::to_string(yesterday.id));
    auto reload = owner_.reload({"openBills"});
    ASSERT_EQ(reload.status, 200) << reload.describe();
    EXPECT_EQ(ids(reload.prop("openBills")), (std::vector<std::int64_t>{served.id}));
    // A partial reload must carry just the prop that was asked for, so the menu is not sent again
    // with every live update.
    for (const char* left_out : {"items", "categories", "sources", "canTakePayment"}) {
        EXPECT_FALSE(reload.props().contains(left_out)) << left_out;
    }
    EXPECT_EQ(*live_entry(reload, "openBills"), expected_live({outlet_}))
        << "the listeners travel with partial reloads too";
}

// The list takes all of the day's orders of the active outlet, cancelled ones included. Orders of
// another day or another outlet are placed to show that they are left out.
TEST_F(OrderPagesTest, OrderListShowsOneBusinessDayWithItsLinesNewestFirst) {
    const auto start = app_.clock().now();
    // The round 2 line is given first on purpose, so that the check on the first listed item
    // proves sorting by round and not by insertion.
    const auto early =
        place({.at = start - 2 * kHour,
               .lines = {NewLine{.name = "Roti", .round = 2}, NewLine{.name = "Kopi"}}});
    const auto late = place({.at = start - kHour, .status = OrderStatus::cancelled});
    const auto old = place({.at = start - kDay});
    place({.outlet = add_outlet("Zeta Cabang")});

    auto page = owner_.visit("/orders");
    ASSERT_EQ(page.component(), "Orders/Index") << page.describe();
    EXPECT_EQ(page.prop("date"), "2025-01-15");
    EXPECT_EQ(page.prop("today"), "2025-01-15");
    EXPECT_TRUE(page.prop("selected").is_null());
    // Late was created one hour ago and early two, so late leads. Index 1 in the next checks is
    // therefore early, the order with two lines.
    EXPECT_EQ(ids(page.prop("orders")), (std::vector<std::int64_t>{late.id, early.id}));
    const auto& listed = page.prop("orders").as_array()[1].as_object();
    ASSERT_EQ(listed.at("items").as_array().size(), 2u);
    EXPECT_EQ(listed.at("items").as_array()[0].at("item_name"), "Kopi") << "round 1 first";
    // List entries carry their lines but not the rounds and payments that the selected order has
    // on the detail page.
    EXPECT_FALSE(listed.contains("rounds"));
    EXPECT_FALSE(listed.contains("payments"));
    EXPECT_EQ(*live_entry(page, "orders"), expected_live({outlet_}));
    EXPECT_EQ(live_entry(page, "selected"), nullptr) << "nothing selected, nothing to listen for";

    // Asking for another day moves date and the orders but leaves today alone, so the page can
    // still tell which day is current.
    auto yesterday = owner_.visit("/orders?date=2025-01-14");
    EXPECT_EQ(yesterday.prop("date"), "2025-01-14");
    EXPECT_EQ(yesterday.prop("today"), "2025-01-15");
    EXPECT_EQ(ids(yesterday.prop("orders")), (std::vector<std::int64_t>{old.id}));
}

// The detail address renders the same Orders/Index component as the list, with selected filled in.
// Without a date, the order itself decides which day is listed beside it.
TEST_F(OrderPagesTest, OrderDetailShowsTheOrdersOwnDayUnlessADateIsAsked) {
    const auto start = app_.clock().now();
    const auto old = place({.at = start - kDay,
                            .payment_status = PaymentStatus::paid,
                            .payments = {{.received = 50000, .change = 30000}}});
    const auto fresh = place({});

    auto page = owner_.visit(path_of(old.id));
    ASSERT_EQ(page.component(), "Orders/Index") << page.describe();
    // The order is a day old, so the list opens on the 14th and the fresh order of the 15th is
    // absent.
    EXPECT_EQ(page.prop("date"), "2025-01-14");
    EXPECT_EQ(ids(page.prop("orders")), (std::vector<std::int64_t>{old.id}));
    const auto& selected = page.prop("selected").as_object();
    EXPECT_EQ(selected.at("id").as_int64(), old.id);
    for (const char* relation : {"rounds", "items", "payments", "events"}) {
        EXPECT_EQ(selected.at(relation).as_array().size(), 1u) << relation;
    }
    EXPECT_EQ(*live_entry(page, "orders"), expected_live({outlet_}));
    // With an order selected there are two live props, in contrast to the plain list, where
    // selected has no entry.
    EXPECT_EQ(*live_entry(page, "selected"), expected_live({outlet_}));

    // An explicit date wins for the list but does not touch the selection: the 15th lists just the
    // fresh order while the old one stays selected, although it is not among the orders shown.
    auto today = owner_.visit(path_of(old.id) + "?date=2025-01-15");
    EXPECT_EQ(today.prop("date"), "2025-01-15");
    EXPECT_EQ(ids(today.prop("orders")), (std::vector<std::int64_t>{fresh.id}));
    EXPECT_EQ(today.prop("selected").at("id").as_int64(), old.id);

    // A live reload of `selected` reads the order as it is now, and nothing else.
    exec("UPDATE orders SET customer_name = 'Budi' WHERE id = " + std::to_string(old.id));
    auto reload = owner_.reload({"selected"});
    EXPECT_EQ(reload.prop("selected").at("customer_name"), "Budi");
    EXPECT_FALSE(reload.props().contains("orders"));
    // The orders value was left out of this reload, yet its listeners are still announced, so the
    // page does not lose them after a partial reload.
    EXPECT_TRUE(live_entry(reload, "orders") != nullptr);
}

// Three different causes, an order of another outlet, an id that no order has and an id that is
// not a number, must all give the same 404 Error page.
TEST_F(OrderPagesTest, OrderDetailAnswersNotFoundOutsideTheActiveOutlet) {
    const auto branch = add_outlet("Zeta Cabang");
    const auto elsewhere = place({.outlet = branch});
    // Adding 1000 to this id gives a number well beyond the two orders placed here.
    const auto here = place({});
    for (const std::string& path :
         {path_of(elsewhere.id), path_of(here.id + 1000), std::string("/orders/abc")}) {
        auto page = owner_.visit(path);
        EXPECT_EQ(page.status, 404) << path << ": " << page.describe();
        EXPECT_EQ(page.component(), "Error") << path;
    }
    // Once that outlet is the active one, its order is found.
    ASSERT_TRUE(owner_.put("/active-outlet", json::object{{"outlet_id", branch}}).is_redirect());
    EXPECT_EQ(owner_.visit(path_of(elsewhere.id)).status, 200);
}

// The rule applies to the list and the detail page alike. A refusal is a redirect, and the message
// appears on the page it leads to.
TEST_F(OrderPagesTest, ADateThatIsNotACalendarDateIsRefusedWithAFieldError) {
    const auto order = place({});
    owner_.visit("/orders");
    // 2025-02-30 has the right shape but is no real day, 15-01-2025 has its parts in the wrong
    // order, and 2025-1-5 lacks the leading zeros.
    for (const char* query : {"2025-02-30", "15-01-2025", "yesterday", "2025-1-5"}) {
        for (const std::string& path : {std::string("/orders"), path_of(order.id)}) {
            auto refused = owner_.visit(path + "?date=" + query);
            ASSERT_TRUE(refused.is_redirect())
                << path << "?date=" << query << ": " << refused.describe();
            // The redirect is followed by hand so that the refusal itself can be asserted first;
            // the field error is read from the page that this visit returns.
            auto back = owner_.visit(refused.location());
            EXPECT_EQ(back.errors().at("date"), "The date field must match the format Y-m-d.")
                << query;
        }
    }
    // An empty value is no date at all.
    EXPECT_EQ(owner_.visit("/orders?date=").prop("date"), "2025-01-15");
}

// Unlike the order list, the kitchen page spans days and runs oldest first. Kitchen status decides
// what is shown: payment does not matter, while completed and cancelled orders are left out.
TEST_F(OrderPagesTest, KitchenListsOrdersStillInTheKitchenOldestFirst) {
    const auto start = app_.clock().now();
    const auto yesterday =
        place({.at = start - kDay, .status = OrderStatus::ready, .rounds = {OrderStatus::ready}});
    // Starts out completed and so is missing from the first visit; the second half of the test
    // brings it back.
    const auto reopened = place({.at = start - 3 * kHour,
                                 .status = OrderStatus::completed,
                                 .rounds = {OrderStatus::completed}});
    // Already paid but still being prepared, so it must remain on the kitchen page.
    const auto paid = place({.at = start - 2 * kHour,
                             .status = OrderStatus::preparing,
                             .payment_status = PaymentStatus::paid,
                             .rounds = {OrderStatus::preparing},
                             .payments = {{}}});
    place({.at = start - 90 * std::chrono::minutes(1), .status = OrderStatus::cancelled});
    place({.at = start - kHour,
           .status = OrderStatus::completed,
           .rounds = {OrderStatus::completed}});
    const auto fresh = place({.at = start - std::chrono::minutes(5),
                              .lines = {NewLine{.name = "Roti"}, NewLine{.name = "Kopi"}}});
    place({.outlet = add_outlet("Zeta Cabang")});

    auto page = owner_.visit("/kitchen");
    ASSERT_EQ(page.component(), "Kitchen") << page.describe();
    // Created 24 hours, 2 hours and 5 minutes before now, in that order.
    EXPECT_EQ(ids(page.prop("orders")),
              (std::vector<std::int64_t>{yesterday.id, paid.id, fresh.id}));
    const auto& ticket = page.prop("orders").as_array()[2].as_object();
    EXPECT_EQ(ticket.at("rounds").as_array().size(), 1u);
    EXPECT_EQ(ticket.at("items").as_array().size(), 2u);
    // Tickets carry rounds and lines but no payments or events, which the open bills on the
    // register do include.
    EXPECT_FALSE(ticket.contains("payments"));
    EXPECT_FALSE(ticket.contains("events"));
    EXPECT_EQ(*live_entry(page, "orders"), expected_live({outlet_}));

    // A new round reopens the completed order; it comes back where its creation time puts it.
    exec("INSERT INTO order_rounds (order_id, number, status, created_by_name, created_at,"
         " updated_at) VALUES (" +
         std::to_string(reopened.id) +
         ", 2, 'new', 'Sari', '2025-01-15 02:59:00', '2025-01-15 02:59:00')");
    // The round was inserted by direct SQL, so the order's own status and completed_at have to be
    // brought in line by hand as well.
    exec("UPDATE orders SET status = 'new', completed_at = NULL WHERE id = " +
         std::to_string(reopened.id));
    auto reload = owner_.reload({"orders"});
    // Reopened was created 3 hours ago, between yesterday's order and the paid one at 2 hours, so
    // it lands second. Sorting by its newest round would put it elsewhere.
    EXPECT_EQ(ids(reload.prop("orders")),
              (std::vector<std::int64_t>{yesterday.id, reopened.id, paid.id, fresh.id}));
    // The ticket shows the completed first round along with the new one.
    EXPECT_EQ(reload.prop("orders").as_array()[1].at("rounds").as_array().size(), 2u);
}

// An order is placed first, so its absence from the page is due to the outlet's setting and not to
// an empty database.
TEST_F(OrderPagesTest, KitchenPageHasNoOrdersWhenTheOutletWorksWithoutAKitchen) {
    place({});
    // There is no WHERE clause, so the setting changes for every outlet in the test database.
    exec("UPDATE outlets SET kitchen_enabled = 0");
    TestBrowser kitchen(app_);
    sign_in(kitchen, "dapur@example.com", Role::kitchen, {outlet_});
    auto page = kitchen.visit("/kitchen");
    ASSERT_EQ(page.component(), "Kitchen") << page.describe();
    // The prop is missing altogether instead of being an empty array, and with it goes the page's
    // one source of live listeners, so liveProps is absent too.
    EXPECT_FALSE(page.props().contains("orders"));
    EXPECT_EQ(page.page_object().if_contains("liveProps"), nullptr);
}

} // namespace
} // namespace bilumo::tests
