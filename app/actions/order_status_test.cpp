/*
 * Runs move_round against a test database and compares what it returns with what is stored
 * afterwards. Each test places an order whose rounds have given statuses, makes one or more moves,
 * then reloads the order, so a change made only in memory would not pass. The tests go from single
 * moves in a table, through the recorded event and its announcement, to orders that changed after
 * the caller read them and two threads racing for one round. Announcements pile up in the fixture
 * during a test, so the counts cover all its moves.
 */
#include "app/actions/order_status.hpp"

#include "app/actions/order_change_fixture.hpp"
#include "app/models/order_store.hpp"

#include <gtest/gtest.h>

#include <barrier>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace bilumo::app::actions {
namespace {

using models::OrderStatus;
using order_change_fixture::data_of;
using order_change_fixture::must;

// Short names keep the case table readable; `new_` has its underscore because `new` is a C++
// keyword.
constexpr OrderStatus kNew = OrderStatus::new_;
constexpr OrderStatus kPreparing = OrderStatus::preparing;
constexpr OrderStatus kReady = OrderStatus::ready;
constexpr OrderStatus kCompleted = OrderStatus::completed;

class MoveRoundTest : public order_change_fixture::OrderChangeTest {
  protected:
    // Reads the order afresh on each call, so it reports stored statuses and not those of an order
    // the test already holds. Callers compare by position: index 0 is round 1.
    std::vector<OrderStatus> round_statuses(std::int64_t order_id) {
        std::vector<OrderStatus> statuses;
        const models::Order order = load(order_id); // the loop must not outlive the order
        for (const auto& round : *order.rounds) statuses.push_back(round.status);
        return statuses;
    }
};

// Every case gets its own order, so a failed or refused move cannot colour the next one.
TEST_F(MoveRoundTest, MovesOneStepAndTheOrderFollowsItsLeastAdvancedRound) {
    // `rounds` and `rounds_after` list the statuses from round 1 up, while `round` is the number
    // sent with the move. For a refusal, the two `_after` fields repeat the starting state.
    struct Case {
        const char* name;
        std::vector<OrderStatus> rounds;
        std::optional<std::int64_t> round;
        std::string expected_status;
        std::string to;
        const char* refused_code; // nullptr: moved
        std::vector<OrderStatus> rounds_after;
        OrderStatus order_after;
    };
    // The order takes the status of its least advanced round: completing round 1 of {ready, new}
    // gives {completed, new}, so the order is new. The refusals also fix which code wins. With
    // every round completed and none named, the answer is INVALID_TRANSITION although "ready" is
    // not the stored status either. STATUS_CHANGED is left for a step that is valid in itself but
    // starts from an outdated status.
    const Case cases[] = {
        {"new to preparing", {kNew}, 1, "new", "preparing", nullptr, {kPreparing}, kPreparing},
        {"back from preparing", {kPreparing}, 1, "preparing", "new", nullptr, {kNew}, kNew},
        {"back from ready", {kReady}, 1, "ready", "preparing", nullptr, {kPreparing}, kPreparing},
        {"the last open round completes the order",
         {kCompleted, kReady},
         2,
         "ready",
         "completed",
         nullptr,
         {kCompleted, kCompleted},
         kCompleted},
        {"a round completing while another is new",
         {kReady, kNew},
         1,
         "ready",
         "completed",
         nullptr,
         {kCompleted, kNew},
         kNew},
        {"no round named: the earliest unfinished one",
         {kCompleted, kNew},
         std::nullopt,
         "new",
         "preparing",
         nullptr,
         {kCompleted, kPreparing},
         kPreparing},
        {"no skipping", {kNew}, 1, "new", "ready", "INVALID_TRANSITION", {kNew}, kNew},
        {"nothing leaves completed",
         {kCompleted, kNew},
         1,
         "completed",
         "ready",
         "INVALID_TRANSITION",
         {kCompleted, kNew},
         kNew},
        {"no move into cancelled",
         {kNew},
         1,
         "new",
         "cancelled",
         "INVALID_TRANSITION",
         {kNew},
         kNew},
        {"an unknown status", {kNew}, 1, "new", "served", "INVALID_TRANSITION", {kNew}, kNew},
        {"a round that does not exist",
         {kNew},
         2,
         "new",
         "preparing",
         "INVALID_TRANSITION",
         {kNew},
         kNew},
        {"every round finished",
         {kCompleted},
         std::nullopt,
         "ready",
         "completed",
         "INVALID_TRANSITION",
         {kCompleted},
         kCompleted},
        {"the screen saw an older status",
         {kPreparing},
         1,
         "new",
         "preparing",
         "STATUS_CHANGED",
         {kPreparing},
         kPreparing},
    };
    // Counts the moves that went through; six of the thirteen cases do, so six announcements are
    // expected at the end.
    std::size_t announced = 0;
    for (const auto& c : cases) {
        const models::Order order = place(c.rounds);
        // Time has to pass between placing and moving. Otherwise a refused move that still touched
        // updated_at, or a completed_at taken from the placing, would look right.
        database_.clock().advance(std::chrono::seconds(60));
        auto moved =
            move_round(*database_, listeners(), order, {c.to, c.expected_status, c.round}, "Budi");
        const models::Order after = load(order.id);
        if (c.refused_code == nullptr) {
            // An ASSERT, because the next line reads the order inside the result, which a failure
            // does not have.
            ASSERT_TRUE(moved) << c.name << ": " << moved.error().message();
            EXPECT_EQ(moved->status, c.order_after) << c.name;
            ++announced;
        } else {
            ASSERT_FALSE(moved) << c.name;
            EXPECT_EQ(moved.error().field, "status") << c.name;
            EXPECT_EQ(moved.error().code, c.refused_code) << c.name;
            // An unchanged timestamp and an empty event list show that the refusal left no trace
            // on the order.
            EXPECT_EQ(after.updated_at, order.updated_at) << c.name;
            EXPECT_EQ(after.events->size(), 0u) << c.name;
        }
        EXPECT_EQ(round_statuses(order.id), c.rounds_after) << c.name;
        EXPECT_EQ(after.status, c.order_after) << c.name;
        // Checked for refusals too: the order whose only round was already completed must keep its
        // completed_at.
        if (c.order_after == kCompleted) {
            EXPECT_TRUE(after.completed_at.has_value()) << c.name;
        } else {
            EXPECT_FALSE(after.completed_at.has_value()) << c.name;
        }
        // Only a move that completes the order has to stamp the current time. The order that was
        // completed before its refused move is left out, since the clock has advanced since then.
        if (c.refused_code == nullptr && c.order_after == kCompleted) {
            EXPECT_EQ(after.completed_at, database_.clock().now()) << c.name;
        }
    }
    EXPECT_EQ(published().size(), announced) << "refusals announce nothing";
}

// No round is named and round 1 is completed, so the move must fall on round 2; the event has to
// name that round, not the missing input.
TEST_F(MoveRoundTest, RecordsTheMoveAndAnnouncesItToEveryoneButTheMover) {
    const models::Order order = place({kCompleted, kNew});
    ASSERT_TRUE(
        move_round(*database_, listeners(), order, {"preparing", "new", std::nullopt}, "Budi"));

    const models::Order after = load(order.id);
    ASSERT_EQ(after.events->size(), 1u);
    const models::OrderEvent& event = after.events->front();
    EXPECT_EQ(event.type, models::OrderEventType::status_changed);
    EXPECT_EQ(event.from_status, kNew);
    EXPECT_EQ(event.to_status, kPreparing);
    EXPECT_EQ(event.round, 2);
    EXPECT_EQ(event.actor_name, "Budi");
    EXPECT_FALSE(event.reason);

    const auto sent = published();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].at("name").as_string(), "OrderUpdated");
    EXPECT_EQ(sent[0].at("channels").as_array().at(0).as_string(),
              "private-outlets." + std::to_string(outlet_.id) + ".orders");
    // The mover's own socket travels with the message, so that the broadcaster can leave that
    // connection out.
    EXPECT_EQ(sent[0].at("socket_id").as_string(), order_change_fixture::kOwnSocket);
    // Compares the whole object, so an extra field in the payload fails as well. Screens get the
    // id and number only, not the new status.
    EXPECT_EQ(data_of(sent[0]),
              (boost::json::object{{"order_id", order.id}, {"number", order.number}}));
}

