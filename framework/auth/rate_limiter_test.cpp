/*
 * Runs the limiter against a test database whose clock is moved by hand, so window ends are
 * checked to the second without waiting. The cases cover one full window, clearing, a second
 * limiter on the same database and hits from several threads.
 */
#include "framework/auth/rate_limiter.hpp"

#include "framework/session/testing.hpp"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace bilumo::framework::auth {
namespace {

using namespace std::chrono_literals;

const std::string kKey = "login:ayu@example.com|192.168.1.20";

class RateLimiterTest : public ::testing::Test {
  protected:
    // Must stay above limiter_: members are built in order and destroyed in reverse, and the
    // limiter refers to this database.
    session::testing::SchemaDatabase database_;
    RateLimiter limiter_{database_.get()};
};

TEST_F(RateLimiterTest, FiveHitsInAWindowThenAllowedAgainAfterIt) {
    for (int attempt = 1; attempt <= 5; ++attempt) {
        // The check comes before the hit, so the fifth attempt sees four hits and still passes.
        EXPECT_FALSE(*limiter_.too_many(kKey, 5)) << attempt;
        EXPECT_EQ(*limiter_.hit(kKey, 60s), attempt);
        database_.clock().advance(5s);
    }
    EXPECT_TRUE(*limiter_.too_many(kKey, 5));
    // Five advances of 5 s have used 25 of the 60 seconds, and later hits did not extend the
    // window.
    EXPECT_EQ(*limiter_.available_in(kKey), 35s); // the window opened at the first hit
    EXPECT_FALSE(*limiter_.too_many("login:budi@example.com|192.168.1.20", 5));

    // This reaches second 59, still inside the window; one more second ends it.
    database_.clock().advance(34s);
    EXPECT_TRUE(*limiter_.too_many(kKey, 5));
    database_.clock().advance(1s);
    EXPECT_FALSE(*limiter_.too_many(kKey, 5));
    EXPECT_EQ(*limiter_.available_in(kKey), 0s);
    // A hit after the end opens a new window and counts from 1 instead of continuing at 6.
    EXPECT_EQ(*limiter_.hit(kKey, 60s), 1);
}

TEST_F(RateLimiterTest, ClearForgetsTheHits) {
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(limiter_.hit(kKey, 60s));
    ASSERT_TRUE(limiter_.clear(kKey));
    EXPECT_FALSE(*limiter_.too_many(kKey, 5));
    EXPECT_EQ(*limiter_.attempts(kKey), 0);
}

TEST_F(RateLimiterTest, CountsSurviveANewLimiterOnTheSameDatabase) {
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(limiter_.hit(kKey, 60s));
    RateLimiter after_restart(database_.get());
    EXPECT_TRUE(*after_restart.too_many(kKey, 5));
    EXPECT_EQ(*after_restart.attempts(kKey), 5);
}

TEST_F(RateLimiterTest, HitsThatArriveTogetherAreAllCounted) {
    constexpr int kThreads = 4;
    constexpr int kHitsEach = 25;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([this] {
            // Each thread has its own limiter, so the total of 4 × 25 = 100 can only come from the
            // shared database.
            RateLimiter own(database_.get());
            for (int i = 0; i < kHitsEach; ++i) EXPECT_TRUE(own.hit(kKey, 60s));
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(*limiter_.attempts(kKey), kThreads * kHitsEach);
}

} // namespace
} // namespace bilumo::framework::auth
