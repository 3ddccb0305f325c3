/*
 * Decides how orders move, when they may change and which payments fit, from the records passed in
 * and with no state kept between calls. The status rules compare positions given by rank, so the
 * order of kStatusFlow drives both single moves and the status derived from rounds. On the money
 * side, outstanding and payment_status_from both build on amount_received. payment_problem works
 * out no debt itself: its caller passes in the outstanding amount.
 */
#include "app/support/lifecycle/lifecycle.hpp"

#include "app/support/errors/codes.hpp"

#include <algorithm>
#include <limits>

namespace bilumo::app::support::lifecycle {
namespace {

using models::OrderStatus;
using models::PaymentMethod;
using models::PaymentRecordStatus;
using models::PaymentStatus;

// A missing detail counts as not in the list, so an absent card type is refused in the same way as
// a wrong one.
bool is_one_of(std::optional<std::string_view> detail,
               std::initializer_list<std::string_view> allowed) {
    return detail && std::find(allowed.begin(), allowed.end(), *detail) != allowed.end();
}

} // namespace

std::optional<int> rank(OrderStatus status) {
    for (std::size_t i = 0; i < kStatusFlow.size(); ++i) {
        if (kStatusFlow[i] == status) return static_cast<int>(i);
    }
    return std::nullopt;
}

bool can_move_to(OrderStatus from, OrderStatus to) {
    const auto from_rank = rank(from);
    const auto to_rank = rank(to);
    // Completed has a rank, 3, so it needs its own test: without it, going back to ready (2) would
    // pass as one step. Cancelled has no rank and fails here on either side.
    if (!from_rank || !to_rank || from == OrderStatus::completed) return false;
    return *to_rank == *from_rank + 1 || *to_rank == *from_rank - 1;
}

OrderStatus initial_status(const models::Outlet& outlet) {
    return outlet.kitchen_enabled ? OrderStatus::new_ : OrderStatus::ready;
}

DerivedStatus order_status_from_rounds(std::span<const models::OrderRound> rounds,
                                       time::TimePoint now) {
    std::optional<int> lowest;
    for (const auto& round : rounds) {
        const auto r = rank(round.status);
        // With rounds at completed (3) and then ready (2), lowest goes from 3 to 2 and the order
        // is ready. A round without a rank leaves lowest as it was.
        if (r && (!lowest || *r < *lowest)) lowest = r;
    }
    DerivedStatus derived;
    // The index stays in range because lowest came from a position in kStatusFlow. The fallback to
    // 0 also applies when there are rounds but every one is cancelled.
    derived.status = kStatusFlow[static_cast<std::size_t>(lowest.value_or(0))];
    if (derived.status == OrderStatus::completed) derived.completed_at = now;
    return derived;
}

bool can_add_items(const models::Order& order) {
    return order.status != OrderStatus::cancelled && order.payment_status == PaymentStatus::unpaid;
}

bool can_be_cancelled_at(const models::Order& order, const models::Outlet& outlet) {
    switch (order.status) {
    case OrderStatus::cancelled:
        return false;
    case OrderStatus::completed:
        return !outlet.kitchen_enabled;
    default:
        return true;
    }
}

std::int64_t amount_received(std::span<const models::Payment> payments) {
    std::int64_t sum = 0;
    for (const auto& payment : payments) {
        if (payment.status != PaymentRecordStatus::succeeded) continue;
        // Stored amounts are bounded far below this; saturating keeps a corrupt row from wrapping.
        if (__builtin_add_overflow(sum, payment.amount, &sum))
            sum = payment.amount > 0 ? std::numeric_limits<std::int64_t>::max()
                                     : std::numeric_limits<std::int64_t>::min();
    }
    return sum;
}

std::int64_t outstanding(std::int64_t total, std::span<const models::Payment> payments) {
    std::int64_t owed = 0;
    if (__builtin_sub_overflow(total, amount_received(payments), &owed)) return 0;
    return std::max<std::int64_t>(owed, 0);
}

std::int64_t outstanding(const models::Order& order) {
    if (!order.payments) return std::max<std::int64_t>(order.total, 0);
    return outstanding(order.total, *order.payments);
}

PaymentStatus payment_status_from(std::int64_t total, std::span<const models::Payment> payments) {
    const std::int64_t received = amount_received(payments);
    const auto has = [&](PaymentRecordStatus status) {
        return std::any_of(payments.begin(), payments.end(),
                           [&](const models::Payment& p) { return p.status == status; });
    };
    // Without received > 0, an order with total 0 and no payments would be paid, since 0 >= 0
    // holds. The second half lets a succeeded payment of 0 settle such an order.
    if ((received > 0 && received >= total) || (total == 0 && has(PaymentRecordStatus::succeeded)))
        return PaymentStatus::paid;
    // Reached only when the order is not paid. A nonzero sum or the lack of any refunded record
    // means unpaid, which leaves refunded for a sum of 0 with at least one refund.
    if (received != 0 || !has(PaymentRecordStatus::refunded)) return PaymentStatus::unpaid;
    return PaymentStatus::refunded;
}

std::string_view payment_problem(std::string_view method_text,
                                 std::optional<std::string_view> method_detail, std::int64_t amount,
                                 std::optional<std::int64_t> amount_received,
                                 std::int64_t outstanding, bool source_is_marketplace) {
    // Parsing first means the switch below works on a known method. As the amount is tested next,
    // a card payment with both a wrong amount and a wrong detail reports the amount.
    const auto method = models::parse_payment_method(method_text);
    if (!method) return errors::kInvalidMethod;
    // There are no partial payments: one payment settles the whole remainder.
    if (amount != outstanding) return errors::kAmountMismatch;
    switch (*method) {
    case PaymentMethod::card:
        if (!is_one_of(method_detail, {"debit", "credit"})) return errors::kCardTypeRequired;
        break;
    case PaymentMethod::cash:
        // No amount received means the cash was exact.
        if (amount_received && *amount_received < amount) return errors::kInsufficientCash;
        break;
    case PaymentMethod::ewallet:
        if (!is_one_of(method_detail, {"gopay", "ovo", "dana", "shopeepay"}))
            return errors::kEwalletProviderRequired;
        break;
    case PaymentMethod::marketplace:
        if (!source_is_marketplace) return errors::kMarketplaceOnly;
        break;
    // These methods have no rule of their own, so a detail or a received amount passed with them
    // is ignored.
    case PaymentMethod::qris:
    case PaymentMethod::bank_transfer:
        break;
    }
    return {};
}

} // namespace bilumo::app::support::lifecycle