TEST_F(MoveRoundTest, ACancelledOrderIsRefusedAlsoWhenCancelledAfterTheScreenLoadedIt) {
    models::Order cancelled = place({kNew});
    exec("UPDATE orders SET status = 'cancelled' WHERE id = " + std::to_string(cancelled.id));
    // Loaded after the update, so the order passed in already says cancelled. The second half
    // passes `seen`, which still says new, so there only the stored row can reveal the
    // cancellation.
    auto refused =
        move_round(*database_, listeners(), load(cancelled.id), {"preparing", "new", 1}, "Budi");
    ASSERT_FALSE(refused);
    // Reported on `order`, unlike the other refusals, because no choice of status would help.
    EXPECT_EQ(refused.error().field, "order");
    EXPECT_EQ(refused.error().code, "ORDER_CANCELLED");

    // Read while open, cancelled before the move: the round move is rolled back and the order
    // stays cancelled rather than being reopened.
    const models::Order seen = place({kNew});
    exec("UPDATE orders SET status = 'cancelled' WHERE id = " + std::to_string(seen.id));
    auto late = move_round(*database_, listeners(), seen, {"preparing", "new", 1}, "Budi");
    ASSERT_FALSE(late);
    EXPECT_EQ(late.error().code, "ORDER_CANCELLED");
    EXPECT_EQ(load(seen.id).status, OrderStatus::cancelled);
    // The round is checked apart from the order: a move that was kept while the order stayed
    // cancelled would leave it at preparing.
    EXPECT_EQ(round_statuses(seen.id), std::vector<OrderStatus>{kNew});
    EXPECT_TRUE(published().empty());
}

