#pragma once

#include "app/models/business.hpp"
#include "framework/database/connection.hpp"
#include "framework/database/statement.hpp"
#include "framework/database/transaction.hpp"
#include "framework/result.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace bilumo::app::models {

// The columns business_from_row reads, in its order, qualified with "businesses.".
[[nodiscard]] const std::string& business_columns();
[[nodiscard]] Result<Business> business_from_row(const bilumo::framework::database::Statement& row,
                                                 int first_column = 0);

[[nodiscard]] Result<std::optional<Business>>
find_business(bilumo::framework::database::Connection& connection, std::int64_t id);

// Inserts with created_at/updated_at at the transaction's time; an empty address, locale or
// timezone takes the column default. Returns the row as stored.
[[nodiscard]] Result<Business>
insert_business(bilumo::framework::database::Transaction& transaction, const Business& business);

// Writes every field but id and created_at, with updated_at at the transaction's time. None when
// no row has the id.
[[nodiscard]] Result<std::optional<Business>>
update_business(bilumo::framework::database::Transaction& transaction, const Business& business);

// Whether any business exists (a desktop installation holds at most one).
[[nodiscard]] Result<bool> any_business(bilumo::framework::database::Connection& connection);

} // namespace bilumo::app::models
