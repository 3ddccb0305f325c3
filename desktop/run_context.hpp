#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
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

    // A cancellation callback that is only run while its guard lives. Destroying the guard waits
    // for a callback already running, so the callback may safely use what the guard's owner owns.
    class Scoped {
      public:
        Scoped() = default;
        ~Scoped();
        Scoped(Scoped&&) = default;
        Scoped& operator=(Scoped&&) = delete;
        Scoped(const Scoped&) = delete;
        Scoped& operator=(const Scoped&) = delete;

      private:
        friend class RunContext;
        struct State {
            std::mutex mutex;
            std::function<void()> callback;
        };
        std::shared_ptr<State> state_;
    };
    [[nodiscard]] Scoped on_cancel_scoped(std::function<void()> callback);

  private:
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    bool cancelled_ = false;
    std::vector<std::function<void()>> callbacks_;
};

} // namespace bilumo::desktop
