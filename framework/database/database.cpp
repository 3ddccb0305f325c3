#include "framework/database/database.hpp"

#include "framework/database/sqlite_failure.hpp"
#include "framework/database/transaction.hpp"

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
        give_back();
        owner_ = std::exchange(other.owner_, nullptr);
        connection_ = std::move(other.connection_);
    }
    return *this;
}

PooledConnection::~PooledConnection() {
    give_back();
}

void PooledConnection::give_back() noexcept {
    if (connection_ && owner_ != nullptr) owner_->give_back(std::move(connection_));
    connection_.reset();
    owner_ = nullptr;
}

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

Result<Transaction> Database::begin(Durability durability) {
    // The connection is had (and opened when the pool is empty) before queueing for the lock, so
    // the serialised section holds only the transaction itself.
    auto lease = connection();
    if (!lease) return lease.error();
    const bool relaxed = durability == Durability::relaxed;
    // A connection goes back to the pool committing durably, or not at all.
    const auto restore = [&] {
        if (relaxed && !lease->get().exec("PRAGMA synchronous = FULL")) lease->discard();
    };
    if (relaxed) {
        if (auto set = lease->get().exec("PRAGMA synchronous = NORMAL"); !set) {
            lease->discard();
            return set.error();
        }
    }
    std::unique_lock<FifoLock> lock(write_lock_, std::defer_lock);
    if (!lock.try_lock_for(options_.write_lock_timeout)) {
        restore();
        Failure failure =
            Failure::internal("waiting for the database write lock: not granted within " +
                              std::to_string(options_.write_lock_timeout.count()) + " ms");
        failure.code = std::string(kWriteLockTimeout);
        return failure;
    }
    if (auto begun = lease->get().exec("BEGIN IMMEDIATE"); !begun) {
        restore();
        return begun.error();
    }
    ++transactions_;
    return Transaction(this, std::move(*lease), std::move(lock), clock_.now(), durability);
}

} // namespace bilumo::framework::database
