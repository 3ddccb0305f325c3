/*
 * Exercises write transactions, the connection pool and commit groups against a real temporary
 * SQLite database. The fixtures share one pattern: SetUp creates three tables through a
 * transaction, a test then writes through begin(), and rows() or bodies() checks the outcome
 * through a separate read, so what they see is committed state. Derived fixtures only swap the
 * DatabaseOptions, for a short lock timeout or a long commit window. Tests with several writers
 * hold the write lock first, queue threads behind it, and then commit the holder to set them
 * going; results written by those threads are read after join().
 */
#include "framework/database/transaction.hpp"

#include "framework/database/database.hpp"
#include "framework/database/sqlite_failure.hpp"
#include "framework/database/testing.hpp"
#include "framework/time/time_text.hpp"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace bilumo::framework::database {
namespace {

using namespace std::chrono_literals;

// Goes through Database::read, not through a transaction's connection, so an open writer's
// uncommitted rows are not counted. COUNT(*) yields exactly one row even for an empty table, so a
// step that did not fail has a column to read.
Result<std::int64_t> count_rows(Database& database) {
    return database.read([](Connection& connection) -> Result<std::int64_t> {
        auto statement = connection.query("SELECT COUNT(*) FROM notes");
        if (!statement) return statement.error();
        auto step = statement->step();
        if (!step) return step.error();
        return statement->column_int64(0);
    });
}

// GoogleTest builds a new fixture for each test, so tests never see each other's rows.
// Transactions are locals of the test body and are destroyed before database_, which they need
// because their destructor calls back into the owning Database.
class TransactionTest : public ::testing::Test {
  protected:
    // Derived fixtures pass their own options here, because the database is already open by the
    // time SetUp runs.
    explicit TransactionTest(DatabaseOptions options = {}) : database_(std::move(options)) {}
    // A fatal assertion in SetUp keeps the test body from running, so no test works on a missing
    // schema.
    void SetUp() override {
        auto transaction = database_->begin();
        ASSERT_TRUE(transaction) << transaction.error().message();
        // The UNIQUE body gives tests a statement that fails at once, while the deferred foreign
        // key gives them a change that is accepted when run and fails only when the transaction is
        // committed.
        ASSERT_TRUE(transaction->connection().exec(
            "CREATE TABLE notes (id INTEGER PRIMARY KEY, body TEXT NOT NULL UNIQUE, at TEXT);"
            "CREATE TABLE parents (id INTEGER PRIMARY KEY);"
            "CREATE TABLE children (id INTEGER PRIMARY KEY, parent_id INTEGER NOT NULL "
            "REFERENCES parents (id) DEFERRABLE INITIALLY DEFERRED);"));
        ASSERT_TRUE(transaction->commit());
    }
    // A failed read is reported and then returned as -1, which no real count can equal, so a
    // caller comparing against 0 cannot pass by accident.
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
        // Calling rows() from inside the hook records what a reader sees at that moment: "first:1"
        // means the COMMIT was already done, whereas "first:0" would mean the hook ran too early.
        transaction->after_commit([&] { calls.push_back("first:" + std::to_string(rows())); });
        transaction->after_commit([&] { calls.push_back("second"); });
        transaction->after_commit([&] { calls.push_back("third"); });
        EXPECT_TRUE(calls.empty());
        // Commit marks the transaction closed, so the destructor at the end of this block finds
        // nothing to undo and the row stays.
        ASSERT_TRUE(transaction->commit());
        EXPECT_FALSE(transaction->is_open());
    }
    // The first hook already saw the committed row.
    EXPECT_EQ(calls, (std::vector<std::string>{"first:1", "second", "third"}));
    EXPECT_EQ(rows(), 1);
}

// A whole write transaction is begun and committed inside the snapshot callback. The table starts
// empty, so both counts taken in the snapshot are 0, and the read made after it gives 1.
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
            // The second count must come after the commit above; taken earlier it would equal the
            // first whether or not the snapshot isolates its reads.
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
        // Nothing commits this transaction, so leaving the block runs the destructor, whose
        // rollback clears the hooks before it undoes the insert.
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
    // Commit on a closed transaction returns a failure before it touches the lock or the owner, so
    // this call cannot store the row that was rolled back.
    EXPECT_FALSE(transaction->commit());
    EXPECT_FALSE(ran);
    EXPECT_EQ(rows(), 0);
    // The first transaction object is still alive here, so this begin() succeeds only if
    // rollback() itself gave up the write lock rather than leaving that to the destructor.
    auto next = database_->begin();
    EXPECT_TRUE(next) << next.error().message();
}

