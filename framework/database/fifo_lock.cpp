#include "framework/database/fifo_lock.hpp"

namespace bilumo::framework::database {

void FifoLock::lock() {
    std::unique_lock guard(mutex_);
    const std::uint64_t ticket = next_ticket_++;
    turn_.wait(guard, [&] { return serving_ == ticket; });
}

bool FifoLock::try_lock() {
    std::lock_guard guard(mutex_);
    if (serving_ != next_ticket_) return false;
    ++next_ticket_;
    return true;
}

bool FifoLock::try_lock_until(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock guard(mutex_);
    const std::uint64_t ticket = next_ticket_++;
    if (turn_.wait_until(guard, deadline, [&] { return serving_ == ticket; })) return true;
    // Gave up. Leave the ticket behind so that whoever unlocks skips it and serves the next one.
    abandoned_.insert(ticket);
    return false;
}

void FifoLock::unlock() {
    {
        std::lock_guard guard(mutex_);
        ++serving_;
        advance_locked();
    }
    // Every waiter checks whether its ticket came up; only one of them proceeds.
    turn_.notify_all();
}

void FifoLock::advance_locked() {
    while (!abandoned_.empty() && *abandoned_.begin() == serving_) {
        abandoned_.erase(abandoned_.begin());
        ++serving_;
    }
}

std::size_t FifoLock::waiting() const {
    std::lock_guard guard(mutex_);
    std::uint64_t queued = next_ticket_ - serving_ - abandoned_.size();
    return queued == 0 ? 0 : static_cast<std::size_t>(queued - 1);
}

} // namespace bilumo::framework::database
