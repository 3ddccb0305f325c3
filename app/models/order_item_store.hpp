#pragma once

#include "app/models/order_item.hpp"
#include "framework/database/statement.hpp"
#include "framework/database/transaction.hpp"
#include "framework/result.hpp"

#include <string>

namespace bilumo::app::models {

// The columns order_item_from_row reads, in its order, qualified with "order_items.".
[[nodiscard]] const std::string& order_item_columns();
// Fails when the stored modifiers are not an array of modifier objects.
[[nodiscard]] Result<OrderItem>
order_item_from_row(const bilumo::framework::database::Statement& row, int first_column = 0);

// Inserts the line with its modifiers as a JSON array (order lines have no timestamps). Returns
// the stored row.
[[nodiscard]] Result<OrderItem>
insert_order_item(bilumo::framework::database::Transaction& transaction, const OrderItem& item);

} // namespace bilumo::app::models
