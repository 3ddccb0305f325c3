#pragma once

#include "app/models/outlet.hpp"
#include "app/models/user.hpp"
#include "framework/database/connection.hpp"
#include "framework/database/statement.hpp"
#include "framework/database/transaction.hpp"
#include "framework/result.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace bilumo::app::models {

// The columns outlet_from_row reads, in its order, qualified with "outlets.".
[[nodiscard]] const std::string& outlet_columns();
[[nodiscard]] Result<Outlet> outlet_from_row(const bilumo::framework::database::Statement& row,
                                             int first_column = 0);

[[nodiscard]] Result<std::optional<Outlet>>
find_outlet(bilumo::framework::database::Connection& connection, std::int64_t id);

// The outlet with that id when it belongs to the business (active or not); none otherwise.
[[nodiscard]] Result<std::optional<Outlet>>
find_outlet_of_business(bilumo::framework::database::Connection& connection,
                        std::int64_t business_id, std::int64_t id);

// Every outlet of the business, inactive ones included: active first, then by name, then id.
[[nodiscard]] Result<std::vector<Outlet>>
outlets_of_business(bilumo::framework::database::Connection& connection, std::int64_t business_id);

// Inserts with both timestamps at the transaction's time. Zero or empty "column default" fields
// (address, timezone, tax name, both rates, first order number, receipt footer) take the schema's
// default, so first_order_number 0 is stored as 1. Returns the row as stored.
[[nodiscard]] Result<Outlet> insert_outlet(bilumo::framework::database::Transaction& transaction,
                                           const Outlet& outlet);

// Writes every field but id, business_id and created_at as given (no defaults), with updated_at at
// the transaction's time. None when no row has the id.
[[nodiscard]] Result<std::optional<Outlet>>
update_outlet(bilumo::framework::database::Transaction& transaction, const Outlet& outlet);

// The outlets the user may work in: for an owner every outlet of the business, for other roles
// those assigned in outlet_user; only active ones, ordered by name, then id.
[[nodiscard]] Result<std::vector<Outlet>>
accessible_outlets(bilumo::framework::database::Connection& connection, const User& user);

// The user's outlet_user rows, ascending (the input of may_view_outlet).
[[nodiscard]] Result<std::vector<std::int64_t>>
assigned_outlet_ids(bilumo::framework::database::Connection& connection, std::int64_t user_id);

} // namespace bilumo::app::models
