// Many terminals at once on one outlet, through the real HTTP stack: orders placed in parallel
// keep distinct numbers and lose nothing, and two terminals acting on the same bill at the same
// moment leave exactly one change behind.
#include "tests/support/recording_broadcast.hpp"
#include "tests/support/shop.hpp"
#include "tests/support/test_app.hpp"
#include "tests/support/test_browser.hpp"

#include <gtest/gtest.h>

#include <boost/json.hpp>

#include <algorithm>
#include <atomic>
#include <barrier>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace bilumo::tests {
namespace {

namespace json = boost::json;
using app::models::Role;

// The bool parameter picks the numbering: false leaves the outlet on sequential numbers, true
// switches it to random ones. SetUp prepares one item at 9,000 and the walk-in source before any
// thread exists, and afterwards the threads only read those ids, so they need no lock.
class RushHourTest : public ::testing::TestWithParam<bool> {
  protected:
    void SetUp() override {
        tea_ = shop_.item("Es Teh", 9000);
        walk_in_ = shop_.source("walk_in");
    }
    // Three separate lines of one Es Teh each, so the true total is 3 x 9,000 = 27,000. The
    // expected total is left to the caller, which lets a test send a stale one on purpose.
    json::object order(std::int64_t expected_total) {
        json::array items;
        for (int i = 0; i < 3; ++i) {
            items.push_back(json::object{{"item_id", tea_}, {"quantity", 1}});
        }
        return {{"type", "takeaway"},
                {"source_id", walk_in_},
                {"items", std::move(items)},
                {"expected_total", expected_total}};
    }
    // Each terminal is its own cashier with its own browser, so no two threads share one. All are
    // created and make their first visit here, on the calling thread, before the race begins. The
    // vector must outlive the threads, which use the browsers without owning them.
    std::vector<std::unique_ptr<TestBrowser>> terminals(int count) {
        std::vector<std::unique_ptr<TestBrowser>> browsers;
        for (int i = 0; i < count; ++i) {
            browsers.push_back(shop_.staff(Role::cashier, "Kasir " + std::to_string(i)));
            browsers.back()->visit("/settings/sources");
        }
        return browsers;
    }

