/*
 * Runs the order store's inserts and reads against a database in which the fixture has seeded one
 * business and one outlet. A test builds an Order in memory, inserts it through a transaction,
 * then reads it back through read() and compares, so a mismatch between the columns written and
 * the columns read shows up as a difference. Child rows are written deliberately out of order to
 * check the sorting of the detail loaders. Expected timestamps and business dates come from the
 * fixture's clock, not the wall clock.
 */
#include "app/models/order_store.hpp"

#include "app/models/order_event_store.hpp"
#include "app/models/order_item_store.hpp"
#include "app/models/order_round_store.hpp"
#include "app/models/payment_store.hpp"
#include "app/models/store_test_fixture.hpp"
#include "framework/database/sqlite_failure.hpp"
#include "framework/time/time_text.hpp"

#include <gtest/gtest.h>

#include <boost/json/serialize.hpp>

#include <string>
#include <vector>

namespace bilumo::app::models {
namespace {

using store_fixture::must;

class OrderStore : public store_fixture::StoreTest {
  protected:
    // Builds an order without storing it. Number and token are parameters because both fall under
    // unique constraints, so two orders in one test need different tokens, and different numbers
    // unless the clash is the point. The business date is taken from the fixture's clock in the
    // outlet's zone, which gives orders built at the same clock time the same date.
    Order order_numbered(std::int32_t number, const std::string& token) {
        Order order;
        order.business_id = business_.id;
        order.outlet_id = outlet_.id;
        order.number = number;
        order.business_date = outlet_today(outlet_, database_.clock().now());
        order.source_name = "Walk-in";
        order.subtotal = 45000;
        order.total = 45000;
        order.receipt_token = token;
        order.created_by_name = "Dewi";
        return order;
    }
    // Returns the row as stored, so the caller gets the id that child rows must refer to.
    Order place(std::int32_t number, const std::string& token) {
        Order order = order_numbered(number, token);
        return write([&](auto& tx) { return insert_order(tx, order); });
    }
    // An item for the given round, not yet stored; with a quantity of 1 the line total equals the
    // unit price.
    OrderItem line(std::int64_t order_id, std::int32_t round, const std::string& name) {
        OrderItem item;
        item.order_id = order_id;
        item.round = round;
        item.item_name = name;
        item.unit_price = 10000;
        item.quantity = 1;
        item.line_total = 10000;
        return item;
    }

