#include "framework/database/fifo_lock.hpp"

namespace bilumo::framework::database {

bool FifoLock::wait_turn(std::unique_lock<std::mutex>& guard, std::uint64_t ticket,
                         const std::chrono::steady_clock::time_point* deadline) {
    if (serving_ == ticket) return true;
    std::condition_variable turn;
    sleepers_.emplace(ticket, &turn);
    bool got = true;
    if (deadline == nullptr) {
        turn.wait(guard, [&] { return serving_ == ticket; });
    } else {
        got = turn.wait_until(guard, *deadline, [&] { return serving_ == ticket; });
    }
    sleepers_.erase(ticket);
    return got;
}

void FifoLock::lock() {
    std::unique_lock guard(mutex_);
    const std::uint64_t ticket = next_ticket_++;
    wait_turn(guard, ticket, nullptr);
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
    if (wait_turn(guard, ticket, &deadline)) return true;
    // Gave up. Leave the ticket behind so that whoever unlocks skips it and serves the next one.
    abandoned_.insert(ticket);
    return false;
}

void FifoLock::unlock() {
    std::lock_guard guard(mutex_);
    ++serving_;
    advance_locked();
    // Notified under the mutex: the sleeper's condition lives on its stack and is gone as soon as
    // it returns, which it cannot do before this mutex is released.
    if (auto next = sleepers_.find(serving_); next != sleepers_.end()) next->second->notify_one();
}

bool FifoLock::hand_over() {
    std::lock_guard guard(mutex_);
    // Tickets given up right behind the holder do not count as waiting.
    std::uint64_t next = serving_ + 1;
    for (auto it = abandoned_.begin(); it != abandoned_.end() && *it == next; ++it) ++next;
    if (next >= next_ticket_) return false;
    ++serving_;
    advance_locked();
    if (auto sleeper = sleepers_.find(serving_); sleeper != sleepers_.end()) {
        sleeper->second->notify_one();
    }
    return true;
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