TEST_F(MoveRoundTest, TheOrderStatusCountsRoundsMovedByOthersMeanwhile) {
    // The screen saw both rounds ready; another terminal completed round 1 since.
    const models::Order seen = place({kReady, kReady});
    ASSERT_TRUE(move_round(*database_, listeners(), seen, {"completed", "ready", 1}, "Ani"));
    // `seen` still has round 1 as ready. Working from it would give {ready, completed} and a ready
    // order; the stored rounds are {completed, completed}, so the order must be completed.
    auto moved = move_round(*database_, listeners(), seen, {"completed", "ready", 2}, "Budi");
    ASSERT_TRUE(moved) << moved.error().message();
    EXPECT_EQ(moved->status, kCompleted);
    EXPECT_TRUE(moved->completed_at.has_value());
}

// Two terminals move the same round from the same status at the same moment: both read the order
// before either writes, and only the conditional update can tell them apart.
TEST_F(MoveRoundTest, OfTwoSimultaneousMovesOfARoundExactlyOneWins) {
    // Thread timing varies, so one attempt could pass merely because the moves happened to run one
    // after the other.
    constexpr int kAttempts = 10;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        const models::Order order = place({kNew});
        // Neither thread passes until both have loaded the order, which guarantees that both start
        // from status new.
        std::barrier both_read(2);
        // Preset to failures, so a slot that was not filled cannot count as a success. Each thread
        // writes only its own slot, so no lock is needed.
        Result<models::Order> results[2] = {Failure::internal("not run"),
                                            Failure::internal("not run")};
        auto terminal = [&](int index, const char* to) {
            const models::Order seen = load(order.id);
            both_read.arrive_and_wait();
            results[index] = move_round(*database_, listeners(), seen, {to, "new", 1},
                                        index == 0 ? "Ani" : "Budi");
        };
        // Different targets would hide a lost update; the same one makes both look alike.
        std::thread first(terminal, 0, "preparing");
        std::thread second(terminal, 1, "preparing");
        // Both joins must come before the results are read, and before the order and barrier that
        // the threads use by reference go out of scope.
        first.join();
        second.join();

        int succeeded = 0;
        for (const auto& result : results) {
            if (result) {
                ++succeeded;
            } else {
                EXPECT_EQ(result.error().field, "status") << result.error().message();
                EXPECT_EQ(result.error().code, "STATUS_CHANGED") << result.error().message();
            }
        }
        // One success and one event together: a second event would mean that the loser had written
        // something despite its refusal.
        EXPECT_EQ(succeeded, 1) << "attempt " << attempt;
        EXPECT_EQ(load(order.id).events->size(), 1u) << "attempt " << attempt;
    }
    // One announcement for each attempt, ten in all, so the losers sent nothing.
    EXPECT_EQ(published().size(), static_cast<std::size_t>(kAttempts));
}

} // namespace
} // namespace bilumo::app::actions