    // The declaration order matters: the app is built from the broadcast server and the shop from
    // the app, and destruction runs the other way round, so neither outlives what it refers to.
    RecordingBroadcastServer broadcast_;
    TestApp app_{with_broadcast(broadcast_)};
    Shop shop_{app_};
    std::int64_t tea_ = 0, walk_in_ = 0;
};

TEST_P(RushHourTest, SixteenTerminalsPlacingAtOnceLoseAndDoubleNothing) {
    if (GetParam()) shop_.exec("UPDATE outlets SET random_order_numbers = 1");
    auto browsers = terminals(16);
    // Accepted and refused orders are both answered with a redirect, so these counters record what
    // was sent, not what the server decided. The database counts below prove the split: a stored
    // stale order would make them too high, a refused good one too low.
    std::atomic<int> placed{0}, refused{0}, failed{0};
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    std::vector<std::thread> threads;
    for (auto& browser : browsers) {
        threads.emplace_back([&, terminal = browser.get()] {
            for (int attempt = 0; std::chrono::steady_clock::now() < until; ++attempt) {
                // Every fourth order carries a stale total and must leave nothing behind.
                const bool stale = attempt % 4 == 3;
                // With a total of 26,000 the order no longer matches its three lines, worth
                // 27,000. The attempt counter is local to the thread, so every terminal sends
                // three good orders and then a stale one.
                auto answer = terminal->post("/orders", order(stale ? 26000 : 27000));
                if (!answer.is_redirect()) {
                    ++failed;
                } else if (stale) {
                    ++refused;
                } else {
                    ++placed;
                }
            }
        });
    }
    for (auto& thread : threads) thread.join();

    EXPECT_EQ(failed.load(), 0);
    // More than one order per terminal on average. Without this floor the equalities below would
    // also hold for a run that placed nothing.
    ASSERT_GT(placed.load(), 16);
    ASSERT_GT(refused.load(), 0);
    EXPECT_EQ(shop_.number("SELECT COUNT(*) FROM orders"), placed.load());
    EXPECT_EQ(shop_.number("SELECT COUNT(DISTINCT number) FROM orders"), placed.load());
    // One placed order means three item rows, one round and one event, so 100 orders must give
    // 300, 100 and 100. A refusal that left a partial row behind would break one of these sums.
    EXPECT_EQ(shop_.number("SELECT COUNT(*) FROM order_items"), 3 * placed.load());
    EXPECT_EQ(shop_.number("SELECT COUNT(*) FROM order_rounds"), placed.load());
    EXPECT_EQ(shop_.number("SELECT COUNT(*) FROM order_events"), placed.load());
    EXPECT_EQ(shop_.number("SELECT COUNT(*) FROM orders WHERE total <> 27000"), 0);
    if (GetParam()) {
        // Three digits until all 900 are taken, then four.
        const std::int64_t short_ones = std::min<std::int64_t>(placed.load(), 900);
        // From 100 to 999 there are exactly 900 numbers. With 950 orders, 900 must have three
        // digits and the other 50 four; with 400, all have three.
        EXPECT_EQ(shop_.number("SELECT COUNT(*) FROM orders WHERE number BETWEEN 100 AND 999"),
                  short_ones);
        EXPECT_EQ(shop_.number("SELECT COUNT(*) FROM orders WHERE number BETWEEN 1000 AND 9999"),
                  placed.load() - short_ones);
    } else {
        // The numbers are already known to be distinct, so a highest number equal to the count
        // means they run from 1 without a gap: refused orders used none up.
        EXPECT_EQ(shop_.number("SELECT MAX(number) FROM orders"), placed.load());
    }

    // Announcements are read only once the publisher reports that it has flushed; looking earlier
    // could miss some and make the count below fail by chance.
    ASSERT_TRUE(app_.application().publisher().flush(std::chrono::seconds(10)));
    std::set<std::int64_t> announced;
    for (const auto& event : broadcast_.events()) {
        EXPECT_EQ(event.at("name").as_string(), "OrderPlaced");
        // The data field is a string holding JSON, so it needs a second parse to reach the order
        // id.
        const auto id = json::parse(event.at("data").as_string()).at("order_id").as_int64();
        EXPECT_TRUE(announced.insert(id).second) << "announced twice: " << id;
    }
    EXPECT_EQ(static_cast<int>(announced.size()), placed.load());
}

INSTANTIATE_TEST_SUITE_P(Numbering, RushHourTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Random" : "Sequential"; });

// These tests reuse the fixture's members and helpers but run as TEST_F, which supplies no
// parameter, so they must not call GetParam.
class SameBillTest : public RushHourTest {};

// Both terminals fire at the same instant, repeatedly; whoever loses must be refused and leave
// no row, whichever check (before or inside the transaction) catches it.
TEST_F(SameBillTest, TwoPaymentsOrTwoRoundsAtOnceLeaveOneChange) {
    auto browsers = terminals(2);
    for (int trial = 0; trial < 10; ++trial) {
        auto placed = browsers[0]->post("/orders", order(27000), {.follow = true});
        ASSERT_TRUE(placed.flash().contains("placedOrder")) << json::serialize(placed.errors());
        const std::string id = std::to_string(placed.flash().at("placedOrder").at("id").as_int64());

        // Neither thread posts until both have arrived, which brings the two requests as close
        // together as the scheduler allows.
        std::barrier start(2);
        // Each thread writes only its own element, and the strings are read after both joins, so
        // no lock is needed.
        std::vector<std::string> round_errors(2);
        std::vector<std::thread> rounds;
        for (int i = 0; i < 2; ++i) {
            rounds.emplace_back([&, i] {
                start.arrive_and_wait();
                // Both send 27,000 + 9,000 = 36,000, which is right only for the first to get in.
                // After that a further round would make 45,000, so the other request carries an
                // outdated total.
                auto answer = browsers[i]->post(
                    "/orders/" + id + "/rounds",
                    json::object{
                        {"items", json::array{json::object{{"item_id", tea_}, {"quantity", 1}}}},
                        {"expected_total", 36000}},
                    {.follow = true});
                round_errors[i] = json::serialize(answer.errors());
            });
        }
        for (auto& thread : rounds) thread.join();
        // An answer without errors serializes to "{}", so adding the two comparisons counts the
        // successes.
        const int winners = (round_errors[0] == "{}") + (round_errors[1] == "{}");
        EXPECT_EQ(winners, 1) << round_errors[0] << " " << round_errors[1];
        const std::string& loser = round_errors[0] == "{}" ? round_errors[1] : round_errors[0];
        EXPECT_TRUE(loser.find("STATUS_CHANGED") != std::string::npos ||
                    loser.find("PRICE_CHANGED") != std::string::npos)
            << loser;
        EXPECT_EQ(shop_.number("SELECT COUNT(*) FROM order_rounds WHERE order_id = " + id), 2);
        EXPECT_EQ(
            shop_.number("SELECT COUNT(DISTINCT number) FROM order_rounds WHERE order_id = " + id),
            2);
        EXPECT_EQ(shop_.number("SELECT total FROM orders WHERE id = " + id), 36000);

        std::barrier pay_start(2);
        std::vector<std::string> pay_errors(2);
        std::vector<std::thread> payments;
        for (int i = 0; i < 2; ++i) {
            payments.emplace_back([&, i] {
                pay_start.arrive_and_wait();
                auto answer = browsers[i]->post("/orders/" + id + "/payments",
                                                json::object{{"method", "qris"}, {"amount", 36000}},
                                                {.follow = true});
                pay_errors[i] = json::serialize(answer.errors());
            });
        }
        for (auto& thread : payments) thread.join();
        EXPECT_EQ((pay_errors[0] == "{}") + (pay_errors[1] == "{}"), 1)
            << pay_errors[0] << " " << pay_errors[1];
        const std::string& late = pay_errors[0] == "{}" ? pay_errors[1] : pay_errors[0];
        EXPECT_NE(late.find("ALREADY_PAID"), std::string::npos) << late;
        EXPECT_EQ(shop_.number("SELECT COUNT(*) FROM payments WHERE order_id = " + id), 1);
        EXPECT_EQ(shop_.number("SELECT COUNT(*) FROM order_events WHERE type = 'payment_recorded'"
                               " AND order_id = " +
                               id),
                  1);
    }
}

// Without a kitchen a new round starts ready. While one terminal adds a round, another moves the
// first round from preparing to ready: the order's status must follow the rounds as they ended
// up, not as they were before the round was added.
TEST_F(SameBillTest, AnAddedRoundAndAStatusMoveAtOnceKeepTheOrderInStepWithItsRounds) {
    shop_.exec("UPDATE outlets SET kitchen_enabled = 0");
    auto browsers = terminals(2);
    for (int trial = 0; trial < 30; ++trial) {
        auto placed = browsers[0]->post("/orders", order(27000), {.follow = true});
        ASSERT_TRUE(placed.flash().contains("placedOrder")) << json::serialize(placed.errors());
        const std::string id = std::to_string(placed.flash().at("placedOrder").at("id").as_int64());
        // Both rows are put back to preparing, so the move finds the status it expects and has a
        // real change to make.
        shop_.exec("UPDATE order_rounds SET status = 'preparing' WHERE order_id = " + id);
        shop_.exec("UPDATE orders SET status = 'preparing' WHERE id = " + id);

        std::barrier start(2);
        std::thread adding([&] {
            start.arrive_and_wait();
            browsers[0]->post("/orders/" + id + "/rounds",
                              json::object{{"items", json::array{json::object{{"item_id", tea_},
                                                                              {"quantity", 1}}}},
                                           {"expected_total", 36000}});
        });
        std::thread moving([&] {
            start.arrive_and_wait();
            browsers[1]->put(
                "/orders/" + id + "/status",
                json::object{{"to", "ready"}, {"expected_status", "preparing"}, {"round", 1}});
        });
        adding.join();
        moving.join();
        // The answers are not looked at; two rounds, both ready, show that each request took
        // effect whichever came first.
        ASSERT_EQ(shop_.number("SELECT COUNT(*) FROM order_rounds WHERE order_id = " + id), 2);
        ASSERT_EQ(shop_.number("SELECT COUNT(*) FROM order_rounds WHERE status = 'ready' AND "
                               "order_id = " +
                               id),
                  2)
            << "trial " << trial;
        EXPECT_EQ(shop_.number("SELECT COUNT(*) FROM orders WHERE status = 'ready' AND id = " + id),
                  1)
            << "trial " << trial;
    }
}

} // namespace
} // namespace bilumo::tests
