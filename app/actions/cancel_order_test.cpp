/*
 * Places orders with given round statuses, cancels them as "Budi" and checks the result in the
 * stored order, its payments, its event and the published messages. Several tests change the
 * database after an order was loaded, to separate what cancel_order takes from the caller's copy
 * from what it reads itself. The status must still match the copy, while payments count as they
 * are stored at that moment. Refused cancellations are also checked for leaving no trace, in the
 * rows as well as in the messages.
 */
#include "app/actions/cancel_order.hpp"

#include "app/actions/order_change_fixture.hpp"
#include "app/models/outlet_store.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace bilumo::app::actions {
namespace {

using models::OrderStatus;
using models::PaymentRecordStatus;
using models::PaymentStatus;
using order_change_fixture::data_of;

class CancelOrderTest : public order_change_fixture::OrderChangeTest {
  protected:
    Result<models::Order> cancel(const models::Order& order, const std::string& expected,
                                 const std::string& reason = "customer left") {
        return cancel_order(*database_, listeners(), order, outlet_, {reason, expected}, "Budi");
    }
    std::vector<PaymentRecordStatus> payment_statuses(std::int64_t order_id) {
        std::vector<PaymentRecordStatus> statuses;
        const models::Order order = load(order_id); // the loop must not outlive the order
        for (const auto& payment : *order.payments) statuses.push_back(payment.status);
        return statuses;
    }
};

TEST_F(CancelOrderTest, APaidOrderIsRefundedAndTheCancellationRecordedAndAnnounced) {
    // The order as a whole counts as preparing although its second round is ready, which is why
    // "preparing" is the expected status below.
    const models::Order placed = place({OrderStatus::preparing, OrderStatus::ready});
    pay(placed.id, 45000);
    // A failed payment took no money, so it must still read failed after the cancellation and not
    // refunded.
    pay(placed.id, 45000, PaymentRecordStatus::failed);
    exec("UPDATE orders SET payment_status = 'paid' WHERE id = " + std::to_string(placed.id));
    // Moves the time away from the moment of placing; otherwise a cancelled_at copied from the
    // placing time would pass as well.
    database_.clock().advance(std::chrono::seconds(90));

    auto cancelled = cancel(load(placed.id), "preparing");
    ASSERT_TRUE(cancelled) << cancelled.error().message();
    const models::Order after = load(placed.id);
    EXPECT_EQ(after.status, OrderStatus::cancelled);
    EXPECT_EQ(after.payment_status, PaymentStatus::refunded);
    EXPECT_EQ(after.cancel_reason, "customer left");
    EXPECT_EQ(after.cancelled_at, database_.clock().now());
    EXPECT_EQ(payment_statuses(placed.id),
              (std::vector{PaymentRecordStatus::refunded, PaymentRecordStatus::failed}));
    // The kitchen's rounds are left as they were.
    EXPECT_EQ((*after.rounds)[0].status, OrderStatus::preparing);
    EXPECT_EQ((*after.rounds)[1].status, OrderStatus::ready);

    ASSERT_EQ(after.events->size(), 1u);
    const models::OrderEvent& event = after.events->front();
    EXPECT_EQ(event.type, models::OrderEventType::cancelled);
    EXPECT_EQ(event.from_status, OrderStatus::preparing);
    EXPECT_EQ(event.to_status, OrderStatus::cancelled);
    EXPECT_EQ(event.reason, "customer left");
    EXPECT_EQ(event.actor_name, "Budi");
    // The cancellation concerns the whole order, so its event names no round.
    EXPECT_FALSE(event.round);

    const auto sent = published();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].at("name").as_string(), "OrderCancelled");
    EXPECT_EQ(sent[0].at("socket_id").as_string(), order_change_fixture::kOwnSocket);
    // Compares the whole object, so an extra field would fail the test too; the outlet id given to
    // the announcement is not part of this data.
    EXPECT_EQ(data_of(sent[0]), (boost::json::object{{"order_id", placed.id},
                                                     {"number", placed.number},
                                                     {"reason", "customer left"}}));
}

TEST_F(CancelOrderTest, AnUnpaidOrderStaysUnpaid) {
    const models::Order placed = place({OrderStatus::new_});
    // With no payments there is nothing to refund, so the payment status must not turn into
    // refunded.
    ASSERT_TRUE(cancel(placed, "new"));
    EXPECT_EQ(load(placed.id).payment_status, PaymentStatus::unpaid);
    EXPECT_EQ(load(placed.id).status, OrderStatus::cancelled);
}

