#pragma once

#include "framework/database/database.hpp"
#include "framework/result.hpp"
#include "framework/time/clock.hpp"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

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
    // The live counter of `key`; nothing when absent or expired.
    Result<std::optional<Counter>> counter(std::string_view key);

    // Deletes every expired entry; returns how many.
    Result<std::int64_t> prune_expired();

  private:
    Database& database_;
};

} // namespace bilumo::framework::database
