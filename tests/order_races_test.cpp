// Many terminals acting on the same few bills at once through HTTP: payments, added rounds,
// status moves, cancellations and customer and delivery corrections, each sent with what its
// terminal last saw. Whatever interleaving the threads get, the bills must end in a state the
// lifecycle allows, and every change that was accepted is recorded and announced exactly once.
#include "tests/support/recording_broadcast.hpp"
#include "tests/support/shop.hpp"
#include "tests/support/test_app.hpp"
#include "tests/support/test_browser.hpp"

#include <gtest/gtest.h>

#include <boost/json.hpp>

#include <array>
#include <atomic>
#include <barrier>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace bilumo::tests {
namespace {

namespace json = boost::json;
using app::models::Role;

// The index of a status is its rank and must agree with the numbers in kRank: act() reads a rank
// through SQL and uses it as an index here to name the status it sends.
constexpr std::array<const char*, 4> kFlow{"new", "preparing", "ready", "completed"};
// A bare SQL expression on an unqualified status column, so the query around it decides whether an
// order or a round is ranked. Cancelled falls into 9, which has no entry in kFlow.
constexpr const char* kRank = "CASE status WHEN 'new' THEN 0 WHEN 'preparing' THEN 1 WHEN "
                              "'ready' THEN 2 WHEN 'completed' THEN 3 ELSE 9 END";

// Sets up one shop with eight signed-in terminals and six bills, lets act() send one random change
// at a time and keeps the tallies that the test later compares with the database and the
// broadcasts.
class OrderRacesTest : public ::testing::Test {
  protected:
    // Runs on one thread before any racing starts, so the vectors filled here need no lock and are
    // just read by the threads later.
    void SetUp() override {
        tea_ = shop_.item("Es Teh", 9000);
        walk_in_ = shop_.source("walk_in");
        for (int i = 0; i < kTerminals; ++i) {
            terminals_.push_back(shop_.staff(Role::manager, "Manajer " + std::to_string(i)));
            terminals_.back()->visit("/orders");
        }
        // The first two bills are deliveries and the other four takeaways. Each holds two teas at
        // 9000, hence the expected total of 18000.
        for (int i = 0; i < kBills; ++i) {
            auto placed = terminals_[0]->post(
                "/orders",
                json::object{
                    {"type", i < 2 ? "delivery" : "takeaway"},
                    {"source_id", walk_in_},
                    {"items", json::array{json::object{{"item_id", tea_}, {"quantity", 2}}}},
                    {"expected_total", 18000}},
                {.follow = true});
            ASSERT_TRUE(placed.flash().contains("placedOrder")) << placed.describe();
            bills_.push_back(placed.flash().at("placedOrder").at("id").as_int64());
        }
    }

    std::int64_t number(const std::string& sql) { return shop_.number(sql); }

