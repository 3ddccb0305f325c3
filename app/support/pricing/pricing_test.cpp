// The cases shared with the client live in tests/vectors/pricing.json; these cover what that file
// cannot carry: exact decimal reading, and 64-bit extremes a JavaScript number cannot hold.
#include "app/support/pricing/decimal.hpp"
#include "app/support/pricing/pricing.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string_view>
#include <vector>

namespace bilumo::app::support::pricing {
namespace {

// These two ends of the 64-bit range serve both tables: as the last values the decimal reader can
// still return, and as inputs pricing has to refuse without computing past them.
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

// `expected` is the text times ten to the power `places`, so "12.5" at 2 places is 1250. An empty
// `expected` means the text must be refused.
struct DecimalCase {
    std::string_view text;
    int places;
    std::optional<std::int64_t> expected;
};

// Digits past `places` are accepted only when they are zeros: "12.340" at 2 places gives 1234, but
// "12.345" would lose its 5 and gives nothing. The rows at the 64-bit limits come in pairs, the
// last value that fits and the first that does not.
TEST(ScaledWhole, ReadsDecimalTextExactly) {
    const std::vector<DecimalCase> cases = {
        {"5000", 0, 5000},
        {"5000.00", 0, 5000},
        {"5000.5", 0, std::nullopt},
        {"12.5", 2, 1250},
        {"12.50", 2, 1250},
        {"12.5000", 2, 1250},
        {"12.345", 2, std::nullopt},
        {"12.340", 2, 1234},
        {"0.01", 2, 1},
        {"0.001", 2, std::nullopt},
        {".5", 2, 50},
        {"5.", 0, 5},
        {"00012", 0, 12},
        {"+5", 0, 5},
        {"-3", 0, -3},
        {"-0", 0, 0},
        {"0.0000", 0, 0},
        {"5000.000000000000000000000000000000", 0, 5000},
        // No exponents: the stored discount text has none, and no valid discount needs one.
        {"1e3", 0, std::nullopt},
        {"1.25e1", 2, std::nullopt},
        {"9223372036854775807", 0, kMax},
        {"9223372036854775808", 0, std::nullopt},
        {"-9223372036854775808", 0, kMin},
        {"92233720368547758.07", 2, kMax},
        {"92233720368547758.08", 2, std::nullopt},
        {"", 0, std::nullopt},
        {".", 0, std::nullopt},
        {"-", 0, std::nullopt},
        {"--1", 0, std::nullopt},
        {" 5", 0, std::nullopt},
        {"5 ", 0, std::nullopt},
        {"1,5", 0, std::nullopt},
        {"1.2.3", 0, std::nullopt},
        {"e5", 0, std::nullopt},
        {"0x10", 0, std::nullopt},
        {"NaN", 0, std::nullopt},
        {"\xd9\xa1", 0, std::nullopt}, // an Arabic-Indic digit one
    };
    // EXPECT rather than ASSERT lets the remaining rows run after a mismatch. The quotes in the
    // message make a leading or trailing blank visible.
    for (const auto& c : cases) {
        EXPECT_EQ(scaled_whole(c.text, c.places), c.expected)
            << '"' << c.text << "\" at " << c.places << " places";
    }
    // whole_number is held to what the table asks at zero places: a zero fraction is dropped, a
    // real one is refused.
    EXPECT_EQ(whole_number("5000.00"), 5000);
    EXPECT_EQ(whole_number("12.5"), std::nullopt);
}

// A row has either `expected` or `error`, and the loop checks the one that applies. `expected` is
// optional because 0 is a valid result.
struct BpsCase {
    std::int64_t amount;
    std::int64_t bps;
    std::optional<std::int64_t> expected;
    std::string_view error;
};

// Half up shows in the neighbours 4 and 5 at 1000 bps: 4000 + 5000 is 9000, which divides to 0,
// while 5000 + 5000 is 10000, which divides to 1.
TEST(ApplyBps, RoundsHalfUpAndRefusesWhatCannotBeRounded) {
    const std::vector<BpsCase> cases = {
        {12345, 1000, 1235, {}}, // 1,234.5
        {42525, 1100, 4678, {}}, // 4,677.75
        {4, 1000, 0, {}},        // 0.4
        {5, 1000, 1, {}},        // 0.5
        {0, 10000, 0, {}},
        {10'000'000'000, 10000, 10'000'000'000, {}},
        {-1, 1000, std::nullopt, "INVALID_PRICE"},
        {1000, -1, std::nullopt, "INVALID_RATE"},
        {kMax, 2, std::nullopt, "AMOUNT_TOO_LARGE"},
        {kMax, 1, std::nullopt, "AMOUNT_TOO_LARGE"}, // the product fits, adding the half does not
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.amount << " at " << c.bps << " bps");
        const auto result = apply_bps(c.amount, c.bps);
        // The ASSERT in each branch comes before the result is read, because a refusal holds no
        // amount and a success holds no error.
        if (c.expected) {
            ASSERT_TRUE(result) << result.error().message();
            EXPECT_EQ(*result, *c.expected);
        } else {
            ASSERT_FALSE(result);
            EXPECT_EQ(result.error().code, c.error);
            EXPECT_EQ(result.error().field, kErrorField);
        }
    }
}

// There is no expected price here, since each row must be refused.
struct LineCase {
    std::int64_t base;
    std::vector<std::int64_t> deltas;
    std::int64_t quantity;
    std::string_view error;
};

// In the first six rows a single argument is out of range, so the code shows which check caught
// it. In the last row the unit price alone would be 40,000,000,000, four times the ceiling, before
// the quantity is applied.
TEST(PriceLine, Refuses64BitExtremesWithoutOverflow) {
    const std::vector<LineCase> cases = {
        {kMax, {}, 1, "INVALID_PRICE"},
        {kMin, {}, 1, "INVALID_PRICE"},
        {1, {kMax}, 1, "INVALID_PRICE"},
        {1, {kMin}, 1, "INVALID_PRICE"},
        {1, {}, kMax, "INVALID_QUANTITY"},
        {1, {}, kMin, "INVALID_QUANTITY"},
        // Each delta is in range but together they pass the ceiling long before 64 bits.
        {10'000'000'000, {10'000'000'000, 10'000'000'000, 10'000'000'000}, 999, "AMOUNT_TOO_LARGE"},
    };
    for (const auto& c : cases) {
        const auto result = price_line(c.base, c.deltas, c.quantity);
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().code, c.error);
    }
}

// 12.50 percent is 1250 bps, and that share of 10000 is exactly 1250. The -1 case has no discount
// at all, so it shows that the subtotal is checked even when there is nothing to take off.
TEST(DiscountOf, AbsentIsZeroAndABadSubtotalIsRefused) {
    EXPECT_EQ(discount_of(45000, std::nullopt).value(), 0);
    EXPECT_EQ(discount_of(10000, Discount{"percent", "12.50"}).value(), 1250);
    // The type is compared exactly, as the client sends it.
    EXPECT_EQ(discount_of(10000, Discount{"Percent", "10"}).error().code, "INVALID_DISCOUNT");
    EXPECT_EQ(discount_of(10000, Discount{"amount", ""}).error().code, "INVALID_DISCOUNT");
    EXPECT_EQ(discount_of(-1, std::nullopt).error().code, "INVALID_PRICE");
}

} // namespace
} // namespace bilumo::app::support::pricing
