/*
 * Produces the deterministic random stream behind the demo data and shapes it into fractions and
 * bounded integers. Each 64-bit draw advances the 128-bit state first and then scrambles the new
 * state, so the seed itself is never output. Both derived draws consume that same stream, so the
 * order of calls decides every later value.
 */
#include "app/database/seeders/pcg.hpp"

namespace bilumo::app::database::seeders {

namespace {

struct Wide {
    std::uint64_t high;
    std::uint64_t low;
};

// The full 128-bit product of two 64-bit words, from 32-bit halves so it needs no compiler
// extension.
Wide multiply(std::uint64_t a, std::uint64_t b) {
    constexpr std::uint64_t kMask = 0xffffffffULL;
    const std::uint64_t a_low = a & kMask;
    const std::uint64_t a_high = a >> 32;
    const std::uint64_t b_low = b & kMask;
    const std::uint64_t b_high = b >> 32;
    const std::uint64_t low_low = a_low * b_low;
    const std::uint64_t high_low = a_high * b_low;
    const std::uint64_t low_high = a_low * b_high;
    const std::uint64_t high_high = a_high * b_high;
    // Cannot overflow: the two 32-bit terms and the largest low_high add up to exactly 2^64 - 1.
    const std::uint64_t middle = (low_low >> 32) + (high_low & kMask) + low_high;
    return {high_high + (high_low >> 32) + (middle >> 32), (middle << 32) | (low_low & kMask)};
}

} // namespace

std::uint64_t Pcg::next() {
    constexpr std::uint64_t kMultiplierHigh = 0x2360ed051fc65da4ULL;
    constexpr std::uint64_t kMultiplierLow = 0x4385df649fccf645ULL;
    constexpr std::uint64_t kIncrementHigh = 0x5851f42d4c957f2dULL;
    constexpr std::uint64_t kIncrementLow = 0x14057b7ef767814fULL;
    constexpr std::uint64_t kCheapMultiplier = 0xda942042e4dd58b5ULL;

    // state = state × multiplier + increment (mod 2^128)
    Wide product = multiply(low_, kMultiplierLow);
    // These cross products reach only the upper word; high_ times kMultiplierHigh would start at
    // bit 128 and drops out.
    product.high += high_ * kMultiplierLow + low_ * kMultiplierHigh;
    const std::uint64_t low = product.low + kIncrementLow;
    // Unsigned addition wraps, so a sum smaller than its operand means a carry into the high word.
    const std::uint64_t carry = low < product.low ? 1 : 0;
    high_ = product.high + kIncrementHigh + carry;
    low_ = low;

    // DXSM: double xorshift multiply of the high half, mixed with the low half.
    std::uint64_t out = high_;
    out ^= out >> 32;
    out *= kCheapMultiplier;
    out ^= out >> 48;
    // Setting the lowest bit makes the factor odd, so the multiplication loses no information.
    out *= (low_ | 1);
    return out;
}

double Pcg::unit() {
    constexpr double kTwoTo53 = 9007199254740992.0;
    return static_cast<double>(next() & ((1ULL << 53) - 1)) / kTwoTo53;
}

std::uint64_t Pcg::below(std::uint64_t n) {
    // A bound of 1 gives mask 0 and returns 0, yet still uses up a draw.
    if ((n & (n - 1)) == 0) return next() & (n - 1);
    Wide product = multiply(next(), n);
    if (product.low < n) {
        // This is 2^64 mod n, for example 16 for n = 60. It is below n, so the division is skipped
        // unless the low word is too.
        const std::uint64_t threshold = (0 - n) % n;
        while (product.low < threshold) product = multiply(next(), n);
    }
    return product.high;
}

} // namespace bilumo::app::database::seeders
