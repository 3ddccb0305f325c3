#pragma once

#include "framework/broadcast/protocol.hpp"

#include <cstddef>
#include <vector>

namespace bilumo::framework::broadcast {

// How far a connection may fall behind before it is cut off. Whichever bound is reached first
// counts; the frame being written counts until its write completes.
struct OutboxLimits {
    std::size_t max_messages = 1024;
    std::size_t max_bytes = 1024 * 1024;
};

// The frames waiting to be written to one connection, oldest first. A vector with a moving head
// rather than a deque: an idle connection's empty outbox then owns no memory at all.
class Outbox {
  public:
    explicit Outbox(OutboxLimits limits = {}) : limits_(limits) {}

    // Queues the frame; false (and nothing queued) when that would pass either bound.
    [[nodiscard]] bool push(Frame frame);
    [[nodiscard]] bool empty() const noexcept { return head_ == frames_.size(); }
    [[nodiscard]] std::size_t size() const noexcept { return frames_.size() - head_; }
    [[nodiscard]] std::size_t bytes() const noexcept { return bytes_; }
    // The oldest frame; the outbox must not be empty.
    [[nodiscard]] const Frame& front() const { return frames_[head_]; }
    // The frame `index` places behind the oldest; index must be below size().
    [[nodiscard]] const Frame& at(std::size_t index) const { return frames_[head_ + index]; }
    void pop();
    // Drops all but the oldest `count` frames (those being written, say).
    void keep_oldest(std::size_t count);
    // Drops everything, releasing the memory.
    void clear();

  private:
    OutboxLimits limits_;
    std::vector<Frame> frames_;
    std::size_t head_ = 0;
    std::size_t bytes_ = 0;
};

} // namespace bilumo::framework::broadcast
