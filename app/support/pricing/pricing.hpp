#pragma once

#include "framework/result.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The money figures of an order: whole Rupiah in signed 64-bit integers, rates in basis points,
// no floating point. The POS client mirrors these rules to send `expected_total`, which must match
// to the Rupiah, so every rounding step lives in one named function here.
namespace bilumo::app::support::pricing {

// Every amount pricing accepts or produces lies in 0 to this bound.
inline constexpr std::int64_t kAmountCeiling = 10'000'000'000;
inline constexpr std::int64_t kMaxRateBps = 10'000;
inline constexpr std::int64_t kMinQuantity = 1;
inline constexpr std::int64_t kMaxQuantity = 999;

// A pricing refusal is reported on the order's lines, whatever figure caused it.
inline constexpr std::string_view kErrorField = "items";

inline constexpr std::string_view kDiscountAmount = "amount";
inline constexpr std::string_view kDiscountPercent = "percent";

struct Line {
    std::int64_t base_price = 0;               // the item's or the chosen variant's price
    std::vector<std::int64_t> modifier_deltas; // one per chosen option, in resolution order
    std::int64_t quantity = 0;
};

struct PricedLine {
    std::int64_t unit_price = 0;
    std::int64_t line_total = 0;

    friend bool operator==(const PricedLine&, const PricedLine&) = default;
};

struct Discount {
    std::string type;  // "amount" or "percent"; anything else is refused
    std::string value; // exact decimal text as sent ("5000", "5000.00", "12.5")
};

struct Charges {
    std::int64_t service_charge_rate_bps = 0;
    std::int64_t tax_rate_bps = 0;
};

struct Totals {
    std::vector<PricedLine> lines; // same order and length as the input lines
    std::int64_t subtotal = 0;
    std::int64_t discount_amount = 0;
    std::int64_t service_charge_rate_bps = 0;
    std::int64_t service_charge_amount = 0;
    std::int64_t tax_rate_bps = 0;
    std::int64_t tax_amount = 0;
    std::int64_t total = 0;
};

// Every failure below is Failure::refused(kErrorField, code).

// (amount × bps + 5000) / 10000: the share at that rate, rounded half up to the Rupiah.
// INVALID_PRICE for a negative amount, INVALID_RATE for a negative rate (half up needs both
// non-negative), AMOUNT_TOO_LARGE should the product overflow.
[[nodiscard]] Result<std::int64_t> apply_bps(std::int64_t amount, std::int64_t bps);

// Unit price (base plus deltas) and line total (unit × quantity). INVALID_PRICE for a base or a
// delta outside 0 to the ceiling (the base is checked before the quantity), INVALID_QUANTITY for a
// quantity outside 1 to 999, AMOUNT_TOO_LARGE for a unit price or line total over the ceiling.
[[nodiscard]] Result<PricedLine> price_line(std::int64_t base_price,
                                            std::span<const std::int64_t> modifier_deltas,
                                            std::int64_t quantity);

// The discount on a subtotal; 0 without one. An amount larger than the subtotal is capped at it;
// a percent may carry two decimals and be at most 100. INVALID_DISCOUNT for an unknown type or a
// value its type does not accept; INVALID_PRICE for a subtotal outside 0 to the ceiling.
[[nodiscard]] Result<std::int64_t> discount_of(std::int64_t subtotal,
                                               const std::optional<Discount>& discount);

// The whole computation: lines, then discount, then rates, the first refusal winning. Service
// charge is on the discounted subtotal, tax on that plus the service charge. Codes: those of
// price_line and discount_of, INVALID_RATE for a rate outside 0 to 10,000 bps, AMOUNT_TOO_LARGE
// for a subtotal or total over the ceiling.
[[nodiscard]] Result<Totals> compute(std::span<const Line> lines,
                                     const std::optional<Discount>& discount,
                                     const Charges& charges);

} // namespace bilumo::app::support::pricing