    // One change chosen from what the terminal sees of the bill now (nothing when it sees
    // nothing it could do); accepted changes are counted per kind.
    void act(TestBrowser& terminal, std::mt19937& draw) {
        const std::int64_t bill = bills_[draw() % bills_.size()];
        const std::string id = std::to_string(bill);
        const std::string path = "/orders/" + id;
        // Read outside any lock shared with the other terminals, so the bill may change before the
        // request arrives. Such stale requests are intended: the server has to refuse or accept
        // them consistently.
        const std::int64_t total = number("SELECT total FROM orders WHERE id = " + id);
        const std::int64_t status =
            number("SELECT " + std::string(kRank) + " FROM orders WHERE id = " + id);
        // Out of 100 draws the ranges give payment 8, round 30, move 45, cancel 2, customer 8 and
        // delivery 7. Cancelling is kept rare because a cancelled bill takes no further events.
        const int choice = static_cast<int>(draw() % 100);
        std::string kind;
        BrowserResponse answer;
        if (choice < 8) {
            kind = "payment";
            // An unpaid bill of 27000 gives 27000. A bill that is already paid gives 0, and the
            // request is sent all the same.
            const std::int64_t owed =
                total - number("SELECT coalesce(sum(amount), 0) FROM payments WHERE status = "
                               "'succeeded' AND order_id = " +
                               id);
            answer =
                terminal.post(path + "/payments",
                              json::object{{"method", "qris"}, {"amount", owed}}, {.follow = true});
        } else if (choice < 38) {
            kind = "round";
            // One more tea raises the total by 9000, for example from 18000 to 27000. If another
            // terminal adds a round in between, the expected total no longer matches.
            answer = terminal.post(path + "/rounds",
                                   json::object{{"items", json::array{json::object{
                                                              {"item_id", tea_}, {"quantity", 1}}}},
                                                {"expected_total", total + 9000}},
                                   {.follow = true});
        } else if (choice < 83) {
            kind = "move";
            const std::int64_t rounds =
                number("SELECT count(*) FROM order_rounds WHERE order_id = " + id);
            // Relies on rounds being numbered from 1 without gaps and on each bill having at least
            // one, since the count is the divisor.
            const std::int64_t round = 1 + static_cast<std::int64_t>(draw() % rounds);
            const std::int64_t rank = number("SELECT " + std::string(kRank) +
                                             " FROM order_rounds WHERE order_id = " + id +
                                             " AND number = " + std::to_string(round));
            // A completed round has no next status, so nothing is sent and the step leaves no
            // tally.
            if (rank == 3) return;
            // A new round can only go forward. From preparing or ready, draws 0 to 6 go one step
            // on and 7 to 9 one step back, so rank 1 becomes 2 or 0 and the index stays within
            // kFlow.
            const std::int64_t to = rank == 0 || draw() % 10 < 7 ? rank + 1 : rank - 1;
            answer = terminal.put(
                path + "/status",
                json::object{{"to", kFlow[to]}, {"expected_status", kFlow[rank]}, {"round", round}},
                {.follow = true});
        } else if (choice < 85) {
            // Rank 9 means the bill is already cancelled; returning here also keeps 9 from being
            // used as an index into kFlow.
            if (status == 9) return;
            kind = "cancel";
            answer = terminal.post(
                path + "/cancellation",
                json::object{{"reason", "pelanggan pergi"}, {"expected_status", kFlow[status]}},
                {.follow = true});
        } else if (choice < 93) {
            kind = "customer";
            answer = terminal.put(path + "/customer",
                                  json::object{{"name", "Tamu " + std::to_string(draw() % 100)},
                                               {"whatsapp", nullptr}},
                                  {.follow = true});
        } else {
            // Sent without looking at the bill's type, so takeaway bills receive it as well as
            // deliveries.
            kind = "delivery";
            answer = terminal.put(path + "/delivery",
                                  json::object{{"ref", "GF-" + std::to_string(draw() % 1000)},
                                               {"driver_name", "Budi"},
                                               {"driver_plate", "d 1234 abc"}},
                                  {.follow = true});
        }
        // Taken only after the answer is in, so it covers the tallies and leaves the requests
        // themselves free to overlap.
        std::lock_guard lock(mutex_);
        // There are three outcomes: a page without errors is accepted, a page with errors is an
        // ordinary refusal and is not counted, and anything else is a failure kept for the report.
        if (answer.status == 200 && answer.has_page() && answer.errors().empty()) {
            ++accepted_[kind];
        } else if (answer.status != 200 || !answer.has_page()) {
            ++failed_;
            failures_.push_back(kind + ": " + answer.describe());
        }
    }