// No parent with id 7 exists, yet the insert into children succeeds because its constraint is
// deferred. The failure then surfaces from commit() and takes the valid note with it, hence the
// expected count of 0.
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
    // Commit clears the open flag before it ends the change, so a failed commit also leaves the
    // transaction closed and the destructor does not try to undo it again.
    EXPECT_FALSE(transaction->is_open());
    EXPECT_EQ(rows(), 0);
    EXPECT_TRUE(database_->begin());
}

// The test clock is moved 90 seconds after begin(). Had now() or now_text() read the clock again,
// the text would be "2026-01-15 03:01:30" instead of the expected 03:00:00.
TEST_F(TransactionTest, ReadsTheClockOnceAtBegin) {
    auto begun_at = database_.clock().now();
    auto transaction = database_->begin();
    ASSERT_TRUE(transaction);
    database_.clock().advance(90s);
    EXPECT_EQ(transaction->now(), begun_at);
    EXPECT_EQ(transaction->now_text(), time::to_stored(begun_at));
    EXPECT_EQ(transaction->now_text(), "2026-01-15 03:00:00");
}

// SQLite undoes only the failing statement on a constraint violation by default, so the first
// "same" survives. With "other" added, two rows are committed.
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
    // Real elapsed time is measured with steady_clock, since the database's own test clock moves
    // only when told to. A reader waiting for the writer would be stuck here, because this same
    // thread commits further down.
    auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(rows(), 0); // sees the last committed state, at once
    EXPECT_LT(std::chrono::steady_clock::now() - started, 1s);
    ASSERT_TRUE(transaction->commit());
    EXPECT_EQ(rows(), 1);
}

// The hook begins a second transaction on the thread that is still inside commit(). If the lock
// were held at that point, the thread would be waiting for itself and begin() would fail. The
// nested transaction is rolled back when the hook returns.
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

// Sixteen threads of 20 inserts must leave 16 * 20 = 320 rows. Each body is "writer/index", such
// as "3/17", so no two collide on the UNIQUE column and a counted failure comes from the locking
// or committing.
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
                // When the insert fails, commit() is skipped by the short circuit and the
                // transaction's destructor rolls back at the end of the iteration, which frees the
                // lock for the next writer.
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
    // Static because it runs to build the argument for the base constructor, before any member of
    // the fixture exists.
    static DatabaseOptions short_lock() {
        DatabaseOptions options;
        options.write_lock_timeout = 200ms;
        return options;
    }
};

TEST_F(ShortLockTest, BeginFailsAsInternalWhenTheWriteLockIsNotHadInTime) {
    auto holder = database_->begin();
    ASSERT_TRUE(holder);
    // Transaction cannot be default-constructed or assigned, so the optional lets the other thread
    // build the result in place. The join() below comes before the first read of it, so no further
    // locking is needed.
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
    // The waiter must have used up the full 200 ms timeout; an immediate refusal would give the
    // same error code but fail here.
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
    // The three endings run in turn on one database. Only the commit case inserts a row and it
    // comes first, so the count of 1 holds and the UNIQUE body 'x' is not repeated.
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
        // Holding the leases in this vector is what ends the loop: each one keeps its connection
        // out of the pool, so the idle count falls to 0. Dropped at once, a connection would go
        // back and the loop would never finish.
        std::vector<PooledConnection> idle;
        while (database_->idle_connection_count() > 0) idle.push_back(*database_->connection());
        for (auto& connection : idle) EXPECT_EQ(synchronous_of(connection.get()), kFull);
        // The pool check above does not cover the connection that transactions write on, so a
        // default begin() checks that it is back at FULL too.
        auto next = database_->begin();
        ASSERT_TRUE(next);
        EXPECT_EQ(synchronous_of(next->connection()), kFull);
    }
}

// With room for two idle connections, three simultaneous leases still succeed, and afterwards one
// of the three is not kept. The second half shows that a lease taken right after another was
// returned gets that same connection.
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
        // Counted while the lease is out, so an unchanged count after the block means the
        // connection with the open BEGIN did not go back to the idle ones.
        idle_before = database->idle_connection_count();
        leaked = &lease->get();
        ASSERT_TRUE(lease->get().exec("BEGIN"));
    }
    EXPECT_EQ(database->idle_connection_count(), idle_before);
    (void)leaked;
}

