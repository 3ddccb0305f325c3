#pragma once

#include "app/models/order_event.hpp"
#include "framework/database/statement.hpp"
#include "framework/database/transaction.hpp"
#include "framework/result.hpp"

#include <string>

namespace bilumo::app::models {

// The columns order_event_from_row reads, in its order, qualified with "order_events.".
[[nodiscard]] const std::string& order_event_columns();
[[nodiscard]] Result<OrderEvent>
order_event_from_row(const bilumo::framework::database::Statement& row, int first_column = 0);

// Appends the event with created_at at the transaction's time (the record's own is ignored).
// Returns the stored row.
[[nodiscard]] Result<OrderEvent>
insert_order_event(bilumo::framework::database::Transaction& transaction, const OrderEvent& event);

} // namespace bilumo::app::models
