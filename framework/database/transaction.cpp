#include "framework/database/transaction.hpp"

#include "framework/database/database.hpp"
#include "framework/time/time_text.hpp"

#include <utility>

namespace bilumo::framework::database {

Transaction::Transaction(Database* owner, PooledConnection lease, std::unique_lock<FifoLock> lock,
                         time::TimePoint now, Durability durability)
    : owner_(owner), lease_(std::move(lease)), lock_(std::move(lock)), now_(now),
      now_text_(time::to_stored(now)), open_(true), durability_(durability) {}

Transaction::Transaction(Transaction&& other) noexcept
    : owner_(other.owner_), lease_(std::move(other.lease_)), lock_(std::move(other.lock_)),
      now_(other.now_), now_text_(std::move(other.now_text_)), hooks_(std::move(other.hooks_)),
      open_(std::exchange(other.open_, false)), durability_(other.durability_) {}

Transaction::~Transaction() {
    rollback();
}

void Transaction::after_commit(std::function<void()> hook) {
    if (hook) hooks_.push_back(std::move(hook));
}

Result<void> Transaction::commit() {
    if (!open_) return Failure::internal("committing a transaction that is no longer open");
    ++owner_->commits_;
    if (auto committed = lease_->exec("COMMIT"); !committed) {
        Failure failure = committed.error();
        failure.detail = "committing: " + failure.detail;
        rollback();
        return failure;
    }
    open_ = false;
    finish();
    // The lock is released first: hooks (publishing, ...) must not hold up the next writer.
    auto hooks = std::move(hooks_);
    hooks_.clear();
    for (auto& hook : hooks) hook();
    return ok();
}

void Transaction::rollback() noexcept {
    hooks_.clear();
    if (!open_) return;
    open_ = false;
    // A failed statement may already have ended the transaction; ROLLBACK then fails harmlessly.
    if (lease_->in_transaction() && !lease_->exec("ROLLBACK")) {
        lease_.discard(); // the connection's state is unknown: do not hand it out again
    }
    finish();
}

void Transaction::finish() noexcept {
    // A pooled connection always commits durably unless its transaction asks otherwise.
    if (durability_ == Durability::relaxed && lease_.valid() &&
        !lease_->exec("PRAGMA synchronous = FULL")) {
        lease_.discard();
    }
    if (lease_.valid()) {
        PooledConnection returned = std::move(lease_);
    }
    if (lock_.owns_lock()) lock_.unlock();
}

} // namespace bilumo::framework::database
