// A terminal on weak Wi-Fi resends an action whose answer it never got. Under the same
// Idempotency-Key the server must answer the first outcome again, change nothing twice and
// announce nothing twice, also when the copies arrive at the same moment.
#include "tests/support/recording_broadcast.hpp"
#include "tests/support/shop.hpp"
#include "tests/support/test_app.hpp"
#include "tests/support/test_browser.hpp"

#include <gtest/gtest.h>

#include <boost/json.hpp>

#include <barrier>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace bilumo::tests {
namespace {

namespace json = boost::json;

// Sends the same POST repeatedly under one Idempotency-Key, in sequence and from parallel threads,
// and looks for traces of a duplicate in the flash the browser receives, the row counts in the
// database and the events caught by the recording server. Tests take a body from order_body,
// attach the key through keyed, and compare footprint and announced before and after. SetUp has to
// run before order_body, because the body uses the tea and source ids stored there.
class ResendTest : public ::testing::Test {
  protected:
    void SetUp() override {
        shop_.exec("UPDATE outlets SET kitchen_enabled = 1");
        tea_ = shop_.item("Es Teh", 10000);
        walk_in_ = shop_.source("walk_in");
        shop_.owner().visit("/pos");
    }

    json::object order_body(int quantity = 1) const {
        // The total follows the price given to the tea in SetUp: quantity 2 makes 20000. If that
        // price changes, this factor has to change with it.
        return {{"type", "takeaway"},
                {"source_id", walk_in_},
                {"items", json::array{json::object{{"item_id", tea_}, {"quantity", quantity}}}},
                {"expected_total", 10000 * quantity}};
    }
    static RequestOptions keyed(const std::string& key) {
        // The redirect is followed because the tests read the flash from the page it leads to.
        RequestOptions options{.follow = true};
        options.headers.set("Idempotency-Key", key);
        return options;
    }
    // An open bill of one tea, placed without a key.
    std::string open_bill() {
        auto placed = shop_.owner().post("/orders", order_body(), {.follow = true});
        // EXPECT rather than ASSERT, because ASSERT needs a function returning void. If the flash
        // is absent, the at call below throws and still stops the test.
        EXPECT_TRUE(placed.flash().contains("placedOrder")) << json::serialize(placed.errors());
        return std::to_string(placed.flash().at("placedOrder").at("id").as_int64());
    }
    int announced(std::string_view name) {
        // The publisher gets up to ten seconds to drain before the recorder is read; an earlier
        // count could miss an event still on its way. The list is not cleared here, so callers
        // compare with a count taken before.
        EXPECT_TRUE(app_.application().publisher().flush(std::chrono::seconds(10)));
        int count = 0;
        for (const auto& event : broadcast_.events()) count += event.at("name").as_string() == name;
        return count;
    }
    // Rows an action adds: what a duplicate would double.
    std::int64_t footprint() {
        return shop_.number("SELECT (SELECT COUNT(*) FROM orders) + (SELECT COUNT(*) FROM "
                            "order_rounds) + (SELECT COUNT(*) FROM payments) + (SELECT COUNT(*) "
                            "FROM order_events)");
    }

