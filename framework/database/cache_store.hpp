#pragma once

#include "framework/database/database.hpp"
#include "framework/result.hpp"
#include "framework/time/clock.hpp"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bilumo::framework::database {

// Key-value cache over the `cache` table (key, value, expiration as stored UTC text). An entry
// whose expiration is at or before the clock's "now" counts as absent. Each call is one short
// write transaction (reads use no lock). Keys are used as given (no prefix).
class CacheStore {
  public:
    explicit CacheStore(Database& database) : database_(database) {}

    Result<std::optional<std::string>> get(std::string_view key);
    // Stores `value` until now + ttl (replacing any entry).
    Result<void> put(std::string_view key, std::string_view value, std::chrono::seconds ttl);
    Result<void> forget(std::string_view key);

    struct Counter {
        std::int64_t count = 0;
        time::TimePoint expires_at; // end of the current window
    };
    // Adds one to the counter of `key`. A missing or expired counter starts a new window of
    // `window` at 1; otherwise the count grows and the window's end stays (fixed-window limiter).
    Result<Counter> increment(std::string_view key, std::chrono::seconds window);
    // One counter of increment_all_below: `key` may hold at most `max` counts per `window`.
    struct Bound {
        std::string key;
        std::int64_t max = 0;
        std::chrono::seconds window{0};
    };
    // In one write transaction: when every counter of `bounds` is below its `max`, adds one to
    // each (as increment does) and answers true; otherwise changes nothing and answers false.
    // Checking and counting in one step is what keeps requests that arrive together from all
    // passing a check made before any of them was counted.
    Result<bool> increment_all_below(const std::vector<Bound>& bounds);
    // Takes one count back from a live counter (never below zero); nothing when absent.
    Result<void> decrement(std::string_view key);
    // The live counter of `key`; nothing when absent or expired.
    Result<std::optional<Counter>> counter(std::string_view key);

    // Deletes every expired entry; returns how many.
    Result<std::int64_t> prune_expired();

  private:
    Database& database_;
};

} // namespace bilumo::framework::database
