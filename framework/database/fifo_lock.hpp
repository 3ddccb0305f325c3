#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <map>
#include <set>

namespace bilumo::framework::database {

// A fair mutual-exclusion lock: waiters get it in the order they asked (ticket order), and a
// waiter that gives up at its deadline leaves the queue without disturbing the others. SQLite's
// own busy handler is neither fair nor efficient under contention (see ARCHITECTURE.md, "One
// writer at a time, fairly"), so write transactions queue here first.
//
// Satisfies TimedLockable (lock, try_lock, try_lock_for, try_lock_until, unlock), so it works
// with std::unique_lock. Not recursive.
class FifoLock {
  public:
    FifoLock() = default;
    FifoLock(const FifoLock&) = delete;
    FifoLock& operator=(const FifoLock&) = delete;

    void lock();
    bool try_lock();
    bool try_lock_until(std::chrono::steady_clock::time_point deadline);
    template <class Rep, class Period>
    bool try_lock_for(const std::chrono::duration<Rep, Period>& timeout) {
        return try_lock_until(
            std::chrono::steady_clock::now() +
            std::chrono::duration_cast<std::chrono::steady_clock::duration>(timeout));
    }
    void unlock();
    // Gives the lock straight to the next waiter when one is still waiting (true), so it never
    // becomes free in between; otherwise keeps holding it (false).
    bool hand_over();

    // Waiters currently queued (not counting the holder); for tests and diagnostics.
    [[nodiscard]] std::size_t waiting() const;

  private:
    bool wait_turn(std::unique_lock<std::mutex>& guard, std::uint64_t ticket,
                   const std::chrono::steady_clock::time_point* deadline);
    void advance_locked(); // moves serving_ past abandoned tickets; caller holds mutex_

    mutable std::mutex mutex_;
    // Each waiter sleeps on its own condition, so an unlock wakes exactly the next in line
    // instead of every waiter (which, under contention, spent a fifth of the CPU in futex calls).
    std::map<std::uint64_t, std::condition_variable*> sleepers_;
    std::uint64_t next_ticket_ = 0;     // ticket handed to the next arrival
    std::uint64_t serving_ = 0;         // ticket that holds the lock; free when == next_ticket_
    std::set<std::uint64_t> abandoned_; // tickets whose waiters timed out
};

} // namespace bilumo::framework::database
