/*
 * Decides whether the application window is gone by comparing the clock with the start, the last
 * heartbeat and the last closing notice. The watch loop polls that decision until it is true or
 * the context is cancelled.
 */
#include "desktop/lifetime.hpp"

namespace bilumo::desktop {

Lifetime::Lifetime(const time::Clock& clock, std::function<void()> end)
    : clock_(clock), end_(std::move(end)), started_(clock.now()) {}

void Lifetime::heartbeat() {
    auto now = clock_.now();
    std::lock_guard lock(mutex_);
    seen_ = now;
    closed_last_ = false;
}

void Lifetime::closing() {
    auto now = clock_.now();
    std::lock_guard lock(mutex_);
    closed_ = now;
    closed_last_ = true;
}

bool Lifetime::over(time::TimePoint now) const {
    std::lock_guard lock(mutex_);
    const time::TimePoint zero{};
    // Comes before the closing rule, so a closing notice without any heartbeat still waits out the
    // 120 seconds from the start.
    if (seen_ == zero) return now - started_ > kFirstHeartbeatLimit;
    if (closed_last_) return now - closed_ > kAfterClosingLimit;
    return now - seen_ > kSilenceLimit;
}

void Lifetime::watch(const RunContext& context, std::chrono::milliseconds interval) {
    while (!context.wait_for(interval)) {
        if (over(clock_.now())) {
            // Runs after over() has released the lock, so the action may call back into this
            // object.
            if (end_) end_();
            return;
        }
    }
}

} // namespace bilumo::desktop
