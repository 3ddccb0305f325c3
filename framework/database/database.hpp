#pragma once

#include "framework/database/connection.hpp"
#include "framework/database/fifo_lock.hpp"
#include "framework/database/pooled_connection.hpp"
#include "framework/database/transaction.hpp"
#include "framework/result.hpp"
#include "framework/time/clock.hpp"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

namespace bilumo::framework::database {

struct DatabaseOptions {
    std::filesystem::path file;
    // Idle connections kept open for reuse; more are opened when all are in use (a reader never
    // waits for another reader), and the surplus is closed when returned.
    std::size_t max_idle_connections = 8;
    // How long a write transaction waits for the in-process write lock before failing.
    std::chrono::milliseconds write_lock_timeout{5000};
    // A commit group takes in the changes of writers already waiting for the lock for this long
    // after it began, and at most this many, before it commits.
    std::chrono::microseconds commit_window{1000};
    std::size_t commit_group_limit = 64;
};

// How often the write path did its costly steps, since the database was opened.
struct WriteCounts {
    std::uint64_t transactions = 0; // write transactions begun (write-lock acquisitions)
    std::uint64_t commits = 0;      // COMMITs run
};

// The changes one COMMIT makes durable together, and how its members learn the outcome.
struct CommitGroup {
    Durability durability = Durability::full;
    std::chrono::steady_clock::time_point began;
    std::size_t members = 0; // changes released into the group and waiting for its COMMIT

    std::mutex mutex;
    std::condition_variable settled_changed;
    bool settled = false;
    std::optional<Failure> failure;

    // Blocks until the group's COMMIT (or its loss) is done; answers its failure, if any.
    [[nodiscard]] Result<void> outcome();
};

// The database: file, connection pool, clock, and the one fair write lock. Thread-safe.
// Must outlive every PooledConnection and Transaction it handed out.
//
// Group commit: every write transaction runs on one write connection, inside its own SAVEPOINT of
// the commit group (one SQLite transaction) that is open. A transaction that ends while other
// writers wait for the lock, and while the group is younger than commit_window, hands the lock
// (and the open group) straight to the next writer in line and waits; the one that ends with
// nobody waiting, or past the window, COMMITs the group, so one fsync makes all its changes
// durable, and every member is answered only then: with success, or with the COMMIT's failure and
// nothing of the group stored. A change that fails or is rolled back undoes only its savepoint.
// While the write lock is free no group is open.
class Database {
  public:
    // Sets up the pool without touching the file: the first connection opens (creating it if
    // needed) and configures it, so a missing or damaged file fails at first use. Fails only
    // when no file is given.
    static Result<std::unique_ptr<Database>> open(DatabaseOptions options,
                                                  const time::Clock& clock);

    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;
    ~Database();

    // A write transaction: waits (FIFO) for the write lock, at most write_lock_timeout, then
    // joins the open commit group or begins one (BEGIN IMMEDIATE). Fails as internal (code
    // kWriteLockTimeout) when the lock is not had in time, or with SQLite's failure. A relaxed
    // transaction's group commits without waiting for the disk (synchronous=NORMAL): it survives
    // a crash of the process but a power cut may undo it, until the next full commit or
    // checkpoint syncs the log. A relaxed transaction joins a full group (and is then as durable
    // as it); a full one ends an open relaxed group first. Never relaxed for business data.
    Result<Transaction> begin(Durability durability = Durability::full);

    // The write lock for work that writes outside begin() (migrations, restoring a copy): once
    // it is had, the open commit group has been committed and the write connection is idle.
    // Fails as begin() does when the lock is not had in time.
    Result<std::unique_lock<FifoLock>> lock_writes();

    // A pooled connection for reads (no write lock, no transaction). Writes must go through
    // begin(); reads that need one consistent snapshot can exec("BEGIN") / ("COMMIT") themselves.
    Result<PooledConnection> connection();

    // Runs `work(Connection&)` on a pooled connection without the write lock and returns its
    // result; `work` returns Result<T>.
    template <class Work> auto read(Work&& work) -> std::invoke_result_t<Work&, Connection&> {
        auto lease = connection();
        if (!lease) return lease.error();
        return std::forward<Work>(work)(lease->get());
    }

    // The same inside one read transaction, so every statement of `work` sees the same committed
    // state: a record read with its children never mixes rows from before and after another
    // terminal's commit.
    template <class Work> auto snapshot(Work&& work) -> std::invoke_result_t<Work&, Connection&> {
        auto lease = connection();
        if (!lease) return lease.error();
        if (auto begun = lease->get().exec("BEGIN"); !begun) return begun.error();
        auto result = std::forward<Work>(work)(lease->get());
        // Nothing was written, so ending the transaction either way changes nothing.
        if (auto ended = lease->get().exec("COMMIT"); !ended) {
            (void)lease->get().exec("ROLLBACK");
            if (result) return ended.error();
        }
        return result;
    }

    [[nodiscard]] const time::Clock& clock() const { return clock_; }
    [[nodiscard]] std::chrono::milliseconds write_lock_timeout() const {
        return options_.write_lock_timeout;
    }
    // Writers queued for the write lock (not counting the holder); for tests and diagnostics.
    [[nodiscard]] std::size_t waiting_writers() const { return write_lock_.waiting(); }
    [[nodiscard]] const std::filesystem::path& file() const { return options_.file; }
    [[nodiscard]] std::size_t idle_connection_count() const;
    [[nodiscard]] WriteCounts write_counts() const;

  private:
    friend class PooledConnection;
    friend class Transaction;
    Database(DatabaseOptions options, const time::Clock& clock);
    void give_back(std::unique_ptr<Connection> connection) noexcept;

    // For Transaction, with the write lock held: ends the change (keeping it in the group, or
    // undoing it), then passes the lock on.
    struct Ended {
        std::shared_ptr<CommitGroup> group; // the group the change was in, while it was alive
        bool kept = false;                  // the change is a member of `group`
        std::optional<Failure> failure;     // why a change to keep was not kept
    };
    Ended end_change(std::unique_lock<FifoLock>& lock, bool keep);
    // Hands the lock to the next writer with the group still open, or else ends the group and
    // unlocks.
    void pass_on(std::unique_lock<FifoLock>& lock);
    void commit_group();
    void fail_group(const Failure& failure);
    void settle(CommitGroup& group, const std::optional<Failure>& failure);
    void restore_durability(Durability durability);

    DatabaseOptions options_;
    const time::Clock& clock_;
    FifoLock write_lock_;
    // Used only by the holder of write_lock_.
    std::unique_ptr<Connection> writer_;
    std::shared_ptr<CommitGroup> group_;
    std::atomic<bool> has_writer_{false};
    mutable std::mutex pool_mutex_;
    std::vector<std::unique_ptr<Connection>> idle_;
    std::atomic<std::uint64_t> transactions_{0};
    std::atomic<std::uint64_t> commits_{0};
};

} // namespace bilumo::framework::database
