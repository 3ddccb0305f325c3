#pragma once

#include <map>
#include <span>
#include <vector>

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
[[nodiscard]] Result<User> user_from_row(const bilumo::framework::database::Statement& row,
                                         int first_column = 0);

// The user with that id, active or not (staff management edits deactivated staff).
[[nodiscard]] Result<std::optional<User>>
find_user_including_inactive(bilumo::framework::database::Connection& connection, std::int64_t id);

// The user with that id only while active: restoring a session must not sign in a deactivated user.
[[nodiscard]] Result<std::optional<User>>
find_active_user(bilumo::framework::database::Connection& connection, std::int64_t id);

// The user whose email is exactly `email`, active or not (the address is taken either way).
[[nodiscard]] Result<std::optional<User>>
find_user_by_email(bilumo::framework::database::Connection& connection, std::string_view email);

// Writes the remember-me token hash (none clears it); a single-column write, outside any other
// change of the user.
[[nodiscard]] Result<void>
store_remember_token(bilumo::framework::database::Transaction& transaction, std::int64_t user_id,
                     const std::optional<std::string>& token_hash);

// The user's display language.
[[nodiscard]] Result<void> update_user_locale(bilumo::framework::database::Transaction& transaction,
                                              std::int64_t user_id, std::string_view locale);

// The first active user (lowest id) whose email is exactly `email`; callers lower-case first.
[[nodiscard]] Result<std::optional<User>>
find_user_for_login(bilumo::framework::database::Connection& connection, std::string_view email);

// Inserts with both timestamps at the transaction's time; an empty password hash or locale takes
// the column default. A taken e-mail fails with bilumo::framework::database::kUniqueViolation.
// Returns the stored row.
[[nodiscard]] Result<User> insert_user(bilumo::framework::database::Transaction& transaction,
                                       const User& user);

// Writes every field but id, business_id and created_at, with updated_at at the transaction's
// time. None when no row has the id.
[[nodiscard]] Result<std::optional<User>>
update_user(bilumo::framework::database::Transaction& transaction, const User& user);

// The people who may sign in with a PIN on the device: active users of its business with a PIN,
// owners always and others only when assigned to the device's outlet, by role rank, then name.
[[nodiscard]] Result<std::vector<User>>
terminal_staff(bilumo::framework::database::Connection& connection, std::int64_t business_id,
               std::int64_t outlet_id);

// Every user of the business, active or not, by id.
[[nodiscard]] Result<std::vector<User>>
users_of_business(bilumo::framework::database::Connection& connection, std::int64_t business_id);

// The outlet links of the business's users: user id → outlet ids, ascending. Users without links
// are absent.
[[nodiscard]] Result<std::map<std::int64_t, std::vector<std::int64_t>>>
outlet_links_of_business(bilumo::framework::database::Connection& connection,
                         std::int64_t business_id);

// Whether the business has an active owner other than `except_user_id`.
[[nodiscard]] Result<bool>
has_other_active_owner(bilumo::framework::database::Connection& connection,
                       std::int64_t business_id, std::int64_t except_user_id);

// How many of the ids (distinct) name outlets of the business, active or not.
[[nodiscard]] Result<std::int64_t>
count_outlets_of_business(bilumo::framework::database::Connection& connection,
                          std::int64_t business_id, std::span<const std::int64_t> outlet_ids);

// Makes the user's outlet links exactly `outlet_ids`.
[[nodiscard]] Result<void>
replace_user_outlets(bilumo::framework::database::Transaction& transaction, std::int64_t user_id,
                     std::span<const std::int64_t> outlet_ids);

// Ends every sign-in of the user: their stored sessions are deleted and the remember-me token
// cleared, so neither comes back to life if the user is reactivated later.
[[nodiscard]] Result<void> end_user_sign_ins(bilumo::framework::database::Transaction& transaction,
                                             std::int64_t user_id);

} // namespace bilumo::app::models
