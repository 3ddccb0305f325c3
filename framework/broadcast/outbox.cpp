#include "framework/broadcast/outbox.hpp"

#include <utility>

namespace bilumo::framework::broadcast {

bool Outbox::push(Frame frame) {
    const std::size_t frame_bytes = frame ? frame->size() : 0;
    if (size() >= limits_.max_messages || bytes_ + frame_bytes > limits_.max_bytes) return false;
    // Reclaim the consumed prefix before growing, so a steady trickle never grows the vector.
    if (head_ > 0 && frames_.size() == frames_.capacity()) {
        frames_.erase(frames_.begin(), frames_.begin() + static_cast<std::ptrdiff_t>(head_));
        head_ = 0;
    }
    frames_.push_back(std::move(frame));
    bytes_ += frame_bytes;
    return true;
}

void Outbox::pop() {
    bytes_ -= frames_[head_] ? frames_[head_]->size() : 0;
    frames_[head_].reset();
    ++head_;
    if (head_ == frames_.size()) {
        frames_.clear();
        head_ = 0;
        // After a burst, give the memory back: most connections sit idle most of the time.
        constexpr std::size_t kKeptCapacity = 8;
        if (frames_.capacity() > kKeptCapacity) frames_.shrink_to_fit();
    }
}

void Outbox::keep_oldest(std::size_t count) {
    if (count >= size()) return;
    if (count == 0) {
        clear();
        return;
    }
    for (std::size_t index = head_ + count; index < frames_.size(); ++index) {
        bytes_ -= frames_[index] ? frames_[index]->size() : 0;
    }
    frames_.erase(frames_.begin() + static_cast<std::ptrdiff_t>(head_ + count), frames_.end());
}

void Outbox::clear() {
    std::vector<Frame>().swap(frames_);
    head_ = 0;
    bytes_ = 0;
}

} // namespace bilumo::framework::broadcast
