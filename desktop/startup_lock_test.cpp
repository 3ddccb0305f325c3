#include "desktop/startup_lock.hpp"

#include "tests/support/temp_folder.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace bilumo::desktop {
namespace {

// A second start waits while the first holds the lock and goes on once it is released.
TEST(StartupLock, ASecondHolderWaitsForTheFirst) {
    tests::TempFolder folder;
    const auto file = folder.path() / "startup.lock";
    auto first = StartupLock::acquire(file);
    ASSERT_TRUE(first) << first.error().message();
    std::atomic<bool> second_holds{false};
    std::thread second([&] {
        auto lock = StartupLock::acquire(file);
        EXPECT_TRUE(lock);
        second_holds = true;
    });
    // The second cannot hold the lock while the first does, however far its thread has got.
    EXPECT_FALSE(second_holds.load());
    { auto released = std::move(*first); }
    second.join();
    EXPECT_TRUE(second_holds.load());
    // Released again when the second holder went out of scope.
    EXPECT_TRUE(StartupLock::acquire(file));
}

} // namespace
} // namespace bilumo::desktop
