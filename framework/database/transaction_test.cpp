#include "framework/database/transaction.hpp"

#include "framework/database/database.hpp"
#include "framework/database/sqlite_failure.hpp"
#include "framework/database/testing.hpp"
#include "framework/time/time_text.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace bilumo::framework::database {
namespace {

using namespace std::chrono_literals;

Result<std::int64_t> count_rows(Database& database) {
    return database.read([](Connection& connection) -> Result<std::int64_t> {
        auto statement = connection.query("SELECT COUNT(*) FROM notes");
        if (!statement) return statement.error();
        auto step = statement->step();
        if (!step) return step.error();
        return statement->column_int64(0);
    });
}

class TransactionTest : public ::testing::Test {
  protected:
    explicit TransactionTest(DatabaseOptions options = {}) : database_(std::move(options)) {}
    void SetUp() override {
        auto transaction = database_->begin();
        ASSERT_TRUE(transaction) << transaction.error().message();
        ASSERT_TRUE(transaction->connection().exec(
            "CREATE TABLE notes (id INTEGER PRIMARY KEY, body TEXT NOT NULL UNIQUE, at TEXT);"
            "CREATE TABLE parents (id INTEGER PRIMARY KEY);"
            "CREATE TABLE children (id INTEGER PRIMARY KEY, parent_id INTEGER NOT NULL "
            "REFERENCES parents (id) DEFERRABLE INITIALLY DEFERRED);"));
        ASSERT_TRUE(transaction->commit());
    }
    std::int64_t rows() {
        auto count = count_rows(*database_);
        EXPECT_TRUE(count) << count.error().message();
        return count ? *count : -1;
    }

