#include "app/support/pricing/pricing.hpp"

#include "app/support/errors/codes.hpp"
#include "app/support/pricing/decimal.hpp"

#include <algorithm>
#include <string>

namespace bilumo::app::support::pricing {
namespace {

namespace codes = errors;

Failure refused(std::string_view code) {
    return Failure::refused(std::string(kErrorField), std::string(code));
}

bool is_amount(std::int64_t value) {
    return value >= 0 && value <= kAmountCeiling;
}

bool is_rate(std::int64_t bps) {
    return bps >= 0 && bps <= kMaxRateBps;
}

// A sum of in-range amounts, or none once it passes the ceiling; stopping there also keeps it
// clear of overflow.
std::optional<std::int64_t> add_amounts(std::int64_t a, std::int64_t b) {
    std::int64_t sum = 0;
    if (__builtin_add_overflow(a, b, &sum) || sum > kAmountCeiling) return std::nullopt;
    return sum;
}

} // namespace

Result<std::int64_t> apply_bps(std::int64_t amount, std::int64_t bps) {
    if (amount < 0) return refused(codes::kInvalidPrice);
    if (bps < 0) return refused(codes::kInvalidRate);
    std::int64_t product = 0;
    if (__builtin_mul_overflow(amount, bps, &product) ||
        __builtin_add_overflow(product, std::int64_t{5'000}, &product))
        return refused(codes::kAmountTooLarge);
    return product / 10'000;
}

Result<PricedLine> price_line(std::int64_t base_price,
                              std::span<const std::int64_t> modifier_deltas,
                              std::int64_t quantity) {
    if (!is_amount(base_price)) return refused(codes::kInvalidPrice);
    if (quantity < kMinQuantity || quantity > kMaxQuantity) return refused(codes::kInvalidQuantity);

    // A bad delta is reported even after the unit price has passed the ceiling, so the price check
    // keeps its precedence over the size check.
    std::optional<std::int64_t> unit_price = base_price;
    for (std::int64_t delta : modifier_deltas) {
        if (!is_amount(delta)) return refused(codes::kInvalidPrice);
        if (unit_price) unit_price = add_amounts(*unit_price, delta);
    }
    std::int64_t line_total = 0;
    if (!unit_price || __builtin_mul_overflow(*unit_price, quantity, &line_total) ||
        line_total > kAmountCeiling)
        return refused(codes::kAmountTooLarge);
    return PricedLine{*unit_price, line_total};
}

Result<std::int64_t> discount_of(std::int64_t subtotal, const std::optional<Discount>& discount) {
    if (!is_amount(subtotal)) return refused(codes::kInvalidPrice);
    if (!discount) return 0;
    if (discount->type == kDiscountAmount) {
        auto value = whole_number(discount->value);
        if (!value || !is_amount(*value)) return refused(codes::kInvalidDiscount);
        return std::min(*value, subtotal);
    }
    if (discount->type == kDiscountPercent) {
        // A percentage times 100 is the rate in basis points, so two decimals are the most it
        // can carry.
        auto bps = scaled_whole(discount->value, 2);
        if (!bps || !is_rate(*bps)) return refused(codes::kInvalidDiscount);
        return apply_bps(subtotal, *bps);
    }
    return refused(codes::kInvalidDiscount);
}

Result<Totals> compute(std::span<const Line> lines, const std::optional<Discount>& discount,
                       const Charges& charges) {
    Totals totals;
    totals.lines.reserve(lines.size());
    for (const Line& line : lines) {
        auto priced = price_line(line.base_price, line.modifier_deltas, line.quantity);
        if (!priced) return priced.error();
        auto subtotal = add_amounts(totals.subtotal, priced->line_total);
        // The subtotal's bound is checked after every line is priced: a bad later line wins.
        totals.subtotal = subtotal.value_or(kAmountCeiling + 1);
        totals.lines.push_back(*priced);
    }
    if (totals.subtotal > kAmountCeiling) return refused(codes::kAmountTooLarge);

    auto discount_amount = discount_of(totals.subtotal, discount);
    if (!discount_amount) return discount_amount.error();
    totals.discount_amount = *discount_amount;

    if (!is_rate(charges.service_charge_rate_bps) || !is_rate(charges.tax_rate_bps))
        return refused(codes::kInvalidRate);
    totals.service_charge_rate_bps = charges.service_charge_rate_bps;
    totals.tax_rate_bps = charges.tax_rate_bps;

    const std::int64_t net = totals.subtotal - totals.discount_amount;
    auto service_charge = apply_bps(net, charges.service_charge_rate_bps);
    if (!service_charge) return service_charge.error();
    totals.service_charge_amount = *service_charge;

    // Tax is levied on what the guest pays before tax, service charge included.
    auto tax = apply_bps(net + totals.service_charge_amount, charges.tax_rate_bps);
    if (!tax) return tax.error();
    totals.tax_amount = *tax;

    auto total = add_amounts(net, totals.service_charge_amount);
    if (total) total = add_amounts(*total, totals.tax_amount);
    if (!total) return refused(codes::kAmountTooLarge);
    totals.total = *total;
    return totals;
}

} // namespace bilumo::app::support::pricing
