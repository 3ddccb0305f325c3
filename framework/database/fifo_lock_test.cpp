/*
 * Checks the lock's fairness, timeouts, hand-over and mutual exclusion with real threads. Most
 * tests take the lock on the test thread, start threads that must queue behind it, and use
 * wait_for_waiters to fix their arrival order before releasing it. Results are read after the
 * threads are joined, so plain variables written under the lock or before a join can be compared
 * directly.
 */
#include "framework/database/fifo_lock.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace bilumo::framework::database {
namespace {

using namespace std::chrono_literals;

// Waits until `count` threads are queued on the lock, so that arrival order is known.
void wait_for_waiters(const FifoLock& lock, std::size_t count) {
    // A fatal assertion leaves only this helper, so the calling test carries on after a timeout
    // and may report further failures.
    auto deadline = std::chrono::steady_clock::now() + 10s;
    while (lock.waiting() < count) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "waiters never queued";
        std::this_thread::sleep_for(1ms);
    }
}

TEST(FifoLock, FreeLockIsTakenAtOnceAndOnlyOnce) {
    FifoLock lock;
    EXPECT_TRUE(lock.try_lock());
    EXPECT_FALSE(lock.try_lock());
    lock.unlock();
    // With a zero timeout a free lock must still be granted, so the attempt has to come before the
    // deadline check.
    EXPECT_TRUE(lock.try_lock_for(0ms));
    lock.unlock();
}

TEST(FifoLock, WaitersGetTheLockInArrivalOrder) {
    FifoLock lock;
    lock.lock();
    std::mutex order_mutex;
    std::vector<int> order;
    std::vector<std::thread> threads;
    constexpr int kWaiters = 12;
    for (int i = 0; i < kWaiters; ++i) {
        // `i` is copied because the loop changes it while earlier threads still run; the rest is
        // shared by reference and outlives the joins below.
        threads.emplace_back([&, i] {
            // Half wait without a deadline, half with a generous one: both queue fairly.
            bool got = true;
            if (i % 2 == 0) {
                lock.lock();
            } else {
                got = lock.try_lock_for(30s);
            }
            // On failure this returns from the lambda alone, so a thread that never got the lock
            // does not reach unlock().
            ASSERT_TRUE(got);
            {
                std::lock_guard guard(order_mutex);
                order.push_back(i);
            }
            std::this_thread::sleep_for(1ms);
            lock.unlock();
        });
        // Thread 0 must be queued before thread 1 starts, and so on up to 12 waiters; otherwise
        // the scheduler would decide the arrival order.
        wait_for_waiters(lock, static_cast<std::size_t>(i + 1));
    }
    lock.unlock();
    for (auto& thread : threads) thread.join();
    std::vector<int> expected;
    for (int i = 0; i < kWaiters; ++i) expected.push_back(i);
    EXPECT_EQ(order, expected);
    EXPECT_TRUE(lock.try_lock());
    lock.unlock();
}

TEST(FifoLock, WaiterGivesUpAtItsDeadline) {
    FifoLock lock;
    lock.lock();
    // Starts as true, so the check below passes only if the call really returned false.
    std::atomic<bool> got{true};
    std::chrono::steady_clock::duration waited{};
    std::thread waiter([&] {
        auto started = std::chrono::steady_clock::now();
        got = lock.try_lock_for(150ms);
        waited = std::chrono::steady_clock::now() - started;
    });
    waiter.join();
    EXPECT_FALSE(got);
    EXPECT_GE(waited, 150ms);
    EXPECT_LT(waited, 5s);
    EXPECT_EQ(lock.waiting(), 0U);
    lock.unlock();
    // The abandoned ticket does not block later arrivals.
    EXPECT_TRUE(lock.try_lock_for(1s));
    lock.unlock();
}

TEST(FifoLock, AbandonedTicketInTheMiddleIsSkipped) {
    FifoLock lock;
    lock.lock();
    std::vector<int> order;
    std::mutex order_mutex;
    auto record = [&](int who) {
        std::lock_guard guard(order_mutex);
        order.push_back(who);
    };
    std::thread first([&] {
        ASSERT_TRUE(lock.try_lock_for(30s));
        record(1);
        lock.unlock();
    });
    wait_for_waiters(lock, 1);
    std::atomic<bool> impatient_got{true};
    std::thread impatient([&] { impatient_got = lock.try_lock_for(100ms); });
    wait_for_waiters(lock, 2);
    std::thread third([&] {
        ASSERT_TRUE(lock.try_lock_for(30s));
        record(3);
        lock.unlock();
    });
    wait_for_waiters(lock, 3);
    impatient.join(); // gives up while the lock is still held
    EXPECT_FALSE(impatient_got);
    // The first and third threads remain; the one that timed out no longer counts as waiting.
    EXPECT_EQ(lock.waiting(), 2U);
    lock.unlock();
    first.join();
    third.join();
    EXPECT_EQ(order, (std::vector<int>{1, 3}));
}

// A hand-over goes only to a waiter that still waits: with nobody (or only a waiter that gave
// up) the holder keeps the lock, so whatever it holds the lock for is never left unowned.
TEST(FifoLock, HandOverGoesToTheNextLiveWaiterOrKeepsTheLock) {
    FifoLock lock;
    lock.lock();
    EXPECT_FALSE(lock.hand_over()); // nobody waits
    std::atomic<bool> impatient_got{true};
    std::thread impatient([&] { impatient_got = lock.try_lock_for(50ms); });
    impatient.join();
    EXPECT_FALSE(impatient_got);
    EXPECT_FALSE(lock.hand_over()); // only an abandoned ticket behind the holder
    std::atomic<bool> took_over{false};
    std::thread next([&] {
        ASSERT_TRUE(lock.try_lock_for(30s));
        took_over = true;
        lock.unlock();
    });
    wait_for_waiters(lock, 1);
    // A true result means ownership has moved to `next`, which does the unlocking, so this thread
    // must not unlock here.
    EXPECT_TRUE(lock.hand_over());
    next.join();
    EXPECT_TRUE(took_over);
    EXPECT_TRUE(lock.try_lock());
    lock.unlock();
}

TEST(FifoLock, ManyThreadsContendWithoutLosingMutualExclusion) {
    FifoLock lock;
    // Deliberately not atomic: the lock is its sole protection, so lost increments would leave the
    // total below 4000.
    int counter = 0;
    std::atomic<int> inside{0};
    std::atomic<bool> overlapped{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 500; ++i) {
                std::unique_lock guard(lock, std::defer_lock);
                ASSERT_TRUE(guard.try_lock_for(30s));
                // fetch_add returns the previous value, so anything but 0 means another thread is
                // inside the section too.
                if (inside.fetch_add(1) != 0) overlapped = true;
                ++counter;
                inside.fetch_sub(1);
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_FALSE(overlapped);
    EXPECT_EQ(counter, 8 * 500);
}

} // namespace
} // namespace bilumo::framework::database
