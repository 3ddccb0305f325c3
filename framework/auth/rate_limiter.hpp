#pragma once

#include "framework/database/cache_store.hpp"
#include "framework/database/database.hpp"
#include "framework/result.hpp"

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace bilumo::framework::auth {

// Attempts per key in fixed windows, kept in the database cache so that counts survive a restart
// and every request thread sees the same ones. A hit is one write transaction, so hits that
// arrive together are all counted.
class RateLimiter {
  public:
    explicit RateLimiter(bilumo::framework::database::Database& database)
        : database_(database), cache_(database) {}

    // One limit an attempt is counted against: at most `max` hits of `key` per `window`.
    struct Limit {
        std::string key;
        std::int64_t max = 0;
        std::chrono::seconds window{0};
    };
    // Counts one attempt against every limit at once, before the expensive check it guards, so
    // that attempts arriving together cannot all pass. False (nothing counted) when any limit is
    // already used up; the caller refuses the attempt then. A successful attempt gives its count
    // back with clear() or refund().
    [[nodiscard]] Result<bool> attempt(const std::vector<Limit>& limits);
    // Takes back one counted hit of `key` (a success that must not use up a shared limit).
    Result<void> refund(std::string_view key);
    // True when `key` already had `max` or more hits in its current window.
    [[nodiscard]] Result<bool> too_many(std::string_view key, std::int64_t max);
    // Counts one attempt; the first of a window opens it for `window`. Returns the new count.
    Result<std::int64_t> hit(std::string_view key, std::chrono::seconds window);
    // Hits in the current window (0 when none).
    [[nodiscard]] Result<std::int64_t> attempts(std::string_view key);
    // Forgets the key's hits (after a successful sign-in).
    Result<void> clear(std::string_view key);
    // Time until the current window of `key` ends; zero when it has none.
    [[nodiscard]] Result<std::chrono::seconds> available_in(std::string_view key);

  private:
    bilumo::framework::database::Database& database_;
    bilumo::framework::database::CacheStore cache_;
};

} // namespace bilumo::framework::auth