TEST_F(CancelOrderTest, RefusalsInTheirOrder) {
    const models::Order completed = place({OrderStatus::completed});
    const models::Order open = place({OrderStatus::ready});
    models::Order already = place({OrderStatus::new_});
    exec("UPDATE orders SET status = 'cancelled' WHERE id = " + std::to_string(already.id));
    // Loaded again so the copy handed to cancel_order says cancelled; the earlier copy still says
    // new.
    already = load(already.id);
    struct Case {
        const char* name;
        const models::Order& order;
        std::string expected;
        const char* code;
    };
    // The first case expects the very status the order has, so only the separate check for
    // cancelled orders can refuse it. The third breaks two rules at once, a stale status and a
    // completed order, and its code shows that the stale status is reported first.
    const Case cases[] = {
        {"already cancelled", already, "cancelled", "STATUS_CHANGED"},
        {"another status than the screen saw", open, "new", "STATUS_CHANGED"},
        {"stale status of a completed order", completed, "ready", "STATUS_CHANGED"},
        {"completed where there is a kitchen", completed, "completed", "ORDER_COMPLETED"},
    };
    for (const auto& c : cases) {
        auto refused = cancel(c.order, c.expected);
        ASSERT_FALSE(refused) << c.name;
        EXPECT_EQ(refused.error().field, "reason") << c.name;
        EXPECT_EQ(refused.error().code, c.code) << c.name;
    }
    EXPECT_EQ(load(completed.id).status, OrderStatus::completed);
    EXPECT_EQ(load(open.id).status, OrderStatus::ready);
    EXPECT_TRUE(published().empty());
}

TEST_F(CancelOrderTest, ACompletedOrderCanBeCancelledWhereThereIsNoKitchen) {
    // The action reads the flag from the outlet passed to it, which is this object; the write
    // below keeps the stored outlet in agreement.
    outlet_.kitchen_enabled = false;
    write([&](auto& tx) { return models::update_outlet(tx, outlet_); });
    const models::Order completed = place({OrderStatus::completed});
    pay(completed.id, 45000);
    auto cancelled = cancel(completed, "completed");
    ASSERT_TRUE(cancelled) << cancelled.error().message();
    EXPECT_EQ(cancelled->status, OrderStatus::cancelled);
    EXPECT_EQ(cancelled->payment_status, PaymentStatus::refunded);
}

TEST_F(CancelOrderTest, TheStoredStatusDecidesNotTheOneRead) {
    // The kitchen moved the order on after the cashier's screen loaded it.
    const models::Order seen = place({OrderStatus::new_});
    // Gives the refusal something to spare: without a succeeded payment, the check that nothing
    // was refunded would prove nothing.
    pay(seen.id, 45000);
    const models::Order loaded = load(seen.id);
    exec("UPDATE orders SET status = 'preparing' WHERE id = " + std::to_string(seen.id));
    // The loaded copy and the expected status are both new, so the early check passes and the
    // refusal has to come from the conditional update inside the transaction.
    auto refused = cancel(loaded, "new");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().field, "reason");
    EXPECT_EQ(refused.error().code, "STATUS_CHANGED");
    EXPECT_EQ(load(seen.id).status, OrderStatus::preparing);
    EXPECT_EQ(payment_statuses(seen.id), std::vector{PaymentRecordStatus::succeeded})
        << "a refused cancellation refunds nothing";
    EXPECT_TRUE(published().empty());
}

TEST_F(CancelOrderTest, APaymentRecordedAfterTheScreenLoadedIsRefundedToo) {
    const models::Order loaded = place({OrderStatus::ready});
    pay(loaded.id, 45000);
    // The copy passed in was taken before the payment and knows nothing of it, so the refund can
    // only come from the payments read inside the transaction.
    auto cancelled = cancel(loaded, "ready");
    ASSERT_TRUE(cancelled) << cancelled.error().message();
    EXPECT_EQ(cancelled->payment_status, PaymentStatus::refunded);
    EXPECT_EQ(payment_statuses(loaded.id), std::vector{PaymentRecordStatus::refunded});
}

} // namespace
} // namespace bilumo::app::actions
