#include "framework/database/transaction.hpp"

#include "framework/database/database.hpp"
#include "framework/time/time_text.hpp"

#include <utility>

namespace bilumo::framework::database {

Transaction::Transaction(Database* owner, Connection* connection, std::unique_lock<FifoLock> lock,
                         time::TimePoint now)
    : owner_(owner), connection_(connection), lock_(std::move(lock)), now_(now),
      now_text_(time::to_stored(now)), open_(true) {}

Transaction::Transaction(Transaction&& other) noexcept
    : owner_(other.owner_), connection_(other.connection_), lock_(std::move(other.lock_)),
      now_(other.now_), now_text_(std::move(other.now_text_)), hooks_(std::move(other.hooks_)),
      open_(std::exchange(other.open_, false)) {}

Transaction::~Transaction() {
    rollback();
}

void Transaction::after_commit(std::function<void()> hook) {
    if (hook) hooks_.push_back(std::move(hook));
}

Result<void> Transaction::commit() {
    if (!open_) return Failure::internal("committing a transaction that is no longer open");
    open_ = false;
    auto hooks = std::move(hooks_);
    hooks_.clear();
    const auto ended = owner_->end_change(lock_, true);
    // Answered only once the COMMIT of the group is done (also for a change that was not kept:
    // what its caller reads next must include everything before it); the lock is no longer held,
    // so hooks (publishing, ...) never hold up the next writer.
    auto settled = ended.group ? ended.group->outcome() : Result<void>(ok());
    if (ended.failure) return *ended.failure;
    if (!settled) return settled.error();
    for (auto& hook : hooks) hook();
    return ok();
}

void Transaction::rollback() noexcept {
    hooks_.clear();
    if (!open_) return;
    open_ = false;
    const auto ended = owner_->end_change(lock_, false);
    if (ended.group) (void)ended.group->outcome();
}

} // namespace bilumo::framework::database