    // Declaration order is construction order: the app is configured with the recorder, and the
    // shop needs the app. Destruction runs backwards, so the recorder outlives the app that
    // publishes to it.
    RecordingBroadcastServer broadcast_;
    TestApp app_{with_broadcast(broadcast_)};
    Shop shop_{app_};
    std::int64_t tea_ = 0, walk_in_ = 0;
};

struct KeyedAction {
    const char* name;
    // A function, because the bill's id is known only once the loop has opened the bill; the place
    // action ignores it.
    std::function<std::string(const std::string& bill)> target;
    json::object body;
    json::object other_body; // the same action with another content
    const char* flash;
    const char* event;
};

TEST_F(ResendTest, EachActionResentUnderItsKeyAnswersTheFirstOutcomeAndChangesOnce) {
    const json::object line{{"item_id", tea_}, {"quantity", 1}};
    // The totals build on an open bill of one tea at 10000: one more line makes 20000, two more
    // make 30000.
    const std::vector<KeyedAction> actions = {
        {"place", [](const std::string&) { return std::string("/orders"); }, order_body(),
         order_body(2), "placedOrder", "OrderPlaced"},
        {"round", [](const std::string& bill) { return "/orders/" + bill + "/rounds"; },
         json::object{{"items", json::array{line}}, {"expected_total", 20000}},
         json::object{{"items", json::array{line, line}}, {"expected_total", 30000}},
         "addedToOrder", "ItemsAdded"},
        {"payment", [](const std::string& bill) { return "/orders/" + bill + "/payments"; },
         json::object{{"method", "cash"}, {"amount", 10000}, {"amount_received", 20000}},
         json::object{{"method", "qris"}, {"amount", 10000}}, "paidOrder", "OrderUpdated"},
        {"cancel", [](const std::string& bill) { return "/orders/" + bill + "/cancellation"; },
         json::object{{"reason", "Salah input"}, {"expected_status", "new"}},
         json::object{{"reason", "Pelanggan pergi"}, {"expected_status", "new"}}, "success",
         "OrderCancelled"},
    };
    for (const KeyedAction& action : actions) {
        SCOPED_TRACE(action.name);
        const std::string bill = open_bill();
        const std::string target = action.target(bill);
        const std::string key = std::string("key-of-") + action.name + "-0123456789";
        // Read after open_bill, which places an order of its own; read earlier, the place action
        // would seem to announce twice.
        const int events_before = announced(action.event);

        auto first = shop_.owner().post(target, action.body, keyed(key));
        ASSERT_TRUE(first.flash().contains(action.flash)) << json::serialize(first.errors());
        const std::int64_t after_first = footprint();
        EXPECT_EQ(announced(action.event), events_before + 1);

        auto again = shop_.owner().post(target, action.body, keyed(key));
        ASSERT_TRUE(again.flash().contains(action.flash)) << json::serialize(again.errors());
        // Comparing the whole serialised value catches an answer that names another order, not
        // just a missing message.
        EXPECT_EQ(json::serialize(again.flash().at(action.flash)),
                  json::serialize(first.flash().at(action.flash)));
        EXPECT_EQ(footprint(), after_first);

        // The same key and path with other content is neither replayed nor carried out: the error
        // code comes back, and rows and events stay where the first request left them.
        auto reused = shop_.owner().post(target, action.other_body, keyed(key));
        EXPECT_EQ(json::serialize(reused.errors()),
                  R"({"idempotency_key":"IDEMPOTENCY_KEY_REUSED"})");
        EXPECT_EQ(footprint(), after_first);
        EXPECT_EQ(announced(action.event), events_before + 1);
    }
}

// The copies reach the server before the first one committed: the later ones wait for the write
// lock or meet the first one's change (a paid bill, a taken round number), and must still answer
// its outcome rather than a second order or a refusal.
TEST_F(ResendTest, CopiesArrivingAtOnceMakeOneChangeAndAllAnswerIt) {
    constexpr int kCopies = 6;
    std::vector<std::unique_ptr<TestBrowser>> tabs;
    for (int i = 0; i < kCopies; ++i) {
        // Sessions of their own, so no copy's redirect picks up another copy's flash.
        tabs.push_back(shop_.staff(app::models::Role::cashier, "Kasir " + std::to_string(i)));
        tabs.back()->visit("/pos");
    }
    const auto race = [&](const std::string& target, const json::object& body,
                          const std::string& key, const char* flash) {
        // Releases the threads together once all six have arrived. The count must equal the number
        // of threads, or they would wait without end.
        std::barrier start(kCopies);
        // Sized in advance, so a thread writes just its own slot and needs no lock; the answers
        // are read after the joins.
        std::vector<std::string> answers(kCopies);
        std::vector<std::thread> threads;
        for (int i = 0; i < kCopies; ++i) {
            // The index is copied because the loop goes on changing it. The references stay valid,
            // as the threads are joined before race returns.
            threads.emplace_back([&, i] {
                start.arrive_and_wait();
                auto answer = tabs[i]->post(target, body, keyed(key));
                // A refusal is turned into text, since an exception leaving a thread would
                // terminate the whole test program.
                answers[i] = answer.flash().contains(flash)
                                 ? json::serialize(answer.flash().at(flash).at("id"))
                                 : "refused " + json::serialize(answer.errors());
            });
        }
        for (auto& thread : threads) thread.join();
        for (const std::string& answer : answers) EXPECT_EQ(answer, answers.front());
        return answers.front();
    };
    // The trial number is part of both keys, so a trial starts with unused ones such as
    // place-0-abcdefghij, while the six sessions are kept.
    for (int trial = 0; trial < 4; ++trial) {
        SCOPED_TRACE("trial " + std::to_string(trial));
        const std::int64_t orders_before = shop_.number("SELECT COUNT(*) FROM orders");
        const std::string id =
            race("/orders", order_body(), "place-" + std::to_string(trial) + "-abcdefghij",
                 "placedOrder");
        EXPECT_EQ(shop_.number("SELECT COUNT(*) FROM orders"), orders_before + 1);
        // Six identical refusals would pass the comparison inside race, but stoll throws on their
        // text, so an order id is really needed here.
        EXPECT_EQ(shop_.number("SELECT MAX(id) FROM orders"), std::stoll(id));

        race("/orders/" + id + "/payments", json::object{{"method", "qris"}, {"amount", 10000}},
             "pay-" + std::to_string(trial) + "-abcdefghijk", "paidOrder");
        EXPECT_EQ(shop_.number("SELECT COUNT(*) FROM payments WHERE order_id = " + id), 1);
    }
    // Four trials of six copies send 24 placing requests, yet one event per trial is expected; the
    // same holds for the payments below.
    EXPECT_EQ(announced("OrderPlaced"), 4);
    EXPECT_EQ(announced("OrderUpdated"), 4);
}

TEST_F(ResendTest, KeysAreForgottenAfterADayAndMalformedOnesRefused) {
    auto first = shop_.owner().post("/orders", order_body(), keyed("a-key-of-yesterday-0001"));
    ASSERT_TRUE(first.flash().contains("placedOrder"));
    // A day later (the sessions would have lapsed had the clock moved instead).
    shop_.exec("UPDATE idempotency_keys SET created_at = datetime(created_at, '-25 hours')");
    auto later = shop_.owner().post("/orders", order_body(), keyed("a-key-of-today-000001"));
    ASSERT_TRUE(later.flash().contains("placedOrder"));
    // Two keys were used but one row is left: the aged one was cleared by the time today's request
    // was answered.
    EXPECT_EQ(shop_.number("SELECT COUNT(*) FROM idempotency_keys"), 1);
    // Past its day the old key no longer protects anything: the action runs again.
    auto resent = shop_.owner().post("/orders", order_body(), keyed("a-key-of-yesterday-0001"));
    ASSERT_TRUE(resent.flash().contains("placedOrder"));
    // Yesterday's order, today's, and the one made by the resent request.
    EXPECT_EQ(shop_.number("SELECT COUNT(*) FROM orders"), 3);

    // Different ways to be malformed: few characters, spaces in a text that is long enough, and
    // letters outside ASCII.
    for (const char* malformed : {"short", "has spaces in it, sixteen+", "ünïcödé-kéy-0123456"}) {
        SCOPED_TRACE(malformed);
        RequestOptions options;
        options.headers.set("Idempotency-Key", malformed);
        auto refused = shop_.owner().post("/orders", order_body(), options);
        EXPECT_EQ(refused.status, 400) << refused.describe();
    }
    // Still three: a malformed key stops the request, rather than being treated as if no key had
    // been sent.
    EXPECT_EQ(shop_.number("SELECT COUNT(*) FROM orders"), 3);
}

} // namespace
} // namespace bilumo::tests
