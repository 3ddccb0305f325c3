#pragma once

#include <cstdint>

namespace bilumo::app::database::seeders {

// A PCG generator: a 128-bit linear congruential state with the DXSM output permutation
// (multiplier 0x2360ed051fc65da4_4385df649fccf645, increment 0x5851f42d4c957f2d_14057b7ef767814f).
// Fully determined by its two seed words, so the demo history comes out the same on every machine.
class Pcg {
  public:
    Pcg(std::uint64_t seed_high, std::uint64_t seed_low) : high_(seed_high), low_(seed_low) {}

    // The next 64 random bits.
    [[nodiscard]] std::uint64_t next();

    // Uniform in [0, 1) from 53 random bits: every value is a multiple of 2^-53.
    [[nodiscard]] double unit();

    // Uniform in [0, n) without bias; n must be at least 1. A power of two keeps the low bits of
    // one draw; any other bound uses the multiply-and-reject method, which almost never draws
    // twice.
    [[nodiscard]] std::uint64_t below(std::uint64_t n);

    // below() for the small positive bounds the seeder draws with.
    [[nodiscard]] int below(int n) {
        return static_cast<int>(below(static_cast<std::uint64_t>(n)));
    }

  private:
    std::uint64_t high_;
    std::uint64_t low_;
};

} // namespace bilumo::app::database::seeders
