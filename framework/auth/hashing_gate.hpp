#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>

namespace bilumo::framework::auth {

// Bounds the request workers that password hashing may occupy. A bcrypt computation takes a
// quarter of a second; without a bound, a flood of sign-in attempts holds every worker and the
// till stops answering. At most `slots` computations run at once and at most `waiting` more wait
// for one; any further attempt is turned away at once, so the other workers stay free.
class HashingGate {
  public:
    HashingGate(std::size_t slots, std::size_t waiting) : slots_(slots), waiting_limit_(waiting) {}
    HashingGate(const HashingGate&) = delete;
    HashingGate& operator=(const HashingGate&) = delete;

    // Runs `work` in a slot and returns its result; nothing, without running it, when every slot
    // is taken and the queue is full.
    template <class Work> auto run(Work&& work) -> std::optional<std::invoke_result_t<Work&>> {
        if (!enter()) return std::nullopt;
        struct Leave {
            HashingGate& gate;
            ~Leave() { gate.leave(); }
        } leave{*this};
        return std::optional<std::invoke_result_t<Work&>>(work());
    }

    // Attempts waiting for a slot right now.
    [[nodiscard]] std::size_t waiting() {
        std::lock_guard lock(mutex_);
        return waiting_;
    }

  private:
    bool enter() {
        std::unique_lock lock(mutex_);
        if (running_ < slots_) {
            ++running_;
            return true;
        }
        if (waiting_ >= waiting_limit_) return false;
        ++waiting_;
        freed_.wait(lock, [this] { return running_ < slots_; });
        --waiting_;
        ++running_;
        return true;
    }

    void leave() {
        {
            std::lock_guard lock(mutex_);
            --running_;
        }
        freed_.notify_one();
    }

    const std::size_t slots_;
    const std::size_t waiting_limit_;
    std::mutex mutex_;
    std::condition_variable freed_;
    std::size_t running_ = 0;
    std::size_t waiting_ = 0;
};

} // namespace bilumo::framework::auth
