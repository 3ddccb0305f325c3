/*
 * Checks, signs and posts events, either on the caller's thread or from a queue that one
 * background thread empties. Both publishing calls build and check an Event first; publish() then
 * appends it under the mutex and wakes the thread, while publish_now() goes straight to send().
 * The thread sends with the mutex released and counts each finished event, and flush() waits on
 * that count. Shutdown sets a flag under the same mutex and joins the thread before the shared
 * state is freed.
 */
#include "framework/broadcast/publisher.hpp"

#include "framework/broadcast/auth.hpp"
#include "framework/http/client.hpp"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <iostream>
#include <mutex>
#include <thread>
#include <utility>

namespace bilumo::framework::broadcast {

struct Publisher::State {
    explicit State(PublisherOptions options_in)
        : options(std::move(options_in)),
          clock(options.clock != nullptr ? *options.clock : system_clock),
          client(options.host, options.port), path("/apps/" + options.application.id + "/events") {}

    void log(std::string_view line) const {
        if (options.log) {
            options.log(line);
        } else {
            std::cerr << line << '\n';
        }
    }

    Result<Event> make_event(std::vector<std::string> channels, std::string name, std::string data,
                             std::string_view exclude) const {
        Event event;
        event.channels = std::move(channels);
        event.name = std::move(name);
        event.data = std::move(data);
        if (is_valid_socket_id(exclude)) event.exclude_socket_id = std::string(exclude);
        // Checking before anything is queued lets the caller see the refusal; after queuing, a
        // failure could only be logged.
        if (auto refusal = check_event(event, options.limits)) {
            return Failure::refused("event", refusal->message);
        }
        return event;
    }

    Result<void> send(const Event& event) {
        const auto body = trigger_body(event);
        // Signing happens at sending time, so an event that waited in the queue carries a fresh
        // timestamp. The signature covers the body, so the very same string has to be posted
        // below.
        const auto target = signed_target("POST", path, body, options.application.key,
                                          options.application.secret, clock.now());
        http::Headers headers;
        headers.add("Content-Type", "application/json");
        auto answer = client.request("POST", target, headers, body, options.timeout);
        if (!answer) return answer.error();
        if (answer->status != 200) {
            return Failure::internal("broadcast server answered " + std::to_string(answer->status) +
                                     ": " + answer->body);
        }
        return ok();
    }

    void sender() {
        std::unique_lock lock(mutex);
        for (;;) {
            wake.wait(lock, [&] { return stopping || !queue.empty(); });
            // Tested before the queue is touched, so shutdown wins even when events are waiting.
            if (stopping) break;
            Event event = std::move(queue.front());
            // The event leaves the queue before it is sent and no longer counts towards
            // max_pending: with a limit of 2, one in flight and two waiting make three accepted.
            queue.pop_front();
            // A request can last the full timeout; holding the mutex meanwhile would block
            // publish() and flush().
            lock.unlock();
            if (auto sent = send(event); !sent) {
                // front() needs at least one channel, which check_event() has ensured in
                // make_event().
                log("broadcast: publishing " + event.name + " to " + event.channels.front() +
                    " failed: " + sent.error().message());
            }
            lock.lock();
            // Failed sends count too, otherwise flush() would wait in vain on an unreachable
            // server.
            ++done;
            progress.notify_all();
        }
        if (!queue.empty()) {
            log("broadcast: dropped " + std::to_string(queue.size()) +
                " unsent event(s) at shutdown");
        }
    }

    // Members are initialised in this order: clock may refer to system_clock, and clock, client
    // and path all read options, so these two stay first.
    PublisherOptions options;
    time::SystemClock system_clock;
    const time::Clock& clock;
    http::Client client;
    std::string path;

    std::mutex mutex; // guards what follows
    std::condition_variable wake;
    std::condition_variable progress;
    std::deque<Event> queue;
    std::uint64_t queued = 0; // ever queued
    std::uint64_t done = 0;   // ever sent or given up on
    bool stopping = false;
    std::thread thread;
};

Publisher::Publisher(PublisherOptions options)
    : state_(std::make_unique<State>(std::move(options))) {
    // Started only once State is complete. The raw pointer stays valid because the destructor
    // joins the thread before state_ is released.
    state_->thread = std::thread([state = state_.get()] { state->sender(); });
}

Publisher::~Publisher() {
    {
        // Without the lock the flag could change between the sender's check and its wait, and the
        // wake-up would be lost.
        std::lock_guard lock(state_->mutex);
        state_->stopping = true;
    }
    state_->wake.notify_all();
    state_->thread.join();
}

Result<void> Publisher::publish(std::vector<std::string> channels, std::string event,
                                std::string data, std::string_view exclude_socket_id) {
    auto made = state_->make_event(std::move(channels), std::move(event), std::move(data),
                                   exclude_socket_id);
    if (!made) return made.error();
    {
        // Size check and push share one lock, so concurrent callers cannot exceed the limit
        // together.
        std::lock_guard lock(state_->mutex);
        if (state_->queue.size() >= state_->options.max_pending) {
            return Failure::internal("broadcast: " + std::to_string(state_->queue.size()) +
                                     " events already waiting to be published");
        }
        state_->queue.push_back(std::move(*made));
        ++state_->queued;
    }
    state_->wake.notify_one();
    return ok();
}

Result<void> Publisher::publish_now(std::vector<std::string> channels, std::string event,
                                    std::string data, std::string_view exclude_socket_id) {
    auto made = state_->make_event(std::move(channels), std::move(event), std::move(data),
                                   exclude_socket_id);
    if (!made) return made.error();
    return state_->send(*made);
}

bool Publisher::flush(std::chrono::milliseconds timeout) {
    std::unique_lock lock(state_->mutex);
    // A snapshot: with 5 queued and 3 done it waits for done to reach 5, and a sixth event
    // published meanwhile does not prolong the wait.
    const auto target = state_->queued;
    return state_->progress.wait_for(lock, timeout, [&] { return state_->done >= target; });
}

} // namespace bilumo::framework::broadcast