// A commit group with a window long enough that only the test decides who joins it.
class CommitGroupTest : public TransactionTest {
  protected:
    CommitGroupTest() : TransactionTest(long_window()) {}
    static DatabaseOptions long_window() {
        DatabaseOptions options;
        options.commit_window = std::chrono::minutes(10);
        return options;
    }
    // Runs `work` on a thread of its own and returns once `position` writers wait for the lock.
    std::thread queued(std::size_t position, std::function<void()> work) {
        // Call this only while another writer holds the lock, with positions counting up from 1.
        // The new thread then has to queue, and waiting for the count before returning fixes the
        // order of the writers; with the lock free the count might never reach the position and
        // the loop would spin on. The caller must join the returned thread.
        std::thread thread(std::move(work));
        while (database_->waiting_writers() < position) std::this_thread::yield();
        return thread;
    }
    // Sorted by body, so the result does not depend on the order in which the writers inserted. A
    // failed read is reported and gives an empty list.
    std::vector<std::string> bodies() {
        auto read = database_->read([](Connection& connection) -> Result<std::vector<std::string>> {
            std::vector<std::string> found;
            auto statement = connection.query("SELECT body FROM notes ORDER BY body");
            if (!statement) return statement.error();
            while (true) {
                auto step = statement->step();
                if (!step) return step.error();
                if (*step == Step::done) return found;
                found.push_back(statement->column_text(0));
            }
        });
        EXPECT_TRUE(read) << read.error().message();
        return read ? *read : std::vector<std::string>{};
    }
};

// Three writers meet in one group: one COMMIT for all, and the one whose change failed takes only
// its own change back with it.
TEST_F(CommitGroupTest, OneCommitForTheGroupAndAFailedMemberUndoesOnlyItsOwnChange) {
    const WriteCounts before = database_->write_counts();
    std::mutex mutex;
    std::vector<std::string> hooks;
    const auto hook = [&](std::string name) {
        return [&, name] {
            // Hooks run on the thread that called commit(), here the test's thread and the last
            // writer's, possibly at the same time. That is why the list is guarded here and sorted
            // before it is compared.
            std::lock_guard guard(mutex);
            hooks.push_back(name);
        };
    };
    auto holder = database_->begin();
    ASSERT_TRUE(holder);
    ASSERT_TRUE(holder->connection().run("INSERT INTO notes (body) VALUES (?)", "first"));
    holder->after_commit(hook("first"));

    std::thread failing = queued(1, [&] {
        auto transaction = database_->begin();
        // A fatal assertion inside a thread's lambda leaves only that lambda, so the test goes on
        // to its joins.
        ASSERT_TRUE(transaction);
        ASSERT_TRUE(transaction->connection().run("INSERT INTO notes (body) VALUES (?)", "second"));
        // Sees the first member's change, which it may not repeat.
        auto repeated =
            transaction->connection().run("INSERT INTO notes (body) VALUES (?)", "first");
        EXPECT_TRUE(!repeated && is_unique_violation(repeated.error()));
        transaction->after_commit(hook("second"));
        // Rollback also waits for the outcome of the group when it is given one, even though
        // nothing of this member is kept.
        transaction->rollback();
    });
    Result<void> last_committed = ok();
    std::thread last = queued(2, [&] {
        auto transaction = database_->begin();
        ASSERT_TRUE(transaction);
        ASSERT_TRUE(transaction->connection().run("INSERT INTO notes (body) VALUES (?)", "third"));
        transaction->after_commit(hook("third"));
        last_committed = transaction->commit();
    });
    // Both other writers are already queued at this point, so they can join the group that the
    // holder opened before it is committed.
    EXPECT_TRUE(holder->commit());
    failing.join();
    last.join();
    EXPECT_TRUE(last_committed);
    EXPECT_EQ(bodies(), (std::vector<std::string>{"first", "third"}));
    std::sort(hooks.begin(), hooks.end());
    EXPECT_EQ(hooks, (std::vector<std::string>{"first", "third"}));
    const WriteCounts after = database_->write_counts();
    // The rolled-back member counts as a transaction too: three transactions, one COMMIT.
    EXPECT_EQ(after.transactions - before.transactions, 3u);
    EXPECT_EQ(after.commits - before.commits, 1u);
}

