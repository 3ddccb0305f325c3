/*
 * Checks the cache against a temporary database whose clock moves only when a test advances it, so
 * expirations can be tested to the exact second without waiting. Each test starts with an empty
 * table and walks the clock across the end of an entry's life.
 */
#include "framework/database/cache_store.hpp"

#include "framework/database/testing.hpp"
#include "framework/time/time_text.hpp"

#include <gtest/gtest.h>

namespace bilumo::framework::database {
namespace {

using namespace std::chrono_literals;

class CacheStoreTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The same shape as migration 0001_01_01_000001_create_cache_table.
        auto transaction = database_->begin();
        ASSERT_TRUE(transaction);
        ASSERT_TRUE(transaction->connection().exec(
            "CREATE TABLE cache (key TEXT NOT NULL PRIMARY KEY, value TEXT NOT NULL, expiration "
            "TEXT NOT NULL) STRICT;"));
        ASSERT_TRUE(transaction->commit());
    }
    testing::TemporaryDatabase database_;
    // Must follow database_, since its initializer already uses the database. The table is created
    // later, in SetUp, before any call on the cache.
    CacheStore cache_{database_.get()};
};

TEST_F(CacheStoreTest, PutGetExpireAndForget) {
    EXPECT_EQ(*cache_.get("k"), std::nullopt);
    ASSERT_TRUE(cache_.put("k", "v1", 60s));
    EXPECT_EQ(*cache_.get("k"), "v1");
    ASSERT_TRUE(cache_.put("k", "v2", 60s));
    EXPECT_EQ(*cache_.get("k"), "v2");
    // The second put restarted the 60 seconds at the same instant, so 59 seconds leave the entry
    // live and one more ends it.
    database_.clock().advance(59s);
    EXPECT_EQ(*cache_.get("k"), "v2");
    database_.clock().advance(1s);
    EXPECT_EQ(*cache_.get("k"), std::nullopt); // expired at exactly now + ttl

    ASSERT_TRUE(cache_.put("gone", "x", 60s));
    ASSERT_TRUE(cache_.forget("gone"));
    EXPECT_EQ(*cache_.get("gone"), std::nullopt);
    // Forgetting an unknown key succeeds, because a DELETE that matches no row is not an error.
    EXPECT_TRUE(cache_.forget("never-there"));
}

TEST_F(CacheStoreTest, IncrementCountsWithinAFixedWindow) {
    auto start = database_.clock().now();
    auto first = cache_.increment("login|1.2.3.4", 60s);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->count, 1);
    EXPECT_EQ(first->expires_at, start + 60s);
    database_.clock().advance(30s);
    auto second = cache_.increment("login|1.2.3.4", 60s);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->count, 2);
    EXPECT_EQ(second->expires_at, start + 60s); // the window does not slide
    auto seen = cache_.counter("login|1.2.3.4");
    ASSERT_TRUE(seen && *seen);
    EXPECT_EQ((*seen)->count, 2);

    // Now at start + 60s, exactly the window's end, so the counter is gone. The next increment
    // opens a window of its own, from here to start + 120s.
    database_.clock().advance(30s);
    EXPECT_EQ(*cache_.counter("login|1.2.3.4"), std::nullopt);
    auto fresh = cache_.increment("login|1.2.3.4", 60s);
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->count, 1);
    EXPECT_EQ(fresh->expires_at, start + 120s);
}

TEST_F(CacheStoreTest, PruneRemovesOnlyExpiredEntries) {
    ASSERT_TRUE(cache_.put("short", "a", 10s));
    ASSERT_TRUE(cache_.put("long", "b", 100s));
    // At 50 seconds the 10-second entry is past its end and the 100-second one has half its life
    // left.
    database_.clock().advance(50s);
    auto pruned = cache_.prune_expired();
    ASSERT_TRUE(pruned);
    EXPECT_EQ(*pruned, 1);
    EXPECT_EQ(*cache_.get("long"), "b");
}

} // namespace
} // namespace bilumo::framework::database
