/*
 * Limits attempts by keeping a counter per key in the cache store, under a common prefix. The
 * limiter holds no counts itself: its methods turn the key into a cache key, call the store and
 * hand a store failure back to the caller.
 */
#include "framework/auth/rate_limiter.hpp"

#include <string>

namespace bilumo::framework::auth {

namespace {

// Keeps the limiter's counters apart from other entries of the cache.
std::string cache_key(std::string_view key) {
    std::string text = "rate_limit:";
    text.append(key);
    return text;
}

} // namespace

Result<bool> RateLimiter::attempt(const std::vector<Limit>& limits) {
    std::vector<bilumo::framework::database::CacheStore::Bound> bounds;
    bounds.reserve(limits.size());
    for (const auto& limit : limits) {
        bounds.push_back({cache_key(limit.key), limit.max, limit.window});
    }
    return cache_.increment_all_below(bounds);
}

Result<void> RateLimiter::refund(std::string_view key) {
    return cache_.decrement(cache_key(key));
}

// Reads without counting. Reaching max is already too many: with max 5, a count of 4 gives false
// and 5 gives true.
Result<bool> RateLimiter::too_many(std::string_view key, std::int64_t max) {
    auto count = attempts(key);
    if (!count) return count.error();
    return *count >= max;
}

Result<std::int64_t> RateLimiter::hit(std::string_view key, std::chrono::seconds window) {
    auto counter = cache_.increment(cache_key(key), window);
    if (!counter) return counter.error();
    return counter->count;
}

// Two checks: the outer one is for a failed lookup, the inner one for a key without a counter,
// which counts as 0.
Result<std::int64_t> RateLimiter::attempts(std::string_view key) {
    auto counter = cache_.counter(cache_key(key));
    if (!counter) return counter.error();
    return *counter ? (*counter)->count : std::int64_t{0};
}

Result<void> RateLimiter::clear(std::string_view key) {
    return cache_.forget(cache_key(key));
}

Result<std::chrono::seconds> RateLimiter::available_in(std::string_view key) {
    auto counter = cache_.counter(cache_key(key));
    if (!counter) return counter.error();
    if (!*counter) return std::chrono::seconds(0);
    // Negative once the counter has expired, hence the floor below: 30 s ahead gives 30, 5 s past
    // gives 0.
    const auto left = (*counter)->expires_at - database_.clock().now();
    return left > std::chrono::seconds(0) ? std::chrono::seconds(left) : std::chrono::seconds(0);
}

} // namespace bilumo::framework::auth
