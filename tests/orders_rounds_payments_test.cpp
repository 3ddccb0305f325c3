// Adding rounds and taking later payments through the real HTTP stack, and the re-checks inside
// their transactions when another terminal changed the bill in between.
#include "app/actions/add_round.hpp"
#include "app/actions/payments.hpp"
#include "app/models/order_store.hpp"
#include "app/models/outlet_store.hpp"
#include "tests/support/recording_broadcast.hpp"
#include "tests/support/shop.hpp"
#include "tests/support/test_app.hpp"
#include "tests/support/test_browser.hpp"

#include <gtest/gtest.h>

#include <boost/json.hpp>

#include <string>

#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace bilumo::tests {
namespace {

namespace json = boost::json;
namespace actions = app::actions;
namespace models = app::models;
using models::Role;

// Each test gets its own fixture, so rows, ids and recorded events start afresh. place, add and
// pay go through HTTP and read the page after the redirect; load, outlet and listeners supply the
// arguments for calling the actions directly.
class OpenBillTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The kitchen is switched on before anything is placed, so the statuses expected below,
        // such as "new", are those of an outlet with a kitchen.
        shop_.exec("UPDATE outlets SET kitchen_enabled = 1");
        // The expected totals are worked out by hand from these two prices: one tea and two cakes
        // make 10,000 + 2 x 30,000 = 70,000.
        tea_ = shop_.item("Es Teh", 10000);
        cake_ = shop_.item("Kue", 30000);
        walk_in_ = shop_.source("walk_in");
        shop_.owner().visit("/settings/sources");
    }

    // A valid line without modifiers. Tests that need a malformed one take this object and
    // overwrite or add a field, so that the line has a single fault.
    static json::object line(std::int64_t item, int quantity = 1) {
        return {{"item_id", item}, {"modifier_option_ids", json::array{}}, {"quantity", quantity}};
    }
    // Places an order and returns its flash record.
    json::object place(json::array items, std::int64_t expected_total,
                       json::value discount = nullptr, std::int64_t source = 0) {
        // A source of 0 stands for the walk-in source, and a null discount is sent as JSON null,
        // not left out. The expected total must equal the server's own price or the order is
        // refused.
        auto answer = shop_.owner().post("/orders",
                                         json::object{{"type", "takeaway"},
                                                      {"source_id", source ? source : walk_in_},
                                                      {"items", std::move(items)},
                                                      {"discount", std::move(discount)},
                                                      {"expected_total", expected_total}},
                                         {.follow = true});
        // ASSERT macros cannot be used in a function that returns a value. The EXPECT prints the
        // server's errors, then at() throws on the absent key and ends the test.
        EXPECT_TRUE(answer.flash().contains("placedOrder")) << json::serialize(answer.errors());
        return answer.flash().at("placedOrder").as_object();
    }
    // The expected total is that of the whole bill once the round is on it, not the price of the
    // round: one more tea on a 10,000 bill needs 20,000. A null browser means the owner's.
    BrowserResponse add(std::int64_t order, json::array items, std::int64_t expected_total,
                        TestBrowser* browser = nullptr) {
        return (browser ? *browser : shop_.owner())
            .post("/orders/" + std::to_string(order) + "/rounds",
                  json::object{{"items", std::move(items)}, {"expected_total", expected_total}},
                  {.follow = true});
    }
    // The payment is sent exactly as given, nothing filled in, so that a test can leave out the
    // method or send a wrong amount.
    BrowserResponse pay(std::int64_t order, json::object payment, TestBrowser* browser = nullptr) {
        return (browser ? *browser : shop_.owner())
            .post("/orders/" + std::to_string(order) + "/payments", payment, {.follow = true});
    }
    // When the field has no error, the returned text lists the errors that did arrive. The
    // caller's comparison then fails with a useful message instead of an exception.
    std::string error_of(const BrowserResponse& answer, const std::string& field) {
        if (!answer.errors().contains(field))
            return "(none: " + json::serialize(answer.errors()) + ")";
        return std::string(answer.errors().at(field).as_string());
    }
    // Returns a snapshot: later writes to the database do not reach it, which the stale-copy test
    // depends on. Both layers of the result are dereferenced unchecked, so the id must exist. The
    // connection is held just for this read.
    models::Order load(std::int64_t id) {
        auto lease = app_.database().connection();
        return **models::find_order_with_details(lease->get(), id);
    }
    models::Outlet outlet() {
        auto lease = app_.database().connection();
        return **models::find_outlet(lease->get(), shop_.outlet());
    }
    // Uses the running application's publisher, so actions called directly publish through the
    // same one as the HTTP requests.
    app::events::Listeners listeners() { return {app_.application().publisher(), "", {}}; }
    // Publishing may still be under way when a response arrives, so the publisher is flushed, for
    // up to five seconds, before the recorded events are read. Without that a count could come out
    // short.
    std::vector<json::object> announced() {
        EXPECT_TRUE(app_.application().publisher().flush(std::chrono::seconds(5)));
        return broadcast_.events();
    }

    // The order of these members matters: the app is configured from the broadcast server and the
    // shop is built on the app. Destruction runs in reverse, so the server outlives the app that
    // publishes to it.
    RecordingBroadcastServer broadcast_;
    TestApp app_{with_broadcast(broadcast_)};
    Shop shop_{app_};
    std::int64_t tea_ = 0, cake_ = 0, walk_in_ = 0;
};