// When the group's COMMIT fails, every member hears the failure and nothing of any is stored;
// the next transaction starts afresh.
TEST_F(CommitGroupTest, AFailedCommitFailsEveryMemberAndStoresNothing) {
    std::atomic<int> hooks_run{0};
    auto holder = database_->begin();
    ASSERT_TRUE(holder);
    ASSERT_TRUE(holder->connection().run("INSERT INTO notes (body) VALUES (?)", "first"));
    holder->after_commit([&] { ++hooks_run; });
    // A commit hook that refuses turns the group's COMMIT into a failure.
    sqlite3_commit_hook(
        holder->connection().handle(), [](void*) { return 1; }, nullptr);

    // Starts out as success, so the EXPECT_FALSE after the join also fails if the thread never
    // reached its commit().
    Result<void> second_committed = ok();
    std::thread second = queued(1, [&] {
        auto transaction = database_->begin();
        ASSERT_TRUE(transaction);
        ASSERT_TRUE(transaction->connection().run("INSERT INTO notes (body) VALUES (?)", "second"));
        transaction->after_commit([&] { ++hooks_run; });
        second_committed = transaction->commit();
    });
    auto first_committed = holder->commit();
    second.join();
    EXPECT_FALSE(first_committed);
    EXPECT_FALSE(second_committed);
    EXPECT_EQ(hooks_run, 0);
    EXPECT_EQ(rows(), 0);

    auto next = database_->begin();
    ASSERT_TRUE(next);
    // The refusing hook sits on the connection, not on the transaction, and the next transaction
    // gets the same write connection. It has to be removed before the commit below, which it would
    // otherwise refuse as well.
    sqlite3_commit_hook(next->connection().handle(), nullptr, nullptr);
    ASSERT_TRUE(next->connection().run("INSERT INTO notes (body) VALUES (?)", "after"));
    EXPECT_TRUE(next->commit());
    EXPECT_EQ(bodies(), (std::vector<std::string>{"after"}));
}

// Work that writes outside begin() (a restore) gets the lock with the open group committed, so
// its own connection can write at once.
TEST_F(CommitGroupTest, LockWritesCommitsTheOpenGroupFirst) {
    auto holder = database_->begin();
    ASSERT_TRUE(holder);
    ASSERT_TRUE(holder->connection().run("INSERT INTO notes (body) VALUES (?)", "placed"));
    Result<void> wrote = ok();
    std::int64_t seen = -1;
    std::thread restore = queued(1, [&] {
        auto lock = database_->lock_writes();
        ASSERT_TRUE(lock);
        // Read while the lock is held: 1 means the holder's row was committed before lock_writes()
        // returned, and 0 would mean its group was still open.
        seen = rows();
        auto other = database_->connection();
        ASSERT_TRUE(other);
        // SQLite allows one writer at a time, so BEGIN IMMEDIATE on this second connection depends
        // on the group's transaction having ended on the write connection.
        wrote = other->get().exec("BEGIN IMMEDIATE; INSERT INTO notes (body) VALUES ('restored');"
                                  " COMMIT;");
    });
    EXPECT_TRUE(holder->commit());
    restore.join();
    EXPECT_EQ(seen, 1);
    EXPECT_TRUE(wrote) << wrote.error().message();
    EXPECT_EQ(bodies(), (std::vector<std::string>{"placed", "restored"}));
}

// A durable change must not ride in a group that commits without the disk.
TEST_F(CommitGroupTest, ADurableChangeEndsARelaxedGroupFirst) {
    constexpr std::int64_t kFull = 2;
    auto relaxed = database_->begin(Durability::relaxed);
    ASSERT_TRUE(relaxed);
    ASSERT_TRUE(relaxed->connection().run("INSERT INTO notes (body) VALUES (?)", "session"));
    std::int64_t durability = -1;
    std::thread full = queued(1, [&] {
        auto transaction = database_->begin();
        ASSERT_TRUE(transaction);
        // Read inside the transaction, because the level that matters is the one in force when its
        // own group commits.
        durability = synchronous_of(transaction->connection());
        ASSERT_TRUE(transaction->connection().run("INSERT INTO notes (body) VALUES (?)", "order"));
        EXPECT_TRUE(transaction->commit());
    });
    // Taken once the second writer is queued but before the relaxed commit, so both COMMITs fall
    // into the difference. A shared group would give 1 instead of 2.
    const WriteCounts before = database_->write_counts();
    EXPECT_TRUE(relaxed->commit());
    full.join();
    EXPECT_EQ(durability, kFull);
    EXPECT_EQ(database_->write_counts().commits - before.commits, 2u);
    EXPECT_EQ(rows(), 2);
}

} // namespace
} // namespace bilumo::framework::database
