#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

namespace bilumo::desktop {

// The one cancellation every task of the process shares: a signal, the lifetime watcher or a
// failed window cancels it, and each task stops when it sees that.
class RunContext {
  public:
    RunContext() = default;
    RunContext(const RunContext&) = delete;
    RunContext& operator=(const RunContext&) = delete;

    // Cancels once; later calls do nothing. Callbacks run on the cancelling thread, in order.
    void cancel();
    [[nodiscard]] bool cancelled() const;
    // Blocks until cancelled.
    void wait() const;
    // Blocks until cancelled (true) or the time has passed (false).
    [[nodiscard]] bool wait_for(std::chrono::milliseconds duration) const;
    // Runs `callback` when the context is cancelled (at once when it already is).
    void on_cancel(std::function<void()> callback);

  private:
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    bool cancelled_ = false;
    std::vector<std::function<void()>> callbacks_;
};

} // namespace bilumo::desktop