TEST_F(OpenBillTest, ARoundReopensACompletedBillAndIsAnnounced) {
    const auto placed = place({line(tea_)}, 10000);
    const auto id = placed.at("id").as_int64();
    // Both the round and the order are completed straight in the database. The "new" status and
    // the empty completed_at found later can therefore come only from adding the round.
    shop_.exec("UPDATE order_rounds SET status = 'completed'");
    shop_.exec("UPDATE orders SET status = 'completed', completed_at = '2025-01-15 03:00:00'");

    // Set after the order is placed and before the round, whose event is expected to carry this
    // id.
    shop_.owner().set_socket_id("1234.5678");
    // Two cakes at 30,000 on top of the 10,000 tea give 70,000.
    auto answer = add(id, {line(cake_, 2)}, 70000);
    ASSERT_TRUE(answer.flash().contains("addedToOrder")) << json::serialize(answer.errors());
    const auto& order = answer.flash().at("addedToOrder").as_object();
    EXPECT_EQ(order.at("status").as_string(), "new");
    EXPECT_TRUE(order.at("completed_at").is_null());
    EXPECT_EQ(order.at("subtotal").as_int64(), 70000);
    EXPECT_EQ(order.at("total").as_int64(), 70000);
    // An ASSERT, because the lines below index the second round and would throw if it were
    // missing.
    ASSERT_EQ(order.at("rounds").as_array().size(), 2u);
    EXPECT_EQ(order.at("rounds").at(1).at("number").as_int64(), 2);
    EXPECT_EQ(order.at("rounds").at(1).at("status").as_string(), "new");
    ASSERT_EQ(order.at("items").as_array().size(), 2u);
    EXPECT_EQ(order.at("items").at(1).at("round").as_int64(), 2);
    EXPECT_EQ(order.at("events").as_array().back().at("type").as_string(), "items_added");
    EXPECT_EQ(order.at("events").as_array().back().at("round").as_int64(), 2);
    // The flash shows what the page was told; this checks that the stored row agrees. The test has
    // a single order, so no WHERE is needed.
    EXPECT_EQ(shop_.number("SELECT total FROM orders"), 70000);

    auto events = announced();
    // Event 0 comes from placing the order, event 1 from the round.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].at("name").as_string(), "ItemsAdded");
    EXPECT_EQ(events[1].at("socket_id").as_string(), "1234.5678");
    // The event's data is a string holding JSON, not a nested object, so it has to be parsed a
    // second time.
    EXPECT_EQ(json::parse(events[1].at("data").as_string()).at("round").as_int64(), 2);
}

