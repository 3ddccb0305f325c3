#pragma once

#include "framework/database/connection.hpp"
#include "framework/database/fifo_lock.hpp"
#include "framework/result.hpp"
#include "framework/time/clock.hpp"

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace bilumo::framework::database {

// A write transaction (RAII), opened by Database::begin(): holds the write lock and runs on the
// database's one write connection, inside a savepoint of the commit group it joined (see
// Database). Reads the clock once at begin; now() is that instant. The destructor rolls back
// unless commit() succeeded; a rollback undoes this transaction's change only, never the others'
// of its group. After-commit hooks run once the group's COMMIT is done, on the thread that called
// commit(), with the write lock no longer held, in registration order; on rollback or a failed
// commit they are dropped. Move-only; used by one thread.
class Database;
struct CommitGroup;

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
    [[nodiscard]] Connection& connection() const { return *connection_; }
    // The instant the transaction began (the clock is read once).
    [[nodiscard]] time::TimePoint now() const { return now_; }
    // now() in the stored text form "YYYY-MM-DD HH:MM:SS" (UTC).
    [[nodiscard]] const std::string& now_text() const { return now_text_; }

    // Runs `hook` after a successful commit (publishing events, ...). Hooks must not throw.
    void after_commit(std::function<void()> hook);

    // Ends the change and waits until the COMMIT of its group is done (durable, for a full
    // transaction); then runs the hooks. On failure (this change's own deferred constraints, or
    // the group's COMMIT) nothing of it is stored, the hooks are dropped and the failure is
    // returned. Call at most once.
    Result<void> commit();
    // Undoes this transaction's change now (also what the destructor does); hooks are dropped.
    void rollback() noexcept;

    [[nodiscard]] bool is_open() const { return open_; }

  private:
    friend class Database;
    Transaction(Database* owner, Connection* connection, std::unique_lock<FifoLock> lock,
                time::TimePoint now);

    Database* owner_ = nullptr;
    Connection* connection_ = nullptr;
    std::unique_lock<FifoLock> lock_;
    time::TimePoint now_;
    std::string now_text_;
    std::vector<std::function<void()>> hooks_;
    bool open_ = false;
};

} // namespace bilumo::framework::database
