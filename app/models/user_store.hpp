#pragma once

#include "app/models/user.hpp"
#include "framework/database/connection.hpp"
#include "framework/database/statement.hpp"
#include "framework/database/transaction.hpp"
#include "framework/result.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace bilumo::app::models {

// The columns user_from_row reads, in its order, qualified with "users." (hidden ones included:
// the server needs the hashes; to_json leaves them out).
[[nodiscard]] const std::string& user_columns();
[[nodiscard]] Result<User> user_from_row(const bilumo::database::Statement& row,
                                         int first_column = 0);

// The user with that id, active or not (staff management edits deactivated staff).
[[nodiscard]] Result<std::optional<User>>
find_user_including_inactive(bilumo::database::Connection& connection, std::int64_t id);

// The user with that id only while active: restoring a session must not sign in a deactivated user.
[[nodiscard]] Result<std::optional<User>> find_active_user(bilumo::database::Connection& connection,
                                                           std::int64_t id);

// The first active user (lowest id) whose email is exactly `email`; callers lower-case first.
[[nodiscard]] Result<std::optional<User>>
find_user_for_login(bilumo::database::Connection& connection, std::string_view email);

// Inserts with both timestamps at the transaction's time; an empty password hash or locale takes
// the column default. A taken e-mail fails with bilumo::database::kUniqueViolation. Returns the
// stored row.
[[nodiscard]] Result<User> insert_user(bilumo::database::Transaction& transaction,
                                       const User& user);

// Writes every field but id, business_id and created_at, with updated_at at the transaction's
// time. None when no row has the id.
[[nodiscard]] Result<std::optional<User>> update_user(bilumo::database::Transaction& transaction,
                                                      const User& user);

} // namespace bilumo::app::models
