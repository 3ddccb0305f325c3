#pragma once

#include <atomic>
#include <chrono>

namespace bilumo::time {

using TimePoint = std::chrono::sys_time<std::chrono::seconds>;

// The one source of "now". Production uses the system clock; tests hand in a clock they move.
class Clock {
  public:
    virtual ~Clock() = default;
    [[nodiscard]] virtual TimePoint now() const = 0;
};

class SystemClock final : public Clock {
  public:
    [[nodiscard]] TimePoint now() const override {
        return std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
    }
};

// A clock that stands still until a test moves it.
class ManualClock final : public Clock {
  public:
    explicit ManualClock(TimePoint start) : now_(start.time_since_epoch().count()) {}
    [[nodiscard]] TimePoint now() const override {
        return TimePoint(std::chrono::seconds(now_.load()));
    }
    void set(TimePoint t) { now_ = t.time_since_epoch().count(); }
    void advance(std::chrono::seconds by) { now_ += by.count(); }

  private:
    std::atomic<long long> now_;
};

} // namespace bilumo::time