TEST_F(OpenBillTest, ARoundIsPricedWithTheOrdersOwnDiscountAndRates) {
    shop_.exec("UPDATE outlets SET tax_enabled = 1, tax_rate_bps = 1000, tax_name = 'PB1'");
    struct Case {
        const char* name;
        json::value discount;
        std::int64_t placed_total;
        std::int64_t total_after; // after a round of one Kue (30,000)
        // The discount expected on the bill after the round. A percentage grows with the subtotal,
        // 10 % of 60,000 being 6,000, while a fixed amount stays at its full value even where the
        // first subtotal could not absorb it.
        std::int64_t discount_after;
    };
    // Placed: one Kue, 30,000, at 10 % tax. The outlet then raises its tax to 20 %.
    const Case cases[] = {
        {"percent", json::object{{"type", "percent"}, {"value", 10}}, 29700, 59400, 6000},
        {"fixed", json::object{{"type", "amount"}, {"value", 20000}}, 11000, 44000, 20000},
        {"fixed over the subtotal", json::object{{"type", "amount"}, {"value", 50000}}, 0, 11000,
         50000},
        {"none", nullptr, 33000, 66000, 0},
    };
    for (const auto& c : cases) {
        // The previous case left the outlet at 20 %, so the rate and name are put back before the
        // next order copies them.
        shop_.exec("UPDATE outlets SET tax_rate_bps = 1000, tax_name = 'PB1'");
        const auto placed = place({line(cake_)}, c.placed_total, c.discount);
        shop_.exec("UPDATE outlets SET tax_rate_bps = 2000, tax_name = 'PPN'");
        // The expected total is worked out at the old rate. Had the round been priced at the
        // outlet's new one, the totals would differ and the request would be refused before the
        // checks below.
        auto answer = add(placed.at("id").as_int64(), {line(cake_)}, c.total_after);
        ASSERT_TRUE(answer.flash().contains("addedToOrder"))
            << c.name << " " << json::serialize(answer.errors());
        const auto& order = answer.flash().at("addedToOrder").as_object();
        EXPECT_EQ(order.at("subtotal").as_int64(), 60000) << c.name;
        EXPECT_EQ(order.at("discount_amount").as_int64(), c.discount_after) << c.name;
        EXPECT_EQ(order.at("tax_rate_bps").as_int64(), 1000) << c.name;
        EXPECT_EQ(order.at("tax_name").as_string(), "PB1") << c.name;
        EXPECT_EQ(order.at("total").as_int64(), c.total_after) << c.name;
    }
}