    // Members are initialized in declaration order, so business_ must stay above outlet_, whose
    // seeding reads business_.id.
    Business business_ = seed_business();
    Outlet outlet_ = seed_outlet(business_.id, "Pusat");
};

// A discount of 12.5 percent on 45000 is 5625. The total stays at 45000 all the same, so the
// comparison also expects the store to keep the figures it is given and not recompute them.
TEST_F(OrderStore, StoredFieldsRoundTripWithTheDiscountAsTwoPlaceDecimal) {
    Order order = order_numbered(7, "tok-1");
    order.type = OrderType::delivery;
    order.discount_type = "percent";
    order.discount_value = "12.5";
    order.discount_amount = 5625;
    order.customer_whatsapp = "6281234567890";
    order.tax_name = "PB1";
    order.tax_rate_bps = 1000;
    order.status = OrderStatus::ready;
    Order stored = write([&](auto& tx) { return insert_order(tx, order); });
    EXPECT_EQ(stored.discount_value, "12.50");
    EXPECT_EQ(stored.created_at, database_.clock().now());

    // must unwraps the Result and the star unwraps the optional inside it.
    Order found = *must(find_order(*read(), stored.id));
    // Only the values that the insert assigns or reformats are copied over; every other field in
    // the JSON has to match what was passed in.
    order.id = stored.id;
    order.discount_value = "12.50";
    order.created_at = stored.created_at;
    order.updated_at = stored.updated_at;
    EXPECT_EQ(boost::json::serialize(to_json(found)), boost::json::serialize(to_json(order)));
    EXPECT_EQ(to_json(found).at("business_date"), "2026-01-15");
}

TEST_F(OrderStore, ADecimalThatIsNotOneIsRefusedBeforeWriting) {
    Order order = order_numbered(1, "tok-1");
    order.discount_type = "amount";
    order.discount_value = "5000.5.0";
    // place hands back a plain Order, so a test of a failing insert opens its own transaction and
    // inspects the Result itself.
    auto transaction = must(database_->begin());
    EXPECT_FALSE(insert_order(transaction, order));
}

TEST_F(OrderStore, WithDetailsLoadsChildrenInTheirOrder) {
    Order order = place(1, "tok-1");
    Order other = place(2, "tok-2");
    // The return type is spelled out because the lambda returns errors in some places and a bool
    // in another, which deduction could not reconcile.
    write([&](auto& tx) -> Result<bool> {
        // Written out of order, to show that the reads sort.
        for (std::int32_t number : {2, 1}) {
            auto round = insert_order_round(
                tx, OrderRound{0, order.id, number, OrderStatus::new_, "Dewi", {}, {}});
            if (!round) return round.error();
        }
        // "round 2 first" gets a lower id than "round 1 first", so a read sorted by id alone would
        // give a different list from one sorted by round and then id.
        for (auto [round, name] :
             std::vector<std::pair<std::int32_t, std::string>>{{2, "round 2 first"},
                                                               {1, "round 1 first"},
                                                               {2, "round 2 second"},
                                                               {1, "round 1 second"}}) {
            OrderItem item = line(order.id, round, name);
            // One modifier has an option id and one has none, to check that the missing id comes
            // back as null.
            item.modifiers = {{41, "Gula", "Less", 0}, {std::nullopt, "Topping", "Boba", 5000}};
            if (auto inserted = insert_order_item(tx, item); !inserted) return inserted.error();
        }
        for (const char* actor : {"first", "second"}) {
            Payment payment;
            payment.order_id = order.id;
            payment.method = PaymentMethod::qris;
            payment.amount = 1;
            payment.recorded_by_name = actor;
            if (auto inserted = insert_payment(tx, payment); !inserted) return inserted.error();
            OrderEvent event;
            event.order_id = order.id;
            event.type = OrderEventType::status_changed;
            event.from_status = OrderStatus::new_;
            event.to_status = OrderStatus::preparing;
            event.round = 1;
            event.actor_name = actor;
            if (auto inserted = insert_order_event(tx, event); !inserted) return inserted.error();
        }
        return true;
    });

    Order loaded = *must(find_order_with_details(*read(), order.id));
    // A relation is an optional list. Asserting that all four are set stops the test before the
    // dereferences below, which would be undefined on an unset one.
    ASSERT_TRUE(loaded.rounds && loaded.items && loaded.payments && loaded.events);
    ASSERT_EQ(loaded.rounds->size(), 2u);
    EXPECT_EQ((*loaded.rounds)[0].number, 1);
    EXPECT_EQ((*loaded.rounds)[1].number, 2);
    std::vector<std::string> names;
    for (const OrderItem& item : *loaded.items) names.push_back(item.item_name);
    EXPECT_EQ(names, (std::vector<std::string>{"round 1 first", "round 1 second", "round 2 first",
                                               "round 2 second"}));
    EXPECT_EQ(
        boost::json::serialize(modifiers_to_json((*loaded.items)[0].modifiers)),
        R"([{"option_id":41,"group_name":"Gula","option_name":"Less","price_delta":0},)"
        R"({"option_id":null,"group_name":"Topping","option_name":"Boba","price_delta":5000}])");
    EXPECT_EQ((*loaded.payments)[0].recorded_by_name, "first");
    EXPECT_EQ((*loaded.payments)[1].recorded_by_name, "second");
    EXPECT_EQ((*loaded.events)[0].actor_name, "first");
    EXPECT_EQ((*loaded.events)[1].to_status, OrderStatus::preparing);
    EXPECT_EQ((*loaded.events)[1].created_at, database_.clock().now());

    // Several orders at once: each gets its own children, an order without any gets empty lists.
    std::vector<Order> both{other, order};
    // Takes plain orders without relations and fills them in place. The childless order stands
    // first, so children matched by position instead of by order id would land on the wrong one.
    must(load_details(*read(), both));
    EXPECT_TRUE(both[0].rounds->empty() && both[0].items->empty() && both[0].payments->empty() &&
                both[0].events->empty());
    EXPECT_EQ(both[1].items->size(), 4u);

    boost::json::object json = to_json(loaded);
    for (const char* relation : {"rounds", "items", "payments", "events"}) {
        EXPECT_TRUE(json.contains(relation)) << relation;
    }
    // The outlet is not among the relations that the detail loaders fill, so its member stays out
    // of the JSON.
    EXPECT_FALSE(json.contains("outlet"));
    // An unknown id is a successful read with no order in it, not an error.
    EXPECT_FALSE(must(find_order_with_details(*read(), 9999)).has_value());
}

TEST_F(OrderStore, NumberIsUniquePerOutletAndBusinessDate) {
    place(1, "tok-1");
    auto transaction = must(database_->begin());
    // The token is new, so only the repeated number can cause the violation.
    auto again = insert_order(transaction, order_numbered(1, "tok-2"));
    ASSERT_FALSE(again);
    EXPECT_TRUE(bilumo::framework::database::is_unique_violation(again.error()));

    // The same transaction goes on after the refused insert: the failed statement leaves it
    // usable, and the same number is accepted on another date.
    Order next_day = order_numbered(1, "tok-3");
    next_day.business_date = *time::parse_date("2026-01-16");
    EXPECT_TRUE(insert_order(transaction, next_day));
}

TEST_F(OrderStore, AnOrderIsFoundOnlyAmongItsOwnOutletsOrders) {
    const Order order = place(3, "tok-1");
    // Both outlets belong to the same business, so it is the outlet that has to rule the order out
    // here, not the business.
    const Outlet other = seed_outlet(business_.id, "Cabang");
    auto found = must(find_outlet_order_with_details(*read(), outlet_.id, order.id));
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->number, 3);
    EXPECT_TRUE(found->rounds.has_value());
    EXPECT_FALSE(must(find_outlet_order_with_details(*read(), other.id, order.id)).has_value());
}

TEST_F(OrderStore, ADamagedModifiersColumnFailsTheRead) {
    Order order = place(1, "tok-1");
    // Valid JSON, so the column's check lets it in, but not a list of modifiers.
    exec("INSERT INTO order_items (order_id, round, item_name, unit_price, quantity, line_total, "
         "modifiers) "
         "VALUES (" +
         std::to_string(order.id) + ", 1, 'Latte', 1, 1, 1, '{\"a\":1}')");
    // The Result is kept instead of unwrapped, because the test needs the error's detail, which
    // has to name the damaged column.
    auto loaded = find_order_with_details(*read(), order.id);
    ASSERT_FALSE(loaded);
    EXPECT_NE(loaded.error().detail.find("modifiers"), std::string::npos) << loaded.error().detail;
}

} // namespace
} // namespace bilumo::app::models
