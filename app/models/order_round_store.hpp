#pragma once

#include "app/models/order_round.hpp"
#include "framework/database/statement.hpp"
#include "framework/database/transaction.hpp"
#include "framework/result.hpp"

#include <cstdint>
#include <string>

namespace bilumo::app::models {

// The columns order_round_from_row reads, in its order, qualified with "order_rounds.".
[[nodiscard]] const std::string& order_round_columns();
[[nodiscard]] Result<OrderRound>
order_round_from_row(const bilumo::framework::database::Statement& row, int first_column = 0);

// Inserts with both timestamps at the transaction's time; a second round with the same number
// for the order fails with bilumo::framework::database::kUniqueViolation. Returns the stored row.
[[nodiscard]] Result<OrderRound>
insert_order_round(bilumo::framework::database::Transaction& transaction, const OrderRound& round);

// Moves the round to `to` at the transaction's time, only while its stored status is still
// `from`: false when it is not (another terminal moved it first) or the round is missing.
[[nodiscard]] Result<bool> move_order_round(bilumo::framework::database::Transaction& transaction,
                                            std::int64_t round_id, OrderStatus from,
                                            OrderStatus to);

} // namespace bilumo::app::models