// A refused round leaves the bill as it was, so the same open order serves case after case, and
// 20,000 stays the right total for one more tea.
TEST_F(OpenBillTest, RoundRefusalsInTheirOrder) {
    const auto open = place({line(tea_)}, 10000).at("id").as_int64();
    EXPECT_EQ(error_of(add(open, {}, 10000), "items"), "EMPTY_ORDER");
    // One short of the true 20,000: the totals must match exactly.
    EXPECT_EQ(error_of(add(open, {line(tea_)}, 19999), "expected_total"), "PRICE_CHANGED");
    json::object no_item = line(tea_);
    // A null id is reported against the line's own field, while the id 0 in the next request,
    // which matches no item, is reported against the list as a whole.
    no_item["item_id"] = nullptr;
    EXPECT_EQ(error_of(add(open, {no_item}, 20000), "items.0.item_id"), "ITEM_UNAVAILABLE");
    EXPECT_EQ(error_of(add(open, {line(0)}, 20000), "items"), "ITEM_UNAVAILABLE");
    json::object padded_note = line(tea_);
    // The leading spaces count: 139 letters and two spaces make 141 characters as sent, and the
    // note is refused although it would be 139 when trimmed.
    padded_note["note"] = "  " + std::string(139, 'x');
    EXPECT_EQ(error_of(add(open, {padded_note}, 20000), "items.0.note"), "NOTE_TOO_LONG");

    // 20 rounds in all is the limit; 100 lines in all likewise.
    for (int round = 2; round <= 20; ++round) {
        // Rounds 2 to 20 are inserted without items. With the first round that makes 20, and the
        // bill still has one line, so the line limit cannot be what refuses the next round.
        shop_.exec("INSERT INTO order_rounds (order_id, number, status, created_by_name) VALUES (" +
                   std::to_string(open) + ", " + std::to_string(round) + ", 'new', 'Sari')");
    }
    EXPECT_EQ(error_of(add(open, {line(tea_)}, 20000), "items"), "TOO_MANY_ROUNDS");
    const auto crowded = place({line(tea_)}, 10000).at("id").as_int64();
    // The recursive query yields 94 rows, which with the placed tea make 95 lines. Their price of
    // 0 keeps the bill at 10,000.
    shop_.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 94)"
               " INSERT INTO order_items (order_id, round, item_id, item_name, unit_price,"
               " quantity, line_total, modifiers) SELECT " +
               std::to_string(crowded) + ", 1, NULL, 'Lama', 0, 1, 0, '[]' FROM n");
    ASSERT_EQ(shop_.number("SELECT COUNT(*) FROM order_items WHERE order_id = " +
                           std::to_string(crowded)),
              95);
    json::array six;
    for (int i = 0; i < 6; ++i) six.push_back(line(tea_));
    // 95 + 6 = 101 lines, one over the limit. The total is right for six more teas, 10,000 +
    // 60,000, so the price is not the reason for the refusal.
    EXPECT_EQ(error_of(add(crowded, six, 70000), "items"), "TOO_MANY_LINES");

    const auto paid = place({line(tea_)}, 10000).at("id").as_int64();
    ASSERT_TRUE(pay(paid, {{"method", "qris"}, {"amount", 10000}}).errors().empty());
    EXPECT_EQ(error_of(add(paid, {line(tea_)}, 20000), "order"), "ALREADY_PAID");
    shop_.exec("UPDATE orders SET status = 'cancelled' WHERE id = " + std::to_string(paid));
    // The order is now both paid and cancelled, and the cancellation is the one reported.
    EXPECT_EQ(error_of(add(paid, {line(tea_)}, 20000), "order"), "ORDER_CANCELLED");

    // The empty body would be refused too, but the unknown order answers first with 404. For the
    // kitchen role below, the 403 likewise comes ahead of any complaint about the body.
    EXPECT_EQ(shop_.owner().post("/orders/99999/rounds", json::object{}).status, 404);
    auto kitchen = shop_.staff(Role::kitchen, "Dapur");
    EXPECT_EQ(kitchen->post("/orders/" + std::to_string(open) + "/rounds", json::object{}).status,
              403);
}

