#pragma once

#include "app/models/order.hpp"
#include "framework/database/transaction.hpp"
#include "framework/result.hpp"

#include <functional>

namespace bilumo::app::actions {

// Work a caller adds to an order action's own transaction: run after the change, right before the
// commit, with the order as the action will return it. A failure rolls the whole change back and
// is the action's result. Empty: nothing to add.
using BeforeCommit =
    std::function<Result<void>(bilumo::framework::database::Transaction&, const models::Order&)>;

// Runs `hook` when there is one.
[[nodiscard]] inline Result<void>
run_before_commit(const BeforeCommit& hook, bilumo::framework::database::Transaction& transaction,
                  const models::Order& order) {
    if (!hook) return ok();
    return hook(transaction, order);
}

} // namespace bilumo::app::actions
