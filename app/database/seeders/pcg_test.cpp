/*
 * Pins the generator to exact values, so a change in its arithmetic shows up before it alters the
 * demo data. Fixed seeds make every run repeat the same draws. The raw stream is checked first,
 * then the fractions and bounded integers derived from it, and last the range and rough evenness
 * of many draws.
 */
#include "app/database/seeders/pcg.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

namespace bilumo::app::database::seeders {
namespace {

// Reference values computed independently with arbitrary-precision arithmetic from the
// generator's definition (128-bit LCG step, then DXSM of the new state).
TEST(PcgTest, ProducesTheReferenceStreams) {
    struct Case {
        std::uint64_t high;
        std::uint64_t low;
        std::array<std::uint64_t, 4> first;
    };
    const Case cases[] = {
        {1, 2, {0xc4f5a58656eef510, 0x9dcec3ad077dec6c, 0xc8d04605312f8088, 0xcbedc0dcb63ac19a}},
        {2026,
         12,
         {0x264bca816f3a1541, 0xa09ddac5aa9f7cf3, 0x847a62d0f5ae5dce, 0x2cc73d32c92bffc2}},
    };
    for (const Case& c : cases) {
        Pcg random(c.high, c.low);
        for (std::uint64_t expected : c.first) EXPECT_EQ(random.next(), expected) << c.high;
    }
}

// The first draw for this seed is 0x264bca816f3a1541; its low 53 bits, 0xbca816f3a1541, divided by
// 2^53 give 0.36847.
TEST(PcgTest, UnitUsesTheLow53Bits) {
    Pcg random(2026, 12);
    EXPECT_DOUBLE_EQ(random.unit(), 0.3684699222946294);
    EXPECT_DOUBLE_EQ(random.unit(), 0.9329555828552699);
}

TEST(PcgTest, BelowMatchesTheReferenceForOddAndPowerOfTwoBounds) {
    struct Case {
        int bound;
        std::array<int, 8> expected;
    };
    // One generator through all rows, as the reference drew them.
    const Case cases[] = {
        {60, {8, 37, 31, 10, 17, 4, 34, 12}},
        {100, {50, 95, 53, 49, 14, 79, 4, 31}},
        {4, {3, 3, 1, 3, 3, 0, 0, 3}},
        {12, {3, 1, 7, 3, 9, 1, 2, 9}},
    };
    // The rows share one stream, so reordering them or changing a bound breaks later rows. The
    // first draw is about 0.1496 of 2^64, and times 60 that is 8.97, hence 8.
    Pcg random(2026, 12);
    for (const Case& c : cases) {
        for (int expected : c.expected) EXPECT_EQ(random.below(c.bound), expected) << c.bound;
    }
}

TEST(PcgTest, BelowStaysInRangeAndReachesEveryValue) {
    Pcg random(7, 9);
    std::array<int, 7> seen{};
    for (int draw = 0; draw < 7'000; ++draw) {
        const int value = random.below(7);
        ASSERT_GE(value, 0);
        ASSERT_LT(value, 7);
        ++seen[static_cast<std::size_t>(value)];
    }
    // An even spread gives 1000 per value, so 800 leaves room for chance.
    for (int count : seen) EXPECT_GT(count, 800);
    EXPECT_EQ(random.below(1), 0);
}

} // namespace
} // namespace bilumo::app::database::seeders