TEST_F(OpenBillTest, PaymentsStoreTheirMethodDetailsAndSettleTheBill) {
    const auto gofood = shop_.source("gofood");
    shop_.exec("INSERT INTO order_sources (business_id, name, is_marketplace, is_enabled)"
               " VALUES (" +
               std::to_string(shop_.business()) + ", 'Pasar Lokal', 1, 1)");
    // The row was inserted by SQL, so its id is looked up by name.
    const auto custom = shop_.number("SELECT id FROM order_sources WHERE name = 'Pasar Lokal'");
    struct Case {
        const char* name;
        std::int64_t source;
        json::object payment;          // amount added: the bill's total
        const char* detail;            // stored method_detail; nullptr for none
        // For methods other than cash both columns must be null, which is not the same as 0: exact
        // cash stores a change of 0.
        std::int64_t received, change; // -1: not stored
    };
    // Cash of 100,000 for an 87,500 bill leaves 12,500 in change. When no received amount is sent,
    // the bill's total is stored as received. A marketplace payment without a detail takes the
    // code of the order's source, if it has one; a detail that is sent is kept.
    const Case cases[] = {
        {"cash with change",
         0,
         {{"method", "cash"}, {"amount_received", 100000}},
         nullptr,
         100000,
         12500},
        {"exact cash", 0, {{"method", "cash"}}, nullptr, 87500, 0},
        {"e-wallet", 0, {{"method", "ewallet"}, {"method_detail", "gopay"}}, "gopay", -1, -1},
        {"card", 0, {{"method", "card"}, {"method_detail", "credit"}}, "credit", -1, -1},
        {"qris ignores the detail",
         0,
         {{"method", "qris"}, {"method_detail", "bca"}},
         nullptr,
         -1,
         -1},
        {"marketplace takes the source's code",
         gofood,
         {{"method", "marketplace"}},
         "gofood",
         -1,
         -1},
        {"custom marketplace has no code", custom, {{"method", "marketplace"}}, nullptr, -1, -1},
        {"marketplace with a name",
         custom,
         {{"method", "marketplace"}, {"method_detail", "Pasar"}},
         "Pasar",
         -1,
         -1},
    };
    const auto cake_and_more = shop_.item("Paket", 87500);
    for (const auto& c : cases) {
        // A source of 0 in the table becomes the walk-in source inside place. Each case pays its
        // own new order, since a paid bill takes no second payment.
        const auto id = place({line(cake_and_more)}, 87500, nullptr, c.source).at("id").as_int64();
        json::object payment = c.payment;
        payment["amount"] = 87500;
        auto answer = pay(id, payment);
        ASSERT_TRUE(answer.flash().contains("paidOrder"))
            << c.name << " " << json::serialize(answer.errors());
        const auto& order = answer.flash().at("paidOrder").as_object();
        EXPECT_EQ(order.at("payment_status").as_string(), "paid") << c.name;
        EXPECT_FALSE(order.at("paid_at").is_null()) << c.name;
        const auto& stored = order.at("payments").as_array().back().as_object();
        if (c.detail) {
            EXPECT_EQ(stored.at("method_detail").as_string(), c.detail) << c.name;
        } else {
            EXPECT_TRUE(stored.at("method_detail").is_null()) << c.name;
        }
        if (c.received >= 0) {
            EXPECT_EQ(stored.at("amount_received").as_int64(), c.received) << c.name;
            EXPECT_EQ(stored.at("change_amount").as_int64(), c.change) << c.name;
        } else {
            EXPECT_TRUE(stored.at("amount_received").is_null()) << c.name;
            EXPECT_TRUE(stored.at("change_amount").is_null()) << c.name;
        }
        EXPECT_EQ(order.at("events").as_array().back().at("type").as_string(), "payment_recorded");
    }
    // Each later payment is announced as an update, after the placing.
    auto events = announced();
    // Eight cases with one placing and one payment each make 16 events, in pairs, so index 1 is
    // the first case's payment.
    ASSERT_EQ(events.size(), 2 * std::size(cases));
    EXPECT_EQ(events[1].at("name").as_string(), "OrderUpdated");
}

