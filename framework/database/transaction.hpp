#pragma once

#include "framework/database/connection.hpp"
#include "framework/database/fifo_lock.hpp"
#include "framework/database/pooled_connection.hpp"
#include "framework/result.hpp"
#include "framework/time/clock.hpp"

#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace bilumo::framework::database {

// A write transaction (RAII), opened by Database::begin(): holds the write lock and a pooled
// connection inside BEGIN IMMEDIATE. Reads the clock once at begin; now() is that instant.
// The destructor rolls back unless commit() succeeded. After-commit hooks run after a successful
// COMMIT, once the write lock is released, in registration order; on rollback they are dropped.
// Move-only; used by one thread.
class Database;

// Whether COMMIT waits until the change is on the disk (see Database::begin).
enum class Durability { full, relaxed };

class Transaction {
  public:
    Transaction(Transaction&& other) noexcept;
    Transaction& operator=(Transaction&& other) = delete;
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    ~Transaction();

    // The transaction's connection; only while is_open().
    [[nodiscard]] Connection& connection() const { return lease_.get(); }
    // The instant the transaction began (the clock is read once).
    [[nodiscard]] time::TimePoint now() const { return now_; }
    // now() in the stored text form "YYYY-MM-DD HH:MM:SS" (UTC).
    [[nodiscard]] const std::string& now_text() const { return now_text_; }

    // Runs `hook` after a successful commit (publishing events, ...). Hooks must not throw.
    void after_commit(std::function<void()> hook);

    // COMMIT; on success releases the lock and runs the hooks. On failure the transaction is
    // rolled back, the hooks are dropped and SQLite's failure is returned. Call at most once.
    Result<void> commit();
    // ROLLBACK now (also what the destructor does); hooks are dropped.
    void rollback() noexcept;

    [[nodiscard]] bool is_open() const { return open_; }

  private:
    friend class Database;
    Transaction(Database* owner, PooledConnection lease, std::unique_lock<FifoLock> lock,
                time::TimePoint now, Durability durability);
    void finish() noexcept; // returns the connection and releases the lock

    Database* owner_ = nullptr;
    PooledConnection lease_;
    std::unique_lock<FifoLock> lock_;
    time::TimePoint now_;
    std::string now_text_;
    std::vector<std::function<void()>> hooks_;
    bool open_ = false;
    Durability durability_ = Durability::full;
};

} // namespace bilumo::framework::database
