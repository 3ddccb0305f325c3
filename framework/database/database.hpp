#pragma once

#include "framework/database/connection.hpp"
#include "framework/database/fifo_lock.hpp"
#include "framework/database/pooled_connection.hpp"
#include "framework/database/transaction.hpp"
#include "framework/result.hpp"
#include "framework/time/clock.hpp"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <mutex>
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
};

// How often the write path did its costly steps, since the database was opened.
struct WriteCounts {
    std::uint64_t transactions = 0; // write transactions begun (write-lock acquisitions)
    std::uint64_t commits = 0;      // COMMITs run
};

// The database: file, connection pool, clock, and the one fair write lock. Thread-safe.
// Must outlive every PooledConnection and Transaction it handed out.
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
    // BEGIN IMMEDIATE. Fails as internal (code kWriteLockTimeout) when the lock is not had in
    // time, or with SQLite's failure. A relaxed transaction commits without waiting for the disk
    // (synchronous=NORMAL): it survives a crash of the process but a power cut may undo it, until
    // the next full commit or checkpoint syncs the log. Never for business data.
    Result<Transaction> begin(Durability durability = Durability::full);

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
    [[nodiscard]] FifoLock& write_lock() { return write_lock_; }
    [[nodiscard]] std::chrono::milliseconds write_lock_timeout() const {
        return options_.write_lock_timeout;
    }
    [[nodiscard]] const std::filesystem::path& file() const { return options_.file; }
    [[nodiscard]] std::size_t idle_connection_count() const;
    [[nodiscard]] WriteCounts write_counts() const;

  private:
    friend class PooledConnection;
    friend class Transaction;
    Database(DatabaseOptions options, const time::Clock& clock);
    void give_back(std::unique_ptr<Connection> connection) noexcept;

    DatabaseOptions options_;
    const time::Clock& clock_;
    FifoLock write_lock_;
    mutable std::mutex pool_mutex_;
    std::vector<std::unique_ptr<Connection>> idle_;
    std::atomic<std::uint64_t> transactions_{0};
    std::atomic<std::uint64_t> commits_{0};
};

} // namespace bilumo::framework::database