    static constexpr int kTerminals = 8;
    static constexpr int kBills = 6;
    // Declaration order matters: the app is built from the broadcast server and the shop from the
    // app, and destruction runs in reverse, with the terminals gone before all three.
    RecordingBroadcastServer broadcast_;
    TestApp app_{with_broadcast(broadcast_)};
    Shop shop_{app_};
    std::int64_t tea_ = 0, walk_in_ = 0;
    std::vector<std::unique_ptr<TestBrowser>> terminals_;
    std::vector<std::int64_t> bills_;
    // Guards accepted_, failed_ and failures_ while the threads run.
    std::mutex mutex_;
    std::map<std::string, int> accepted_;
    int failed_ = 0;
    std::vector<std::string> failures_;
};

// First lets the terminals race, then checks the result with queries that count offending rows, so
// 0 is the passing answer whichever interleaving occurred.
TEST_F(OrderRacesTest, EveryInterleavingEndsInAnAllowedStateAnnouncedOnce) {
    // Holds each thread until all eight have arrived, so that the first ones do not finish their
    // steps before the last ones start.
    std::barrier start(kTerminals);
    std::vector<std::thread> threads;
    for (int t = 0; t < kTerminals; ++t) {
        threads.emplace_back([&, t] {
            // Seeds 2400 to 2407 give each thread its own repeatable number sequence. What it does
            // with the numbers still depends on the bill's state at that moment, so runs differ.
            std::mt19937 draw(2400u + static_cast<unsigned>(t));
            start.arrive_and_wait();
            // Eight threads with 30 steps make at most 240 requests over six bills.
            for (int step = 0; step < 30; ++step) act(*terminals_[t], draw);
        });
    }
    // After the joins no thread touches the tallies any more, so the rest of the test reads them
    // without the lock.
    for (auto& thread : threads) thread.join();
    for (const auto& failure : failures_) ADD_FAILURE() << failure;
    EXPECT_EQ(failed_, 0);
    // The runs must have raced for real: changes of every kind got through.
    for (const char* kind : {"payment", "round", "move", "customer"}) {
        // Cancel is not demanded: at 2 in 100 draws, 240 steps yield about five attempts, and some
        // find the bill already cancelled.
        EXPECT_GT(accepted_[kind], 0) << kind;
    }

    // Inside the subquery the unqualified status belongs to the round, while o refers to the
    // surrounding query's order. Rounds at ranks 3 and 1 give 1, so that order has to be
    // preparing.
    const std::string rank_of_rounds =
        "(SELECT min(" + std::string(kRank) + ") FROM order_rounds r WHERE r.order_id = o.id)";
    // An open order's status is its least advanced round's; completed_at goes with completed.
    EXPECT_EQ(number("SELECT count(*) FROM orders o WHERE status <> 'cancelled' AND " +
                     std::string(kRank) + " <> " + rank_of_rounds),
              0);
    // Comparing the two conditions with <> counts the rows where just one holds: completed without
    // a time, or a time without being completed.
    EXPECT_EQ(number("SELECT count(*) FROM orders WHERE status <> 'cancelled' AND "
                     "(status = 'completed') <> (completed_at IS NOT NULL)"),
              0);
    // Money: lines add up, a paid order holds exactly one payment of its total, an unpaid open
    // order none; a cancelled one only refunded payments.
    EXPECT_EQ(number("SELECT count(*) FROM orders o WHERE subtotal <> (SELECT sum(line_total) "
                     "FROM order_items i WHERE i.order_id = o.id) OR total <> subtotal"),
              0);
    // The sum looks at succeeded payments but the count at payments of any status, so a second row
    // of any kind on a paid order is caught.
    EXPECT_EQ(number("SELECT count(*) FROM orders o WHERE status <> 'cancelled' AND "
                     "payment_status = 'paid' AND (total <> (SELECT sum(amount) FROM payments p "
                     "WHERE p.order_id = o.id AND p.status = 'succeeded') OR (SELECT count(*) "
                     "FROM payments p WHERE p.order_id = o.id) <> 1)"),
              0);
    EXPECT_EQ(number("SELECT count(*) FROM orders o WHERE payment_status = 'unpaid' AND EXISTS "
                     "(SELECT 1 FROM payments p WHERE p.order_id = o.id)"),
              0);
    // A cancelled order that had a payment must read refunded, and one that never had any must
    // read unpaid.
    EXPECT_EQ(number("SELECT count(*) FROM orders o WHERE status = 'cancelled' AND ("
                     "EXISTS (SELECT 1 FROM payments p WHERE p.order_id = o.id AND p.status <> "
                     "'refunded') OR payment_status <> CASE WHEN EXISTS (SELECT 1 FROM payments "
                     "p WHERE p.order_id = o.id) THEN 'refunded' ELSE 'unpaid' END)"),
              0);
    // Nothing happens to an order after its cancellation.
    EXPECT_EQ(number("SELECT count(*) FROM order_events e JOIN order_events c ON c.order_id = "
                     "e.order_id AND c.type = 'cancelled' WHERE e.id > c.id"),
              0);

    // Every accepted change left one audit row and one announcement; refused ones neither.
    EXPECT_EQ(number("SELECT count(*) FROM order_events WHERE type = 'payment_recorded'"),
              accepted_["payment"]);
    EXPECT_EQ(number("SELECT count(*) FROM order_events WHERE type = 'items_added'"),
              accepted_["round"]);
    EXPECT_EQ(number("SELECT count(*) FROM order_events WHERE type = 'status_changed'"),
              accepted_["move"]);
    EXPECT_EQ(number("SELECT count(*) FROM order_events WHERE type = 'cancelled'"),
              accepted_["cancel"]);
    // Announcements can still be on their way when the requests are answered, so the publisher is
    // flushed before counting; otherwise the tallies could come up short.
    ASSERT_TRUE(app_.application().publisher().flush(std::chrono::seconds(10)));
    std::map<std::string, int> announced;
    for (const auto& event : broadcast_.events())
        ++announced[std::string(event.at("name").as_string())];
    // These come from SetUp, which placed the bills while the recording server was already
    // listening.
    EXPECT_EQ(announced["OrderPlaced"], kBills);
    EXPECT_EQ(announced["ItemsAdded"], accepted_["round"]);
    EXPECT_EQ(announced["OrderCancelled"], accepted_["cancel"]);
    // Four kinds of change share this one event name, so their accepted counts are added up. For
    // customer and delivery changes this is the sole check on the tally.
    EXPECT_EQ(announced["OrderUpdated"], accepted_["payment"] + accepted_["move"] +
                                             accepted_["customer"] + accepted_["delivery"]);
    // Printed for information: the split between kinds varies with thread timing and is not
    // asserted.
    std::cout << "races: accepted payment " << accepted_["payment"] << ", round "
              << accepted_["round"] << ", move " << accepted_["move"] << ", cancel "
              << accepted_["cancel"] << ", customer " << accepted_["customer"] << ", delivery "
              << accepted_["delivery"] << "\n";
}

} // namespace
} // namespace bilumo::tests
