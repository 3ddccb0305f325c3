#include "framework/database/database.hpp"

#include "framework/database/sqlite_failure.hpp"
#include "framework/database/transaction.hpp"

#include <sqlite3.h>

#include <string>
#include <utility>

namespace bilumo::framework::database {

// ----------------------------------------------------------------------- pooled connection

PooledConnection::PooledConnection(Database* owner, std::unique_ptr<Connection> connection)
    : owner_(owner), connection_(std::move(connection)) {}

PooledConnection::PooledConnection(PooledConnection&& other) noexcept
    : owner_(std::exchange(other.owner_, nullptr)), connection_(std::move(other.connection_)) {}

PooledConnection& PooledConnection::operator=(PooledConnection&& other) noexcept {
    if (this != &other) {
        // The lease held so far is returned first; overwriting connection_ directly would close it
        // instead of pooling it.
        give_back();
        owner_ = std::exchange(other.owner_, nullptr);
        connection_ = std::move(other.connection_);
    }
    return *this;
}

PooledConnection::~PooledConnection() {
    give_back();
}

// Moving connection_ out leaves it null, so a second call, or the destructor after a move or
// discard(), does nothing.
void PooledConnection::give_back() noexcept {
    if (connection_ && owner_ != nullptr) owner_->give_back(std::move(connection_));
    connection_.reset();
    owner_ = nullptr;
}

// Closes the connection instead of pooling it, for a caller that could not put its settings or
// transaction back in order.
void PooledConnection::discard() noexcept {
    connection_.reset();
    owner_ = nullptr;
}

// -------------------------------------------------------------------------------- database

Database::Database(DatabaseOptions options, const time::Clock& clock)
    : options_(std::move(options)), clock_(clock) {}

Database::~Database() = default;

Result<std::unique_ptr<Database>> Database::open(DatabaseOptions options,
                                                 const time::Clock& clock) {
    if (options.file.empty()) return Failure::internal("opening database: no file given");
    // Nothing is opened yet: the first connection creates the file and switches it to WAL, so a
    // damaged file is reported by the first use (at start-up, the migration run).
    return std::unique_ptr<Database>(new Database(std::move(options), clock));
}

Result<PooledConnection> Database::connection() {
    {
        std::lock_guard guard(pool_mutex_);
        if (!idle_.empty()) {
            std::unique_ptr<Connection> connection = std::move(idle_.back());
            idle_.pop_back();
            return PooledConnection(this, std::move(connection));
        }
    }
    // Opening happens outside the pool's mutex: it touches the file and may wait on it.
    auto opened = Connection::open(options_.file);
    if (!opened) return opened.error();
    return PooledConnection(this, std::move(*opened));
}

void Database::give_back(std::unique_ptr<Connection> connection) noexcept {
    // A connection that still has a transaction open (a caller's own BEGIN) is not trusted; one
    // opened read-only during a file-system fault would refuse every write after it cleared.
    if (connection->in_transaction() || connection->read_only()) return;
    std::lock_guard guard(pool_mutex_);
    if (idle_.size() < options_.max_idle_connections) idle_.push_back(std::move(connection));
}

WriteCounts Database::write_counts() const {
    return {transactions_.load(), commits_.load()};
}

std::size_t Database::idle_connection_count() const {
    std::lock_guard guard(pool_mutex_);
    return idle_.size();
}

namespace {

Failure lock_timeout(std::chrono::milliseconds timeout) {
    Failure failure = Failure::internal("waiting for the database write lock: not granted within " +
                                        std::to_string(timeout.count()) + " ms");
    failure.code = std::string(kWriteLockTimeout);
    return failure;
}

// What the members of a group hear when SQLite undid the whole transaction under them (a full
// disk or an I/O error in another member's statement rolls everything back).
Failure group_lost() {
    return Failure::internal("committing: the transaction was rolled back by a failure of the "
                             "database file");
}

// Deferred foreign keys are only checked at COMMIT, which belongs to the whole group: a change
// that leaves one unresolved must fail on its own instead of failing every other member.
bool leaves_deferred_violations(Connection& connection) {
    int current = 0;
    int highest = 0;
    sqlite3_db_status(connection.handle(), SQLITE_DBSTATUS_DEFERRED_FKS, &current, &highest, 0);
    return current > 0;
}

} // namespace

Result<void> CommitGroup::outcome() {
    std::unique_lock guard(mutex);
    settled_changed.wait(guard, [this] { return settled; });
    if (failure) return *failure;
    return ok();
}

Result<Transaction> Database::begin(Durability durability) {
    // The write connection is opened before queueing for the lock (once), so the serialised
    // section holds only the transaction itself.
    std::unique_ptr<Connection> spare;
    if (!has_writer_.load()) {
        auto opened = Connection::open(options_.file);
        if (!opened) return opened.error();
        spare = std::move(*opened);
    }
    std::unique_lock<FifoLock> lock(write_lock_, std::defer_lock);
    if (!lock.try_lock_for(options_.write_lock_timeout)) {
        return lock_timeout(options_.write_lock_timeout);
    }
    ++transactions_;
    // One opened read-only during a file-system fault would refuse every write after it cleared.
    if (writer_ && !group_ && writer_->read_only()) {
        writer_.reset();
        has_writer_ = false;
    }
    if (!writer_) {
        if (!spare) {
            auto opened = Connection::open(options_.file);
            if (!opened) return opened.error();
            spare = std::move(*opened);
        }
        writer_ = std::move(spare);
        has_writer_ = true;
    }
    // A relaxed group would commit a full change without waiting for the disk; it costs no
    // fsync to end it here.
    if (group_ && group_->durability == Durability::relaxed && durability == Durability::full) {
        commit_group();
    }
    if (!group_) {
        if (durability == Durability::relaxed) {
            if (auto set = writer_->exec("PRAGMA synchronous = NORMAL"); !set) {
                writer_.reset();
                has_writer_ = false;
                return set.error();
            }
        }
        if (auto begun = writer_->exec("BEGIN IMMEDIATE"); !begun) {
            restore_durability(durability);
            return begun.error();
        }
        group_ = std::make_shared<CommitGroup>();
        group_->durability = durability;
        group_->began = std::chrono::steady_clock::now();
    }
    if (auto opened = writer_->exec("SAVEPOINT change"); !opened) {
        pass_on(lock);
        return opened.error();
    }
    return Transaction(this, writer_.get(), std::move(lock), clock_.now());
}

Result<std::unique_lock<FifoLock>> Database::lock_writes() {
    std::unique_lock<FifoLock> lock(write_lock_, std::defer_lock);
    if (!lock.try_lock_for(options_.write_lock_timeout)) {
        return lock_timeout(options_.write_lock_timeout);
    }
    if (group_) {
        if (writer_ && writer_->in_transaction()) {
            commit_group();
        } else {
            fail_group(group_lost());
        }
    }
    return lock;
}

Database::Ended Database::end_change(std::unique_lock<FifoLock>& lock, bool keep) {
    Ended ended;
    Connection* connection = writer_.get();
    const bool group_alive = group_ && connection != nullptr && connection->in_transaction();
    if (group_alive) ended.group = group_;
    if (keep && group_alive && leaves_deferred_violations(*connection)) {
        ended.failure = sqlite_failure(nullptr, SQLITE_CONSTRAINT_FOREIGNKEY, "committing");
        ended.failure->detail = "committing: FOREIGN KEY constraint failed";
        keep = false;
    }
    if (keep && group_alive) {
        if (auto released = connection->exec("RELEASE change"); !released) {
            ended.failure = released.error();
            ended.failure->detail = "committing: " + ended.failure->detail;
            keep = false;
        } else {
            ++group_->members;
            ended.kept = true;
        }
    }
    if (!keep && group_alive) {
        // Undoes this change only; the members before it stay in the group.
        if (!connection->exec("ROLLBACK TO change") || !connection->exec("RELEASE change")) {
            fail_group(Failure::internal("committing: a change could not be undone on its own"));
        }
    }
    if (keep && !group_alive) ended.failure = group_lost();
    pass_on(lock);
    return ended;
}

void Database::pass_on(std::unique_lock<FifoLock>& lock) {
    if (group_) {
        if (!writer_ || !writer_->in_transaction()) {
            fail_group(group_lost());
        } else if (group_->members < options_.commit_group_limit &&
                   std::chrono::steady_clock::now() - group_->began < options_.commit_window &&
                   write_lock_.hand_over()) {
            // The next writer continues the group and, in the end, someone commits it.
            lock.release();
            return;
        } else {
            commit_group();
        }
    }
    lock.unlock();
}

void Database::commit_group() {
    std::shared_ptr<CommitGroup> group = std::exchange(group_, nullptr);
    std::optional<Failure> failure;
    if (group->members == 0) {
        // Nothing was kept: nothing to make durable.
        if (!writer_->exec("ROLLBACK")) {
            writer_.reset();
            has_writer_ = false;
        }
    } else {
        ++commits_;
        if (auto committed = writer_->exec("COMMIT"); !committed) {
            failure = committed.error();
            failure->detail = "committing: " + failure->detail;
            if (writer_->in_transaction() && !writer_->exec("ROLLBACK")) {
                writer_.reset();
                has_writer_ = false;
            }
        }
    }
    restore_durability(group->durability);
    settle(*group, failure);
}

void Database::fail_group(const Failure& failure) {
    std::shared_ptr<CommitGroup> group = std::exchange(group_, nullptr);
    if (writer_ && writer_->in_transaction() && !writer_->exec("ROLLBACK")) {
        writer_.reset(); // closing it undoes what is left
        has_writer_ = false;
    }
    if (group) {
        restore_durability(group->durability);
        settle(*group, failure);
    }
}

void Database::settle(CommitGroup& group, const std::optional<Failure>& failure) {
    {
        std::lock_guard guard(group.mutex);
        group.settled = true;
        group.failure = failure;
    }
    group.settled_changed.notify_all();
}

void Database::restore_durability(Durability durability) {
    // The write connection commits durably unless a relaxed group holds it.
    if (durability == Durability::relaxed && writer_ &&
        !writer_->exec("PRAGMA synchronous = FULL")) {
        writer_.reset();
        has_writer_ = false;
    }
}

} // namespace bilumo::framework::database
