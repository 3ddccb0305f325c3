#pragma once

#include <chrono>
#include <functional>
#include <mutex>

#include "desktop/run_context.hpp"
#include "framework/time/clock.hpp"

namespace bilumo::desktop {

// Whether the application window is still there, learned from the page's heartbeats and its
// closing notice. The only state shared between request threads and a background task, so it
// keeps its own lock.
class Lifetime {
  public:
    // No heartbeat at all: the window never came (or never loaded the page).
    static constexpr std::chrono::seconds kFirstHeartbeatLimit{120};
    // After a closing notice newer than the last heartbeat.
    static constexpr std::chrono::seconds kAfterClosingLimit{20};
    // Heartbeats stopped without a notice (a crashed browser, a sleeping laptop).
    static constexpr std::chrono::seconds kSilenceLimit{180};
    static constexpr std::chrono::seconds kWatchInterval{5};

    Lifetime(const time::Clock& clock, std::function<void()> end);

    void heartbeat();
    void closing();

    // The decision at `now`, from one consistent reading of the three times.
    [[nodiscard]] bool over(time::TimePoint now) const;

    // Checks every `interval` until the context is cancelled; when over, runs the end action once
    // and returns.
    void watch(const RunContext& context, std::chrono::milliseconds interval = kWatchInterval);

  private:
    const time::Clock& clock_;
    std::function<void()> end_;
    mutable std::mutex mutex_;
    time::TimePoint started_;
    time::TimePoint seen_{};   // zero until the first heartbeat
    time::TimePoint closed_{}; // zero until the first closing notice
    // Whether the latest notice was a closing one. The clock counts whole seconds, so a window
    // closed within the second of its last heartbeat must be told apart by order, not by time.
    bool closed_last_ = false;
};

} // namespace bilumo::desktop
