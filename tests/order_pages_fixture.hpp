/*
 * Registers a business over HTTP at the start of a test, then lets the test put orders straight
 * into the database and read pages as the signed-in owner. A test describes an order with plain
 * structs whose defaults already make a complete one, and place() turns them into rows, moving the
 * app's clock while it does so. The helpers that write rows commit before they return, because the
 * pages are read by later requests. The static helpers at the end pick ids and live-prop entries
 * out of a page's JSON for comparison.
 */
#pragma once

// A registered business whose orders are written straight into the stores, for the tests of the
// pages that read orders (register, order list, kitchen, receipts, reports).

#include "app/models/order_event_store.hpp"
#include "app/models/order_item_store.hpp"
#include "app/models/order_round_store.hpp"
#include "app/models/order_store.hpp"
#include "app/models/outlet_store.hpp"
#include "app/models/payment_store.hpp"
#include "app/models/user_store.hpp"
#include "framework/auth/password.hpp"
#include "framework/database/transaction.hpp"
#include "tests/support/test_app.hpp"
#include "tests/support/test_browser.hpp"

#include <gtest/gtest.h>

#include <boost/json.hpp>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace bilumo::tests {

// One order line. With its defaults it is a single drink at 10000, so an order placed with no
// lines given totals 10000.
struct NewLine {
    std::string name = "Es Teh";
    // Stored as given: place() does not check that NewOrder::rounds has an entry with this number.
    std::int32_t round = 1;
    std::optional<std::int64_t> item_id;
    std::optional<std::string> variant;
    std::int32_t quantity = 1;
    std::int64_t unit_price = 10000;
    std::vector<std::string> options;
    std::optional<std::string> note;
};

// A payment row to store with the order. It does not change the order's own payment_status, so a
// paid order needs both an entry here and NewOrder::payment_status set to paid.
struct NewPayment {
    app::models::PaymentMethod method = app::models::PaymentMethod::cash;
    std::int64_t amount = 0; // 0: the order's total
    std::optional<std::string> detail;
    std::optional<std::int64_t> received;
    std::optional<std::int64_t> change;
    app::models::PaymentRecordStatus status = app::models::PaymentRecordStatus::succeeded;
};

// What place() should store. The order status, the payment status and the round statuses are
// independent of each other here: none is worked out from another, so a test must set each one it
// relies on.
struct NewOrder {
    std::int64_t outlet = 0; // 0: the first outlet
    // When the order is placed (its created_at); also gives the default business date.
    std::optional<time::TimePoint> at;
    // Replaces only the business date; the creation time still follows `at`. Left out, the date is
    // the outlet's local day at that moment.
    std::optional<std::chrono::year_month_day> date;
    app::models::OrderStatus status = app::models::OrderStatus::new_;
    app::models::PaymentStatus payment_status = app::models::PaymentStatus::unpaid;
    // One round per entry, numbered from 1, with that status.
    std::vector<app::models::OrderStatus> rounds{app::models::OrderStatus::new_};
    std::vector<NewLine> lines{NewLine{}};
    std::vector<NewPayment> payments;
    std::string token; // empty: a fresh 24-character token
    std::optional<std::string> source_code = std::string("walk_in");
    std::string source_name = "Walk-in";
};

struct PlacedOrder {
    std::int64_t id = 0;
    std::string token;
    std::int64_t total = 0;
};

class OrderPagesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        owner_.visit("/register");
        auto registered = owner_.post("/register", boost::json::object{
                                                       {"business_name", "Kopi Senja"},
                                                       {"name", "Sari"},
                                                       {"email", "sari@example.com"},
                                                       {"password", "rahasia123"},
                                                   });
        ASSERT_TRUE(registered.is_redirect()) << registered.describe();
        // Neither query has a WHERE and number() reads the first row, so both rely on the
        // registration above having just made the one business and its one outlet.
        business_ = number("SELECT id FROM businesses");
        outlet_ = number("SELECT id FROM outlets");
        // A fixed time zone makes the business dates predictable. Outlets that a test adds later
        // are not touched by this update and take their zone from add_outlet().
        exec("UPDATE outlets SET kitchen_enabled = 1, timezone = 'Asia/Jakarta'");
    }

    // Reads the first column of the first row, so the query must return at least one row with a
    // whole number. The checks are EXPECT because gtest's ASSERT macros need a function that
    // returns void.
    std::int64_t number(const std::string& sql) {
        auto lease = app_.database().connection();
        auto statement = lease->get().query(sql);
        EXPECT_TRUE(statement);
        EXPECT_TRUE(statement->step());
        return statement->column_int64(0);
    }

    // Runs one statement in its own committed transaction, so the next request sees the change. A
    // failed ASSERT leaves only this function; the calling test records the failure and goes on.
    void exec(const std::string& sql) {
        auto transaction = app_.database().begin();
        ASSERT_TRUE(transaction);
        ASSERT_TRUE(transaction->connection().exec(sql)) << sql;
        ASSERT_TRUE(transaction->commit());
    }

    // Runs `work` in a transaction, commits, and returns a copy of the value it produced. `work`
    // must return a result that tests as true on success, dereferences to the value and carries an
    // error() otherwise.
    template <class Work> auto write(Work work) {
        auto transaction = app_.database().begin();
        EXPECT_TRUE(transaction);
        auto value = work(*transaction);
        EXPECT_TRUE(value) << value.error().message();
        EXPECT_TRUE(transaction->commit());
        return *value;
    }

    std::int64_t add_outlet(const std::string& name, const std::string& zone = "Asia/Jakarta",
                            std::int64_t business = 0) {
        app::models::Outlet outlet;
        // 0 stands for the fixture's own business. A test that wants an outlet elsewhere passes
        // that business's id.
        outlet.business_id = business != 0 ? business : business_;
        outlet.name = name;
        outlet.timezone = zone;
        return write([&](auto& tx) { return app::models::insert_outlet(tx, outlet); }).id;
    }

    // Adds just the business row, without outlets or users. The new row has the highest id, which
    // is how it is found again.
    std::int64_t other_business() {
        exec("INSERT INTO businesses (name, created_at, updated_at)"
             " VALUES ('Warung Lain', '2025-01-01 00:00:00', '2025-01-01 00:00:00')");
        return number("SELECT MAX(id) FROM businesses");
    }

    // A user of this business assigned to `outlets`, signed in on `browser`.
    void sign_in(TestBrowser& browser, const std::string& email, app::models::Role role,
                 const std::vector<std::int64_t>& outlets) {
        app::models::User user;
        user.business_id = business_;
        user.name = email.substr(0, email.find('@'));
        user.email = email;
        user.password_hash = *framework::auth::hash_password("rahasia123", 4);
        user.role = role;
        {
            // The block ends the transaction before the login request, which has to find the user
            // and the outlet assignments already committed.
            auto transaction = app_.database().begin();
            auto stored = app::models::insert_user(*transaction, user);
            ASSERT_TRUE(stored) << stored.error().message();
            for (auto outlet : outlets) {
                ASSERT_TRUE(transaction->connection().run(
                    "INSERT INTO outlet_user (outlet_id, user_id) VALUES (?, ?)", outlet,
                    stored->id));
            }
            ASSERT_TRUE(transaction->commit());
        }
        browser.visit("/login");
        auto signed_in = browser.post(
            "/login", boost::json::object{{"email", email}, {"password", "rahasia123"}});
        ASSERT_TRUE(signed_in.is_redirect()) << signed_in.describe();
    }

    // The order, its rounds, lines, payments and `created` event in one transaction, at
    // `wanted.at` (the clock is put back afterwards).
    PlacedOrder place(const NewOrder& wanted) {
        namespace m = app::models;
        const std::int64_t outlet_id = wanted.outlet != 0 ? wanted.outlet : outlet_;
        const auto before = app_.clock().now();
        const auto at = wanted.at.value_or(before);
        // The order, round and line structs below are given no creation time, so the time reaches
        // them through the clock. It has to be moved before the first insert.
        app_.clock().set(at);

        auto transaction = app_.database().begin();
        EXPECT_TRUE(transaction);
        auto& tx = *transaction;
        auto outlet = m::find_outlet(tx.connection(), outlet_id);
        EXPECT_TRUE(outlet && *outlet);

        m::Order order;
        order.business_id = (*outlet)->business_id;
        order.outlet_id = outlet_id;
        // One counter serves all outlets and days of a test, so numbers do not repeat and do not
        // restart with a new business date.
        order.number = ++numbers_;
        order.business_date = wanted.date.value_or(m::outlet_today(**outlet, at));
        order.source_code = wanted.source_code;
        order.source_name = wanted.source_name;
        order.status = wanted.status;
        order.payment_status = wanted.payment_status;
        // Two default lines give 2 x 10000 = 20000. Options add nothing to the subtotal or to
        // line_total, and with no other charges the total equals the subtotal.
        for (const auto& line : wanted.lines) order.subtotal += line.unit_price * line.quantity;
        order.total = order.subtotal;
        order.receipt_token = wanted.token.empty()
                                  ? "tok" + std::to_string(numbers_) + std::string(21, 'x')
                                  : wanted.token;
        order.created_by_name = "Sari";
        auto stored = m::insert_order(tx, order);
        EXPECT_TRUE(stored) << stored.error().message();

        for (std::size_t i = 0; i < wanted.rounds.size(); ++i) {
            m::OrderRound round;
            round.order_id = stored->id;
            // Rounds are numbered from their position: the entry at index 0 becomes round 1, the
            // next one round 2.
            round.number = static_cast<std::int32_t>(i + 1);
            round.status = wanted.rounds[i];
            round.created_by_name = "Sari";
            auto added = m::insert_order_round(tx, round);
            EXPECT_TRUE(added) << added.error().message();
        }
        for (const auto& wanted_line : wanted.lines) {
            m::OrderItem line;
            line.order_id = stored->id;
            line.round = wanted_line.round;
            line.item_id = wanted_line.item_id;
            line.item_name = wanted_line.name;
            line.variant_name = wanted_line.variant;
            line.unit_price = wanted_line.unit_price;
            line.quantity = wanted_line.quantity;
            line.line_total = wanted_line.unit_price * wanted_line.quantity;
            line.note = wanted_line.note;
            for (const auto& option : wanted_line.options) {
                line.modifiers.push_back({std::nullopt, "Gula", option, 0});
            }
            auto added = m::insert_order_item(tx, line);
            EXPECT_TRUE(added) << added.error().message();
        }
        for (const auto& wanted_payment : wanted.payments) {
            m::Payment payment;
            payment.order_id = stored->id;
            payment.method = wanted_payment.method;
            payment.method_detail = wanted_payment.detail;
            // 0 means the whole bill, so a literal payment of 0 cannot be stored this way.
            payment.amount = wanted_payment.amount != 0 ? wanted_payment.amount : order.total;
            payment.amount_received = wanted_payment.received;
            payment.change_amount = wanted_payment.change;
            payment.status = wanted_payment.status;
            payment.recorded_by_name = "Sari";
            payment.paid_at = at;
            auto added = m::insert_payment(tx, payment);
            EXPECT_TRUE(added) << added.error().message();
        }
        // One `created` event is written whatever the order holds. Payments add none, so a freshly
        // placed order has exactly one event.
        m::OrderEvent event;
        event.order_id = stored->id;
        event.type = m::OrderEventType::created;
        event.to_status = wanted.status;
        event.actor_name = "Sari";
        EXPECT_TRUE(m::insert_order_event(tx, event));
        EXPECT_TRUE(tx.commit());
        app_.clock().set(before);
        return {stored->id, stored->receipt_token, order.total};
    }

    // Ids of a list prop's records, in order.
    static std::vector<std::int64_t> ids(const boost::json::value& list) {
        std::vector<std::int64_t> out;
        for (const auto& record : list.as_array()) out.push_back(record.at("id").as_int64());
        return out;
    }

    // The page's `liveProps` entry for `prop`, or null when there is none.
    static const boost::json::value* live_entry(const BrowserResponse& page,
                                                const std::string& prop) {
        // The result points into the page's own JSON, so the response must outlive it. A page
        // without `liveProps` and one without this prop both give null.
        const auto* live = page.page_object().if_contains("liveProps");
        if (!live || !live->is_object()) return nullptr;
        return live->as_object().if_contains(prop);
    }

    // The entry a prop listening on these outlets' order channels must have.
    static boost::json::object expected_live(const std::vector<std::int64_t>& outlets,
                                             std::optional<std::int64_t> throttle = std::nullopt) {
        // Array order counts when JSON values are compared, so the outlets must be passed in the
        // order the page announces them. Outlet 3 gives the channel "outlets.3.orders".
        boost::json::array listeners;
        for (auto outlet : outlets) {
            listeners.push_back(boost::json::object{
                {"channel",
                 boost::json::object{{"name", "outlets." + std::to_string(outlet) + ".orders"},
                                     {"type", "private"}}},
                {"events",
                 boost::json::array{"OrderPlaced", "ItemsAdded", "OrderUpdated", "OrderCancelled"}},
            });
        }
        boost::json::object entry{{"listeners", std::move(listeners)}};
        // Added only when asked for: an entry with a throttle does not equal one without it.
        if (throttle) entry["throttle"] = *throttle;
        return entry;
    }

    // Declared before the browser, which is built from it and must be destroyed first.
    TestApp app_;
    TestBrowser owner_{app_};
    std::int64_t business_ = 0, outlet_ = 0;
    std::int32_t numbers_ = 0;
};

} // namespace bilumo::tests
