#pragma once

#include "app/models/order_source.hpp"
#include "framework/database/connection.hpp"
#include "framework/database/statement.hpp"
#include "framework/database/transaction.hpp"
#include "framework/result.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace bilumo::app::models {

// The columns order_source_from_row reads, in its order, qualified with "order_sources.".
[[nodiscard]] const std::string& order_source_columns();
[[nodiscard]] Result<OrderSource>
order_source_from_row(const bilumo::framework::database::Statement& row, int first_column = 0);

[[nodiscard]] Result<std::optional<OrderSource>>
find_order_source(bilumo::framework::database::Connection& connection, std::int64_t id);

// All of the business's sources by sort_order, then id.
[[nodiscard]] Result<std::vector<OrderSource>>
order_sources_of(bilumo::framework::database::Connection& connection, std::int64_t business_id);
// Only the enabled ones, in the same order.
[[nodiscard]] Result<std::vector<OrderSource>>
enabled_sources(bilumo::framework::database::Connection& connection, std::int64_t business_id);

// Inserts with both timestamps at the transaction's time; sort_order 0 takes the column default. A
// second source with the same code in one business fails with
// bilumo::framework::database::kUniqueViolation.
[[nodiscard]] Result<OrderSource>
insert_order_source(bilumo::framework::database::Transaction& transaction,
                    const OrderSource& source);
// Writes code, name, flags and sort_order, with updated_at at the transaction's time; none when
// missing.
[[nodiscard]] Result<std::optional<OrderSource>>
update_order_source(bilumo::framework::database::Transaction& transaction,
                    const OrderSource& source);

// Deletes the row; orders that named it keep their copies with order_source_id set to null.
// Returns whether a row was deleted.
[[nodiscard]] Result<bool>
delete_order_source(bilumo::framework::database::Transaction& transaction, std::int64_t id);

} // namespace bilumo::app::models
