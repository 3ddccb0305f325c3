#pragma once

#include "app/models/payment.hpp"
#include "framework/database/statement.hpp"
#include "framework/database/transaction.hpp"
#include "framework/result.hpp"

#include <cstdint>
#include <string>

namespace bilumo::app::models {

// The columns payment_from_row reads, in its order, qualified with "payments.".
[[nodiscard]] const std::string& payment_columns();
[[nodiscard]] Result<Payment> payment_from_row(const bilumo::framework::database::Statement& row,
                                               int first_column = 0);

// Inserts with both timestamps at the transaction's time; an empty provider takes the column
// default "manual". Returns the stored row.
[[nodiscard]] Result<Payment> insert_payment(bilumo::framework::database::Transaction& transaction,
                                             const Payment& payment);

// Marks every `succeeded` payment of the order `refunded` at the transaction's time (a record
// only; no money moves). Returns how many were marked.
[[nodiscard]] Result<std::int64_t>
refund_succeeded_payments(bilumo::framework::database::Transaction& transaction,
                          std::int64_t order_id);

} // namespace bilumo::app::models
