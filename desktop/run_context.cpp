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
    callback();
}

} // namespace bilumo::desktop
