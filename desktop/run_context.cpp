/*
 * Spreads one cancellation to waiting threads and registered callbacks. The flag goes from false
 * to true once, under mutex_, and callbacks run outside that lock, so they may call back into the
 * context.
 */
#include "desktop/run_context.hpp"

namespace bilumo::desktop {

void RunContext::cancel() {
    std::vector<std::function<void()>> callbacks;
    {
        std::lock_guard lock(mutex_);
        if (cancelled_) return;
        cancelled_ = true;
        callbacks.swap(callbacks_);
    }
    changed_.notify_all();
    for (auto& callback : callbacks) callback();
}

bool RunContext::cancelled() const {
    std::lock_guard lock(mutex_);
    return cancelled_;
}

void RunContext::wait() const {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return cancelled_; });
}

bool RunContext::wait_for(std::chrono::milliseconds duration) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, duration, [this] { return cancelled_; });
}

void RunContext::on_cancel(std::function<void()> callback) {
    {
        std::lock_guard lock(mutex_);
        if (!cancelled_) {
            callbacks_.push_back(std::move(callback));
            return;
        }
    }
    // Registration and cancel decide under the same lock, so a callback is either queued before
    // the flag is set or run here, never both.
    callback();
}

RunContext::Scoped::~Scoped() {
    if (!state_) return;
    // Blocks while the callback runs, so a guard must not be destroyed from inside its own
    // callback.
    std::lock_guard lock(state_->mutex);
    state_->callback = nullptr;
}

RunContext::Scoped RunContext::on_cancel_scoped(std::function<void()> callback) {
    Scoped scoped;
    scoped.state_ = std::make_shared<Scoped::State>();
    scoped.state_->callback = std::move(callback);
    // This wrapper stays queued after the guard is gone; the shared state keeps the mutex alive
    // and the cleared callback makes it do nothing.
    on_cancel([state = scoped.state_] {
        std::lock_guard lock(state->mutex);
        if (state->callback) state->callback();
    });
    return scoped;
}

} // namespace bilumo::desktop
