/*
 * Checks each lifecycle rule on records built in memory, setting just the fields the rule depends
 * on. The move and cancel rules are tried against every status in kAllOrderStatuses, so a status
 * added there is tested without a new row, while the derived statuses and payment checks use
 * tables of inputs and expected results. The helpers rounds and payment build the records for
 * those tables. Loops share their assertions between rows, so failure messages print the statuses,
 * the name or the inputs of the row at fault.
 */
#include "app/support/lifecycle/lifecycle.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string_view>
#include <vector>

namespace bilumo::app::support::lifecycle {
namespace {

using models::Order;
using models::OrderRound;
using models::OrderStatus;
using models::Outlet;
using models::Payment;
using models::PaymentRecordStatus;
using models::PaymentStatus;

// A fixed time lets the completion stamp be compared exactly. It differs from a default TimePoint,
// so a stamp left at its default value would fail the test.
const time::TimePoint kNow = time::TimePoint{} + std::chrono::hours(24 * 365 * 56);

TEST(CanMoveTo, AllowsOneRankEitherWayAndNothingOutOfCompletedOrCancelled) {
    // Every pair of statuses, with the ones allowed listed: the table of allowed moves.
    const std::vector<std::pair<OrderStatus, OrderStatus>> allowed = {
        {OrderStatus::new_, OrderStatus::preparing},  {OrderStatus::preparing, OrderStatus::ready},
        {OrderStatus::preparing, OrderStatus::new_},  {OrderStatus::ready, OrderStatus::completed},
        {OrderStatus::ready, OrderStatus::preparing},
    };
    // Going through every pair also tests what the list leaves out, such as staying at the same
    // status, skipping a rank (new to ready) or leaving completed.
    for (auto from : models::kAllOrderStatuses) {
        for (auto to : models::kAllOrderStatuses) {
            const bool expected =
                std::find(allowed.begin(), allowed.end(), std::pair{from, to}) != allowed.end();
            EXPECT_EQ(can_move_to(from, to), expected)
                << models::to_string(from) << " -> " << models::to_string(to);
        }
    }
}

// One outlet is used for both halves, so the flag is the only thing that can change the result.
TEST(InitialStatus, FollowsTheKitchenSetting) {
    Outlet outlet;
    outlet.kitchen_enabled = true;
    EXPECT_EQ(initial_status(outlet), OrderStatus::new_);
    outlet.kitchen_enabled = false;
    EXPECT_EQ(initial_status(outlet), OrderStatus::ready);
}

// Rounds are numbered from 1 in the order given, as a real order would have them, though the
// derived status depends on their statuses alone.
std::vector<OrderRound> rounds(std::initializer_list<OrderStatus> statuses) {
    std::vector<OrderRound> out;
    std::int32_t number = 1;
    for (auto status : statuses) {
        OrderRound round;
        round.number = number++;
        round.status = status;
        out.push_back(round);
    }
    return out;
}

TEST(OrderStatusFromRounds, TheLeastAdvancedRoundDecides) {
    struct Case {
        std::vector<OrderRound> rounds;
        OrderStatus expected;
    };
    // The least advanced round comes last in the first two rows, so code that took the first
    // round's status would fail them. The empty row relies on the fallback to rank 0.
    const std::vector<Case> cases = {
        {rounds({OrderStatus::completed, OrderStatus::ready, OrderStatus::new_}),
         OrderStatus::new_},
        {rounds({OrderStatus::ready, OrderStatus::preparing}), OrderStatus::preparing},
        {rounds({OrderStatus::completed, OrderStatus::completed}), OrderStatus::completed},
        // A status outside the flow never decides.
        {rounds({OrderStatus::cancelled, OrderStatus::ready}), OrderStatus::ready},
        {{}, OrderStatus::new_},
    };
    for (const auto& c : cases) {
        const auto derived = order_status_from_rounds(c.rounds, kNow);
        EXPECT_EQ(derived.status, c.expected) << models::to_string(c.expected);
        // completed_at is stamped exactly when the order completes, and cleared otherwise.
        EXPECT_EQ(derived.completed_at.has_value(), c.expected == OrderStatus::completed);
        // The check above records a failure without ending the test, so this guard keeps an empty
        // optional from being read.
        if (derived.completed_at) {
            EXPECT_EQ(*derived.completed_at, kNow);
        }
    }
}

TEST(CanAddItems, OnlyWhileNotCancelledAndUnpaid) {
    // The same order is changed step by step. The first check relies on the defaults: a fresh
    // order must count as unpaid and not cancelled.
    Order order;
    EXPECT_TRUE(can_add_items(order));
    order.status = OrderStatus::completed; // a new round reopens a completed order
    EXPECT_TRUE(can_add_items(order));
    order.payment_status = PaymentStatus::paid;
    EXPECT_FALSE(can_add_items(order));
    // Payment goes back to unpaid first, so the refusal below can come only from the cancelled
    // status.
    order.payment_status = PaymentStatus::unpaid;
    order.status = OrderStatus::cancelled;
    EXPECT_FALSE(can_add_items(order));
}

TEST(CanBeCancelledAt, ACompletedOrderOnlyWithoutAKitchen) {
    Outlet kitchen;
    kitchen.kitchen_enabled = true;
    Outlet counter;
    counter.kitchen_enabled = false;
    for (auto status : models::kAllOrderStatuses) {
        Order order;
        order.status = status;
        order.payment_status = PaymentStatus::paid; // being paid never blocks cancelling
        // This is the answer expected with a kitchen. Without one, completed may be cancelled too,
        // so the two checks below differ for that status alone.
        const bool open = status != OrderStatus::cancelled && status != OrderStatus::completed;
        EXPECT_EQ(can_be_cancelled_at(order, kitchen), open) << models::to_string(status);
        EXPECT_EQ(can_be_cancelled_at(order, counter), status != OrderStatus::cancelled)
            << models::to_string(status);
    }
}

// Sets the two fields that the sums and the payment status are worked out from; the rest keep
// their defaults.
Payment payment(std::int64_t amount, PaymentRecordStatus status) {
    Payment p;
    p.amount = amount;
    p.status = status;
    return p;
}

TEST(Outstanding, CountsOnlySucceededPaymentsAndNeverGoesNegative) {
    // One record for each kind of outcome, with different amounts. Only the 10000 that succeeded
    // counts, so 50000 leaves 40000 owed; counting any of the others would give a lower figure.
    const std::vector<Payment> mixed = {
        payment(10000, PaymentRecordStatus::succeeded), payment(5000, PaymentRecordStatus::failed),
        payment(7000, PaymentRecordStatus::refunded), payment(3000, PaymentRecordStatus::pending),
        payment(2000, PaymentRecordStatus::voided)};
    EXPECT_EQ(outstanding(50000, mixed), 40000);
    EXPECT_EQ(outstanding(50000, {}), 50000);
    // Here 50000 less 60000 is -10000, which is raised to 0: an overpayment is not reported as a
    // negative debt.
    EXPECT_EQ(outstanding(50000, std::vector{payment(60000, PaymentRecordStatus::succeeded)}), 0);

    // Payments that were never loaded are an unset optional, not an empty list, and take a
    // separate path in the overload for orders. The full total is owed until a list is set.
    Order order;
    order.total = 50000;
    EXPECT_EQ(outstanding(order), 50000); // payments not loaded
    order.payments = std::vector{payment(50000, PaymentRecordStatus::succeeded)};
    EXPECT_EQ(outstanding(order), 0);
}

TEST(PaymentStatusFrom, PaidThenUnpaidThenRefunded) {
    using S = PaymentRecordStatus;
    struct Case {
        std::string_view name;
        std::int64_t total;
        std::vector<Payment> payments;
        PaymentStatus expected;
    };
    // In the four rows with a total of 0 the received sum is 0 as well, so only the kind of record
    // present tells paid, unpaid and refunded apart.
    const std::vector<Case> cases = {
        {"no payments", 50000, {}, PaymentStatus::unpaid},
        {"covered", 50000, {payment(50000, S::succeeded)}, PaymentStatus::paid},
        {"overpaid", 50000, {payment(60000, S::succeeded)}, PaymentStatus::paid},
        {"short", 50000, {payment(40000, S::succeeded)}, PaymentStatus::unpaid},
        {"zero total with a zero payment", 0, {payment(0, S::succeeded)}, PaymentStatus::paid},
        {"zero total without payments", 0, {}, PaymentStatus::unpaid},
        {"zero total, only a failed payment", 0, {payment(0, S::failed)}, PaymentStatus::unpaid},
        {"only refunded", 50000, {payment(50000, S::refunded)}, PaymentStatus::refunded},
        {"zero total refunded", 0, {payment(0, S::refunded)}, PaymentStatus::refunded},
        // Money still held keeps the order unpaid rather than refunded.
        {"refunded beside a short success",
         50000,
         {payment(50000, S::refunded), payment(10000, S::succeeded)},
         PaymentStatus::unpaid},
        {"only failed", 50000, {payment(50000, S::failed)}, PaymentStatus::unpaid},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(payment_status_from(c.total, c.payments), c.expected) << c.name;
    }
}

TEST(PaymentProblem, ChecksMethodThenAmountThenTheMethodsOwnRule) {
    struct Case {
        std::string_view method;
        std::optional<std::string_view> detail;
        std::int64_t amount;
        std::optional<std::int64_t> received;
        bool marketplace;
        std::string_view expected;
    };
    // The debt is the same for every row, so an amount other than 50000 is what brings about a
    // mismatch.
    constexpr std::int64_t kOwed = 50000;
    // Some rows break two rules at once to pin down the order of the checks. An unknown method
    // with amount 1 reports the method, and a card with detail "visa" and amount 1 reports the
    // amount. Cash of 45000 with 40000 received is short on both counts and also reports the
    // amount.
    const std::vector<Case> cases = {
        {"cash", std::nullopt, kOwed, std::nullopt, false, ""}, // exact cash
        {"cash", std::nullopt, kOwed, 100000, false, ""},
        {"cash", std::nullopt, kOwed, kOwed, false, ""},
        {"cash", std::nullopt, kOwed, 40000, false, "INSUFFICIENT_CASH"},
        {"cash", std::nullopt, 45000, 40000, false, "AMOUNT_MISMATCH"},
        {"cash", std::nullopt, 60000, std::nullopt, false, "AMOUNT_MISMATCH"},
        {"bogus", std::nullopt, 1, std::nullopt, false, "INVALID_METHOD"},
        {"Cash", std::nullopt, kOwed, std::nullopt, false, "INVALID_METHOD"},
        {"", std::nullopt, kOwed, std::nullopt, false, "INVALID_METHOD"},
        {"card", "debit", kOwed, std::nullopt, false, ""},
        {"card", "credit", kOwed, std::nullopt, false, ""},
        {"card", "Debit", kOwed, std::nullopt, false, "CARD_TYPE_REQUIRED"},
        {"card", " debit", kOwed, std::nullopt, false, "CARD_TYPE_REQUIRED"},
        {"card", std::nullopt, kOwed, std::nullopt, false, "CARD_TYPE_REQUIRED"},
        {"card", "visa", 1, std::nullopt, false, "AMOUNT_MISMATCH"},
        {"ewallet", "gopay", kOwed, std::nullopt, false, ""},
        {"ewallet", "ovo", kOwed, std::nullopt, false, ""},
        {"ewallet", "dana", kOwed, std::nullopt, false, ""},
        {"ewallet", "shopeepay", kOwed, std::nullopt, false, ""},
        {"ewallet", "linkaja", kOwed, std::nullopt, false, "EWALLET_PROVIDER_REQUIRED"},
        {"ewallet", std::nullopt, kOwed, std::nullopt, false, "EWALLET_PROVIDER_REQUIRED"},
        {"marketplace", "anything", kOwed, std::nullopt, true, ""},
        {"marketplace", std::nullopt, kOwed, std::nullopt, false, "MARKETPLACE_ONLY"},
        {"qris", "ignored", kOwed, std::nullopt, false, ""},
        {"bank_transfer", std::nullopt, kOwed, std::nullopt, false, ""},
        // A received amount means nothing outside cash.
        {"qris", std::nullopt, kOwed, 1, false, ""},
    };
    for (const auto& c : cases) {
        // Codes are compared with literal text, not with the constants from the errors namespace,
        // so changing the text of a code fails here too.
        EXPECT_EQ(payment_problem(c.method, c.detail, c.amount, c.received, kOwed, c.marketplace),
                  c.expected)
            << c.method << " " << c.detail.value_or("(none)") << " " << c.amount;
    }
}

} // namespace
} // namespace bilumo::app::support::lifecycle