    testing::TemporaryDatabase database_;
};

TEST_F(TransactionTest, CommitMakesChangesVisibleAndThenRunsHooksInOrder) {
    std::vector<std::string> calls;
    {
        auto transaction = database_->begin();
        ASSERT_TRUE(transaction);
        ASSERT_TRUE(transaction->connection().run("INSERT INTO notes (body) VALUES (?)", "one"));
        transaction->after_commit([&] { calls.push_back("first:" + std::to_string(rows())); });
        transaction->after_commit([&] { calls.push_back("second"); });
        transaction->after_commit([&] { calls.push_back("third"); });
        EXPECT_TRUE(calls.empty());
        ASSERT_TRUE(transaction->commit());
        EXPECT_FALSE(transaction->is_open());
    }
    // The first hook already saw the committed row.
    EXPECT_EQ(calls, (std::vector<std::string>{"first:1", "second", "third"}));
    EXPECT_EQ(rows(), 1);
}

TEST_F(TransactionTest, ASnapshotReadDoesNotSeeACommitMadeWhileItRuns) {
    auto counts = database_->snapshot(
        [&](Connection& connection) -> Result<std::pair<std::int64_t, std::int64_t>> {
            auto count = [&connection]() -> std::int64_t {
                auto statement = connection.query("SELECT COUNT(*) FROM notes");
                EXPECT_TRUE(statement && statement->step());
                return statement->column_int64(0);
            };
            const std::int64_t before = count();
            auto transaction = database_->begin();
            EXPECT_TRUE(
                transaction->connection().run("INSERT INTO notes (body) VALUES (?)", "new"));
            EXPECT_TRUE(transaction->commit());
            return std::pair{before, count()};
        });
    ASSERT_TRUE(counts);
    EXPECT_EQ(counts->first, counts->second);
    EXPECT_EQ(*count_rows(*database_), counts->first + 1); // visible once the snapshot ended
}

TEST_F(TransactionTest, DestructorRollsBackAndDropsHooks) {
    bool ran = false;
    {
        auto transaction = database_->begin();
        ASSERT_TRUE(transaction);
        ASSERT_TRUE(transaction->connection().run("INSERT INTO notes (body) VALUES (?)", "lost"));
        transaction->after_commit([&] { ran = true; });
    }
    EXPECT_FALSE(ran);
    EXPECT_EQ(rows(), 0);
}

TEST_F(TransactionTest, ExplicitRollbackDropsHooksAndReleasesTheLock) {
    bool ran = false;
    auto transaction = database_->begin();
    ASSERT_TRUE(transaction);
    ASSERT_TRUE(transaction->connection().run("INSERT INTO notes (body) VALUES (?)", "lost"));
    transaction->after_commit([&] { ran = true; });
    transaction->rollback();
    EXPECT_FALSE(transaction->is_open());
    EXPECT_FALSE(transaction->commit());
    EXPECT_FALSE(ran);
    EXPECT_EQ(rows(), 0);
    auto next = database_->begin();
    EXPECT_TRUE(next) << next.error().message();
}

TEST_F(TransactionTest, FailedCommitRollsBackAndDropsHooks) {
    bool ran = false;
    auto transaction = database_->begin();
    ASSERT_TRUE(transaction);
    ASSERT_TRUE(transaction->connection().run("INSERT INTO notes (body) VALUES (?)", "lost"));
    // A deferred foreign key is only checked at COMMIT.
    ASSERT_TRUE(transaction->connection().run("INSERT INTO children (parent_id) VALUES (?)", 7));
    transaction->after_commit([&] { ran = true; });
    auto committed = transaction->commit();
    ASSERT_FALSE(committed);
    EXPECT_TRUE(is_foreign_key_violation(committed.error()));
    EXPECT_FALSE(ran);
    EXPECT_FALSE(transaction->is_open());
    EXPECT_EQ(rows(), 0);
    EXPECT_TRUE(database_->begin());
}

TEST_F(TransactionTest, ReadsTheClockOnceAtBegin) {
    auto begun_at = database_.clock().now();
    auto transaction = database_->begin();
    ASSERT_TRUE(transaction);
    database_.clock().advance(90s);
    EXPECT_EQ(transaction->now(), begun_at);
    EXPECT_EQ(transaction->now_text(), time::to_stored(begun_at));
    EXPECT_EQ(transaction->now_text(), "2026-01-15 03:00:00");
}

TEST_F(TransactionTest, UniqueViolationInsideATransactionIsRecognised) {
    auto transaction = database_->begin();
    ASSERT_TRUE(transaction);
    ASSERT_TRUE(transaction->connection().run("INSERT INTO notes (body) VALUES (?)", "same"));
    auto again = transaction->connection().run("INSERT INTO notes (body) VALUES (?)", "same");
    ASSERT_FALSE(again);
    EXPECT_TRUE(is_unique_violation(again.error()));
    // The transaction is still usable after a failed statement.
    ASSERT_TRUE(transaction->connection().run("INSERT INTO notes (body) VALUES (?)", "other"));
    ASSERT_TRUE(transaction->commit());
    EXPECT_EQ(rows(), 2);
}

TEST_F(TransactionTest, ReadersAreNotBlockedByAnOpenWriteTransaction) {
    auto transaction = database_->begin();
    ASSERT_TRUE(transaction);
    ASSERT_TRUE(transaction->connection().run("INSERT INTO notes (body) VALUES (?)", "pending"));
    auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(rows(), 0); // sees the last committed state, at once
    EXPECT_LT(std::chrono::steady_clock::now() - started, 1s);
    ASSERT_TRUE(transaction->commit());
    EXPECT_EQ(rows(), 1);
}

TEST_F(TransactionTest, HooksRunAfterTheWriteLockIsReleased) {
    bool nested_began = false;
    auto transaction = database_->begin();
    ASSERT_TRUE(transaction);
    transaction->after_commit([&] {
        auto nested = database_->begin();
        nested_began = static_cast<bool>(nested);
    });
    ASSERT_TRUE(transaction->commit());
    EXPECT_TRUE(nested_began);
}

TEST_F(TransactionTest, WritersAreSerialisedAndAllSucceed) {
    constexpr int kWriters = 16;
    constexpr int kEach = 20;
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int w = 0; w < kWriters; ++w) {
        threads.emplace_back([&, w] {
            for (int i = 0; i < kEach; ++i) {
                auto transaction = database_->begin();
                if (!transaction) {
                    ++failures;
                    continue;
                }
                if (!transaction->connection().run("INSERT INTO notes (body) VALUES (?)",
                                                   std::to_string(w) + "/" + std::to_string(i)) ||
                    !transaction->commit()) {
                    ++failures;
                }
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(rows(), kWriters * kEach);
}

class ShortLockTest : public TransactionTest {
  protected:
    ShortLockTest() : TransactionTest(short_lock()) {}
    static DatabaseOptions short_lock() {
        DatabaseOptions options;
        options.write_lock_timeout = 200ms;
        return options;
    }
};

TEST_F(ShortLockTest, BeginFailsAsInternalWhenTheWriteLockIsNotHadInTime) {
    auto holder = database_->begin();
    ASSERT_TRUE(holder);
    std::optional<Result<Transaction>> waiter;
    auto started = std::chrono::steady_clock::now();
    std::thread other([&] { waiter.emplace(database_->begin()); });
    other.join();
    auto waited = std::chrono::steady_clock::now() - started;
    ASSERT_TRUE(waiter.has_value());
    ASSERT_FALSE(*waiter);
    EXPECT_EQ(waiter->error().kind, Failure::Kind::internal);
    EXPECT_EQ(waiter->error().code, kWriteLockTimeout);
    EXPECT_TRUE(is_busy(waiter->error()));
    EXPECT_GE(waited, 200ms);
    ASSERT_TRUE(holder->commit());
    EXPECT_TRUE(database_->begin());
}

std::int64_t synchronous_of(Connection& connection) {
    auto statement = connection.query("PRAGMA synchronous");
    if (!statement || !statement->step()) return -1;
    return statement->column_int64(0);
}

// A relaxed transaction must never leave a pooled connection committing without the disk: the
// next business transaction on it would then be lost to a power cut.
TEST_F(ShortLockTest, ARelaxedTransactionLeavesNoPooledConnectionRelaxed) {
    constexpr std::int64_t kNormal = 1, kFull = 2;
    enum class End { commit, rollback, lock_timeout };
    for (End end : {End::commit, End::rollback, End::lock_timeout}) {
        SCOPED_TRACE(static_cast<int>(end));
        if (end == End::lock_timeout) {
            auto holder = database_->begin();
            ASSERT_TRUE(holder);
            std::thread other([&] { EXPECT_FALSE(database_->begin(Durability::relaxed)); });
            other.join();
            ASSERT_TRUE(holder->commit());
        } else {
            auto relaxed = database_->begin(Durability::relaxed);
            ASSERT_TRUE(relaxed) << relaxed.error().message();
            EXPECT_EQ(synchronous_of(relaxed->connection()), kNormal);
            if (end == End::commit) {
                ASSERT_TRUE(relaxed->connection().exec("INSERT INTO notes (body) VALUES ('x')"));
                ASSERT_TRUE(relaxed->commit());
                EXPECT_EQ(count_rows(*database_).value(), 1);
            } else {
                relaxed->rollback();
            }
        }
        std::vector<PooledConnection> idle;
        while (database_->idle_connection_count() > 0) idle.push_back(*database_->connection());
        for (auto& connection : idle) EXPECT_EQ(synchronous_of(connection.get()), kFull);
        auto next = database_->begin();
        ASSERT_TRUE(next);
        EXPECT_EQ(synchronous_of(next->connection()), kFull);
    }
}

TEST(DatabasePool, ReusesIdleConnectionsAndOpensMoreWhenAllAreBusy) {
    testing::TemporaryDatabase database(testing::with_idle_connections(2));
    {
        auto a = database->connection();
        auto b = database->connection();
        auto c = database->connection();
        ASSERT_TRUE(a && b && c);
        EXPECT_NE(&a->get(), &b->get());
        EXPECT_NE(&b->get(), &c->get());
    }
    EXPECT_EQ(database->idle_connection_count(), 2U);
    Connection* first = nullptr;
    {
        auto a = database->connection();
        first = &a->get();
    }
    auto again = database->connection();
    EXPECT_EQ(&again->get(), first);
}

TEST(DatabasePool, ConnectionLeftInsideATransactionIsNotReused) {
    testing::TemporaryDatabase database;
    Connection* leaked = nullptr;
    std::size_t idle_before = 0;
    {
        auto lease = database->connection();
        ASSERT_TRUE(lease);
        idle_before = database->idle_connection_count();
        leaked = &lease->get();
        ASSERT_TRUE(lease->get().exec("BEGIN"));
    }
    EXPECT_EQ(database->idle_connection_count(), idle_before);
    (void)leaked;
}

} // namespace
} // namespace bilumo::framework::database