TEST_F(OpenBillTest, PaymentRefusals) {
    // One 40,000 bill serves the whole table, because a refused payment must leave it open and
    // unpaid.
    const auto id = place({line(tea_), line(cake_)}, 40000).at("id").as_int64();
    struct Case {
        json::object payment;
        // Where the error is expected: "method" and "reference" for faults of those fields
        // themselves, "payment" for a payment that does not fit its method or the bill.
        const char* field;
        const char* code;
    };
    // Several cases miss by very little: cash of 39,999 is one short, a reference has 61
    // characters, and "GoPay" and "Debit" differ from accepted spellings by case alone.
    // Marketplace is refused here because the order came from the walk-in source.
    const Case cases[] = {
        {{{"amount", 40000}}, "method", "INVALID_METHOD"},
        {{{"method", "bitcoin"}, {"amount", 40000}}, "method", "INVALID_METHOD"},
        // Checked as sent: a card type with a space is no card type.
        {{{"method", "card"}, {"amount", 40000}, {"method_detail", " debit"}},
         "payment",
         "CARD_TYPE_REQUIRED"},
        {{{"method", "qris"}, {"amount", 40000}, {"reference", std::string(61, 'r')}},
         "reference",
         "REFERENCE_TOO_LONG"},
        {{{"method", "qris"}, {"amount", 30000}}, "payment", "AMOUNT_MISMATCH"},
        {{{"method", "cash"}, {"amount", 40000}, {"amount_received", 39999}},
         "payment",
         "INSUFFICIENT_CASH"},
        {{{"method", "ewallet"}, {"amount", 40000}, {"method_detail", "GoPay"}},
         "payment",
         "EWALLET_PROVIDER_REQUIRED"},
        {{{"method", "card"}, {"amount", 40000}, {"method_detail", "Debit"}},
         "payment",
         "CARD_TYPE_REQUIRED"},
        {{{"method", "marketplace"}, {"amount", 40000}}, "payment", "MARKETPLACE_ONLY"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(error_of(pay(id, c.payment), c.field), c.code) << json::serialize(c.payment);
    }
    // None of the refusals may have left a payment row behind.
    EXPECT_EQ(shop_.number("SELECT COUNT(*) FROM payments"), 0);

    ASSERT_TRUE(pay(id, {{"method", "qris"}, {"amount", 40000}}).errors().empty());
    // On a paid bill even a payment of nothing is refused, and as ALREADY_PAID, not as a wrong
    // amount.
    EXPECT_EQ(error_of(pay(id, {{"method", "qris"}, {"amount", 0}}), "payment"), "ALREADY_PAID");
    EXPECT_EQ(shop_.number("SELECT COUNT(*) FROM payments"), 1);

    // A bill discounted to nothing is settled by a payment of nothing.
    const auto free = place({line(tea_)}, 0, json::object{{"type", "amount"}, {"value", 10000}});
    auto settled = pay(free.at("id").as_int64(), {{"method", "cash"}, {"amount", 0}});
    EXPECT_EQ(settled.flash().at("paidOrder").at("payment_status").as_string(), "paid")
        << json::serialize(settled.errors());

    auto kitchen = shop_.staff(Role::kitchen, "Dapur");
    EXPECT_EQ(kitchen->post("/orders/" + std::to_string(id) + "/payments", json::object{}).status,
              403);
    EXPECT_EQ(shop_.owner().post("/orders/99999/payments", json::object{}).status, 404);
}

TEST_F(OpenBillTest, AnotherOutletsOrderIsNotFound) {
    const auto id = place({line(tea_)}, 10000).at("id").as_int64();
    shop_.exec("INSERT INTO outlets (business_id, name) VALUES (" +
               std::to_string(shop_.business()) + ", 'Cabang')");
    // The branch just inserted has the highest id, so the subquery picks it. The order stays
    // within the same business and changes outlet only.
    shop_.exec("UPDATE orders SET outlet_id = (SELECT MAX(id) FROM outlets) WHERE id = " +
               std::to_string(id));
    // The owner keeps working at the first outlet.
    ASSERT_TRUE(shop_.owner()
                    .put("/active-outlet", json::object{{"outlet_id", shop_.outlet()}})
                    .is_redirect());
    // The total would be right for one more tea, and the payment below matches the bill as well,
    // so the outlet is what makes both answers 404.
    auto answer = add(id, {line(tea_)}, 20000);
    EXPECT_EQ(answer.status, 404) << answer.describe();
    EXPECT_EQ(pay(id, {{"method", "qris"}, {"amount", 10000}}).status, 404);
}

// Two terminals holding the same bill as they last read it: whichever writes second must be
// refused by the check inside its own transaction, not by the one made before it.
TEST_F(OpenBillTest, AStaleCopyOfTheBillIsRefusedInsideTheTransaction) {
    const std::string actor = "Kasir";
    // Exactly the price of one tea, so it settles a bill as first placed and no longer fits once a
    // round is added.
    const actions::PaymentInput qris{"qris", "", 10000, std::nullopt, ""};

    const auto paid_first = place({line(tea_)}, 10000).at("id").as_int64();
    // Both copies are read before either payment, so the second still says unpaid after the first
    // has gone through. An HTTP request names just the order's id; calling the action directly is
    // what lets a test pass in an old copy.
    models::Order first = load(paid_first), second = load(paid_first);
    ASSERT_TRUE(actions::pay_order(app_.database(), listeners(), first, qris, actor));
    auto again = actions::pay_order(app_.database(), listeners(), second, qris, actor);
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error().code, "ALREADY_PAID");
    auto late_round = actions::add_round(app_.database(), listeners(), outlet(), load(paid_first),
                                         {{tea_, {}, {}, 1, ""}}, 20000, actor);
    ASSERT_FALSE(late_round); // refused before the transaction: the copy says paid
    EXPECT_EQ(late_round.error().code, "ALREADY_PAID");
    // The refused second payment left no row of its own.
    EXPECT_EQ(shop_.number("SELECT COUNT(*) FROM payments WHERE order_id = " +
                           std::to_string(paid_first)),
              1);

    // A round added after the cashier read the bill: the payment no longer settles it.
    const auto grown = place({line(tea_)}, 10000).at("id").as_int64();
    // This copy still shows 10,000, which the payment matches, while the stored bill has grown to
    // 20,000 by the time it is paid.
    models::Order before_round = load(grown);
    ASSERT_TRUE(actions::add_round(app_.database(), listeners(), outlet(), load(grown),
                                   {{tea_, {}, {}, 1, ""}}, 20000, actor));
    auto short_payment =
        actions::pay_order(app_.database(), listeners(), before_round, qris, actor);
    ASSERT_FALSE(short_payment);
    EXPECT_EQ(short_payment.error().code, "AMOUNT_MISMATCH");

    // Two rounds from the same copy: the second collides on the round number.
    const auto busy = place({line(tea_)}, 10000).at("id").as_int64();
    // Both calls start from a copy with one round, so both try to add round 2.
    models::Order copy = load(busy);
    ASSERT_TRUE(actions::add_round(app_.database(), listeners(), outlet(), copy,
                                   {{tea_, {}, {}, 1, ""}}, 20000, actor));
    // 40,000 is right for this copy, 10,000 plus a 30,000 cake, so the price check made from it
    // passes and the refusal comes from the collision.
    auto collided = actions::add_round(app_.database(), listeners(), outlet(), copy,
                                       {{cake_, {}, {}, 1, ""}}, 40000, actor);
    ASSERT_FALSE(collided);
    EXPECT_EQ(collided.error().code, "STATUS_CHANGED");
    // 20,000 is the first tea and the first added round; nothing of the refused cake was kept.
    EXPECT_EQ(shop_.number("SELECT total FROM orders WHERE id = " + std::to_string(busy)), 20000);

    // Cancelled after the copy was read: neither a round nor a payment may touch it.
    const auto cancelled = place({line(tea_)}, 10000).at("id").as_int64();
    // Read before the cancellation, so this copy still shows an open bill to both calls below.
    models::Order open_copy = load(cancelled);
    shop_.exec("UPDATE orders SET status = 'cancelled' WHERE id = " + std::to_string(cancelled));
    auto round_on_cancelled = actions::add_round(app_.database(), listeners(), outlet(), open_copy,
                                                 {{tea_, {}, {}, 1, ""}}, 20000, actor);
    ASSERT_FALSE(round_on_cancelled);
    EXPECT_EQ(round_on_cancelled.error().code, "ORDER_CANCELLED");
    auto pay_cancelled = actions::pay_order(app_.database(), listeners(), open_copy, qris, actor);
    ASSERT_FALSE(pay_cancelled);
    EXPECT_EQ(pay_cancelled.error().code, "ORDER_CANCELLED");
    // In SQL the comparison gives 1 when it holds, which lets a numeric query check a text column.
    EXPECT_EQ(shop_.number("SELECT status = 'cancelled' FROM orders WHERE id = " +
                           std::to_string(cancelled)),
              1);
}

