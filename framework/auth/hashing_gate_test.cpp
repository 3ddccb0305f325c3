#include "framework/auth/hashing_gate.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <thread>
#include <vector>

namespace bilumo::framework::auth {
namespace {

// Two slots and one waiting place: with both slots held and one attempt queued, the next is
// turned away without running, and the queued one runs once a slot frees.
TEST(HashingGate, TurnsAwayWhatNeitherASlotNorTheQueueHolds) {
    HashingGate gate(2, 1);
    std::latch holding(2);
    std::latch release(1);
    std::vector<std::thread> holders;
    for (int i = 0; i < 2; ++i) {
        holders.emplace_back([&] {
            EXPECT_TRUE(gate.run([&] {
                holding.count_down();
                release.wait();
                return 1;
            }));
        });
    }
    holding.wait();
    std::atomic<bool> queued_ran{false};
    std::thread queued([&] { queued_ran = gate.run([] { return 2; }).has_value(); });
    while (gate.waiting() != 1) std::this_thread::yield();
    EXPECT_FALSE(gate.run([] { return 3; }));
    release.count_down();
    for (auto& holder : holders) holder.join();
    queued.join();
    EXPECT_TRUE(queued_ran);
    EXPECT_EQ(gate.run([] { return 4; }), 4);
}

} // namespace
} // namespace bilumo::framework::auth
