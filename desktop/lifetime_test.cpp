/*
 * Checks the window's lifetime rules without waiting for the real limits. A hand-set clock
 * supplies the times for a table that asks on both sides of each limit, and real threads run the
 * watcher at a 5 ms interval to see it return by itself and on cancellation.
 */
#include "desktop/lifetime.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace bilumo::desktop {
namespace {

using std::chrono::seconds;
const time::TimePoint kStart{std::chrono::sys_days{std::chrono::year{2026} / 12 / 18}};

TEST(Lifetime, TheThreeRulesOfOver) {
    // Steps run in the listed order, which matters when two share the same second.
    struct Step {
        const char* action; // "beat", "close" or "" (just wait)
        int at;             // seconds after start
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        int asked_at;
        bool over;
    };
    // The limits are exclusive: with a closing notice at 30, asking at 50 gives 20 s, still within
    // the limit, while 51 gives 21 s and is over.
    const Case cases[] = {
        {"no heartbeat, at the limit", {}, 120, false},
        {"no heartbeat, past the limit", {}, 121, true},
        {"closed, 20 s later", {{"beat", 10}, {"close", 30}}, 50, false},
        {"closed, 21 s later", {{"beat", 10}, {"close", 30}}, 51, true},
        {"reload: closing then a newer heartbeat",
         {{"beat", 10}, {"close", 30}, {"beat", 31}},
         60,
         false},
        {"closed within the second of the last heartbeat, 21 s later",
         {{"beat", 30}, {"close", 30}},
         51,
         true},
        {"reloaded within the second of closing", {{"close", 30}, {"beat", 30}}, 51, false},
        {"heartbeats stopped, 180 s", {{"beat", 10}}, 190, false},
        {"heartbeats stopped, 181 s", {{"beat", 10}}, 191, true},
        {"closing notice older than the heartbeat", {{"close", 5}, {"beat", 10}}, 100, false},
    };
    for (const auto& c : cases) {
        time::ManualClock clock(kStart);
        Lifetime lifetime(clock, {});
        for (const auto& step : c.steps) {
            clock.set(kStart + seconds(step.at));
            if (std::string_view(step.action) == "beat") lifetime.heartbeat();
            if (std::string_view(step.action) == "close") lifetime.closing();
        }
        // The time asked about is passed in, so the clock can stay at the last step.
        EXPECT_EQ(lifetime.over(kStart + seconds(c.asked_at)), c.over) << c.name;
    }
}

TEST(Lifetime, WatcherEndsOnceWhenOverAndStopsWithTheContext) {
    time::ManualClock clock(kStart);
    // Atomic because the end action runs on the watcher's thread.
    std::atomic<int> ended{0};
    Lifetime lifetime(clock, [&] { ++ended; });
    RunContext context;
    std::thread watcher([&] { lifetime.watch(context, std::chrono::milliseconds(5)); });
    clock.set(kStart + seconds(121));
    watcher.join(); // returns by itself once over
    EXPECT_EQ(ended.load(), 1);

    // A cancelled context stops the watcher without ending anything.
    time::ManualClock other_clock(kStart);
    // This clock stays at the start, so cancellation is the one way out of the loop; the shared
    // counter staying at 1 shows that no second end action ran.
    Lifetime other(other_clock, [&] { ++ended; });
    RunContext cancelled;
    std::thread second([&] { other.watch(cancelled, std::chrono::milliseconds(5)); });
    cancelled.cancel();
    second.join();
    EXPECT_EQ(ended.load(), 1);
}

} // namespace
} // namespace bilumo::desktop