// Every change of a placed order writes the session (its own flash, and the ageing of the flash
// the page before it showed) in the change's own transaction: one write-lock acquisition and one
// COMMIT per request. The page after it shows the new flash once, and the older one never again.
TEST_F(OpenBillTest, EachOrderChangeIsOneWriteTransactionAndItsFlashStillArrivesOnce) {
    struct Case {
        const char* name;
        const char* method;
        const char* what; // after /orders/{id}/
        json::object body;
        const char* flash; // the flash the change answers with; "" for none
    };
    // Every case starts from its own newly placed tea order, hence the expected status "new" and
    // the round's total of 10,000 + 30,000 = 40,000.
    const Case cases[] = {
        {"a round",
         "POST",
         "rounds",
         {{"items", json::array{line(cake_)}}, {"expected_total", 40000}},
         "addedToOrder"},
        {"a payment", "POST", "payments", {{"method", "qris"}, {"amount", 10000}}, "paidOrder"},
        {"a status move",
         "PUT",
         "status",
         {{"to", "preparing"}, {"expected_status", "new"}, {"round", nullptr}},
         ""},
        {"a cancellation",
         "POST",
         "cancellation",
         {{"reason", "Salah pesan"}, {"expected_status", "new"}},
         "success"},
        {"the customer", "PUT", "customer", {{"name", "Budi"}, {"whatsapp", ""}}, "success"},
        {"the delivery",
         "PUT",
         "delivery",
         {{"ref", "GF-1"}, {"driver_name", "Joko"}, {"driver_plate", "B 1234 XY"}},
         "success"},
    };
    auto& database = app_.database();
    // Gives each request a key of its own, so that no case is taken for a repeat of an earlier
    // one.
    int keys = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The placed order's page has shown its flash; the session still holds it unaged.
        const auto id = place({line(tea_)}, 10000).at("id").as_int64();
        // Placed as takeaway, then turned into a delivery for every case, including the one that
        // sets the driver. This runs before the counts are read, so it stays out of the measured
        // difference.
        shop_.exec("UPDATE orders SET type = 'delivery' WHERE id = " + std::to_string(id));
        // Unlike the helpers above, these requests do not follow the redirect. Following it would
        // load the next page inside the measured span and show the flash too early.
        RequestOptions options;
        options.headers.set("Idempotency-Key", "one-write-per-change-" + std::to_string(++keys));
        const std::string target = "/orders/" + std::to_string(id) + "/" + c.what;

        const auto before = database.write_counts();
        // The method is a C string; wrapping it in a string_view compares the text, where == on
        // two pointers would compare addresses.
        auto answer = std::string_view(c.method) == "PUT"
                          ? shop_.owner().put(target, c.body, options)
                          : shop_.owner().post(target, c.body, options);
        ASSERT_TRUE(answer.is_redirect()) << answer.describe();
        const auto after = database.write_counts();
        // The counters run on for the whole database, so the difference is checked, not the value.
        // Transactions and commits are compared separately: a second transaction that never
        // committed would still show up.
        EXPECT_EQ(after.transactions - before.transactions, 1u);
        EXPECT_EQ(after.commits - before.commits, 1u);

        // The first page after the change: the order's own flash must be gone already and the
        // change's flash present. The status move has none to look for.
        auto next = shop_.owner().visit(answer.location());
        ASSERT_EQ(next.status, 200) << next.describe();
        EXPECT_FALSE(next.flash().contains("placedOrder"));
        if (*c.flash != '\0') {
            EXPECT_TRUE(next.flash().contains(c.flash)) << next.describe();
        }
        // Loading the same page again must show no flash at all, so the first visit has used it
        // up.
        auto again = shop_.owner().visit(answer.location());
        EXPECT_TRUE(again.flash().empty()) << again.describe();
    }
}

} // namespace
} // namespace bilumo::tests
