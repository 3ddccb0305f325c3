/*
 * Reads and writes user rows, their links to outlets and their sign-in state. The full-record
 * queries select user_columns() and decode each row through user_from_row, so the two must agree
 * on column order. Reads take a Connection, while writes take a Transaction and leave the commit
 * to the caller, which lets several of them take effect together. Inserts and updates return the
 * record as the database stored it, read back through RETURNING. Lookups give an empty optional
 * when no row matches, which is distinct from a failure.
 */
#include "app/models/user_store.hpp"

#include "app/models/roles.hpp"
#include "app/models/store_support.hpp"

#include <algorithm>

namespace bilumo::app::models {

namespace ss = store_support;

// The text is built on the first call and shared afterwards. A new column must go at the same
// position here and in user_from_row, since values are matched by place and not by name.
const std::string& user_columns() {
    static const std::string columns =
        ss::column_list("users", {"id", "business_id", "name", "email", "email_verified_at",
                                  "password", "pin", "pin_length", "role", "locale", "is_active",
                                  "remember_token", "invited_at", "created_at", "updated_at"});
    return columns;
}

// The 15 columns are read from first_column onwards, so a joined query can put other columns in
// front: with first_column 3, id is at index 3 and updated_at at 17.
Result<User> user_from_row(const bilumo::framework::database::Statement& row, int first_column) {
    ss::RowReader read(row, first_column);
    User user;
    user.id = read.int64();
    user.business_id = read.int64();
    user.name = read.text();
    user.email = read.optional_text();
    user.email_verified_at = read.optional_timestamp();
    user.password_hash = read.text();
    user.pin_hash = read.optional_text();
    user.pin_length = read.optional_int16();
    user.role = read.enumeration(parse_role);
    user.locale = read.text();
    user.is_active = read.boolean();
    user.remember_token = read.optional_text();
    user.invited_at = read.optional_timestamp();
    user.created_at = read.optional_timestamp();
    user.updated_at = read.optional_timestamp();
    // Bad values have only been noted so far, and the user may hold placeholders such as a default
    // role, so this check must stand between the last read and the return.
    if (auto done = read.finish(); !done) return done.error();
    return user;
}

namespace {

// The query helpers call the mapper with the row alone. The lambda supplies the default
// first_column, which a plain pointer to user_from_row would not carry.
auto map_user = [](const bilumo::framework::database::Statement& row) {
    return user_from_row(row);
};

} // namespace

Result<std::optional<User>>
find_user_including_inactive(bilumo::framework::database::Connection& connection, std::int64_t id) {
    return ss::query_one(connection, "SELECT " + user_columns() + " FROM users WHERE users.id = ?",
                         map_user, id);
}

Result<std::optional<User>> find_active_user(bilumo::framework::database::Connection& connection,
                                             std::int64_t id) {
    return ss::query_one(connection,
                         "SELECT " + user_columns() +
                             " FROM users WHERE users.id = ? AND users.is_active = 1",
                         map_user, id);
}

// Inactive rows are filtered out before the lowest id is taken. If ids 3 and 8 share an email and
// 3 is inactive, the result is 8; if both are active, it is 3.
Result<std::optional<User>> find_user_for_login(bilumo::framework::database::Connection& connection,
                                                std::string_view email) {
    return ss::query_one(
        connection,
        "SELECT " + user_columns() +
            " FROM users WHERE users.email = ? AND users.is_active = 1 ORDER BY users.id LIMIT 1",
        map_user, email);
}

// Inactive users are found too, unlike in find_user_for_login. There is no ORDER BY, so nothing
// fixes which row comes back if several share the email.
Result<std::optional<User>> find_user_by_email(bilumo::framework::database::Connection& connection,
                                               std::string_view email) {
    return ss::query_one(connection,
                         "SELECT " + user_columns() + " FROM users WHERE users.email = ? LIMIT 1",
                         map_user, email);
}

// Leaves updated_at as it was, unlike update_user_locale.
Result<void> store_remember_token(bilumo::framework::database::Transaction& transaction,
                                  std::int64_t user_id,
                                  const std::optional<std::string>& token_hash) {
    return transaction.connection().run("UPDATE users SET remember_token = ? WHERE id = ?",
                                        token_hash, user_id);
}

Result<void> update_user_locale(bilumo::framework::database::Transaction& transaction,
                                std::int64_t user_id, std::string_view locale) {
    return transaction.connection().run("UPDATE users SET locale = ?, updated_at = ? WHERE id = ?",
                                        std::string(locale), transaction.now_text(), user_id);
}

// The id and both timestamps of the passed user are ignored; the returned record carries the
// stored ones. An empty password or locale is left out so that the schema default applies, which
// makes the statement 12 to 14 columns long.
Result<User> insert_user(bilumo::framework::database::Transaction& transaction, const User& user) {
    ss::Columns columns;
    columns.set("business_id", user.business_id)
        .set("name", user.name)
        .set("email", user.email)
        .set("email_verified_at", user.email_verified_at)
        .set_or_default("password", user.password_hash)
        .set("pin", user.pin_hash)
        .set("pin_length", user.pin_length)
        .set("role", to_string(user.role))
        .set_or_default("locale", user.locale)
        .set("is_active", user.is_active)
        .set("remember_token", user.remember_token)
        .set("invited_at", user.invited_at)
        .timestamps(transaction.now_text());
    return ss::insert_returning(transaction.connection(), "users", columns, user_columns(),
                                map_user);
}

// Writes the whole record, so the caller should start from a loaded user: a field left at its
// initial value overwrites the stored one. Password and locale use plain set, so an empty text is
// stored as empty here. The business and created_at are not in the list and cannot be changed this
// way.
Result<std::optional<User>> update_user(bilumo::framework::database::Transaction& transaction,
                                        const User& user) {
    ss::Columns columns;
    columns.set("name", user.name)
        .set("email", user.email)
        .set("email_verified_at", user.email_verified_at)
        .set("password", user.password_hash)
        .set("pin", user.pin_hash)
        .set("pin_length", user.pin_length)
        .set("role", to_string(user.role))
        .set("locale", user.locale)
        .set("is_active", user.is_active)
        .set("remember_token", user.remember_token)
        .set("invited_at", user.invited_at)
        .set("updated_at", transaction.now_text());
    return ss::update_returning(transaction.connection(), "users", user.id, columns, user_columns(),
                                map_user);
}

Result<std::vector<User>> terminal_staff(bilumo::framework::database::Connection& connection,
                                         std::int64_t business_id, std::int64_t outlet_id) {
    // An owner is listed without any outlet link, while other roles need a row in outlet_user for
    // this outlet. The two PIN conditions match has_pin(): neither null nor empty text counts as a
    // PIN.
    const std::string sql =
        "SELECT " + user_columns() +
        " FROM users WHERE users.business_id = ? AND users.is_active = 1 AND users.pin IS NOT NULL"
        " AND users.pin <> '' AND (users.role = 'owner' OR EXISTS (SELECT 1 FROM outlet_user"
        " WHERE outlet_user.user_id = users.id AND outlet_user.outlet_id = ?))"
        " ORDER BY users.name, users.id";
    auto statement = connection.query(sql, business_id, outlet_id);
    if (!statement) return statement.error();
    std::vector<User> staff;
    while (true) {
        auto step = statement->step();
        if (!step) return step.error();
        if (*step != bilumo::framework::database::Step::row) break;
        auto user = user_from_row(*statement);
        if (!user) return user.error();
        staff.push_back(std::move(*user));
    }
    // Stability matters: the query has already ordered by name and id, and that order must survive
    // within each rank. Rows A, B, C with ranks 2, 1, 2 become B, A, C.
    std::stable_sort(staff.begin(), staff.end(), [](const User& a, const User& b) {
        return role_rank(a.role) < role_rank(b.role);
    });
    return staff;
}

Result<std::vector<User>> users_of_business(bilumo::framework::database::Connection& connection,
                                            std::int64_t business_id) {
    return ss::query_all(connection,
                         "SELECT " + user_columns() +
                             " FROM users WHERE users.business_id = ? ORDER BY users.id",
                         map_user, business_id);
}

// Users without links have no entry in the map, so callers must treat a missing key as no outlets.
// The join is there because the business is taken from the user row.
Result<std::map<std::int64_t, std::vector<std::int64_t>>>
outlet_links_of_business(bilumo::framework::database::Connection& connection,
                         std::int64_t business_id) {
    struct Link {
        std::int64_t user_id;
        std::int64_t outlet_id;
    };
    auto links = ss::query_all(
        connection,
        "SELECT outlet_user.user_id, outlet_user.outlet_id FROM outlet_user"
        " JOIN users ON users.id = outlet_user.user_id WHERE users.business_id = ?"
        " ORDER BY outlet_user.user_id, outlet_user.outlet_id",
        [](const bilumo::framework::database::Statement& row) -> Result<Link> {
            return Link{row.column_int64(0), row.column_int64(1)};
        },
        business_id);
    if (!links) return links.error();
    std::map<std::int64_t, std::vector<std::int64_t>> by_user;
    // The first link of a user creates its list, and the query order keeps each list ascending.
    // Links (4,1), (4,3), (9,1) give 4 with [1,3] and 9 with [1].
    for (const Link& link : *links) by_user[link.user_id].push_back(link.outlet_id);
    return by_user;
}

namespace {

Result<std::int64_t> count_of(bilumo::framework::database::Connection& connection,
                              std::string_view sql, const auto&... args) {
    auto count = ss::query_one(
        connection, sql,
        [](const bilumo::framework::database::Statement& row) -> Result<std::int64_t> {
            return row.column_int64(0);
        },
        args...);
    if (!count) return count.error();
    // COUNT(*) without GROUP BY yields one row even when nothing matches, so the fallback only
    // unwraps the optional that query_one returns.
    return count->value_or(0);
}

} // namespace

// If user 5 is the only active owner, passing 5 counts zero and gives false; passing another id
// counts user 5 and gives true.
Result<bool> has_other_active_owner(bilumo::framework::database::Connection& connection,
                                    std::int64_t business_id, std::int64_t except_user_id) {
    auto owners = count_of(connection,
                           "SELECT COUNT(*) FROM users WHERE business_id = ? AND role = 'owner'"
                           " AND is_active = 1 AND id <> ?",
                           business_id, except_user_id);
    if (!owners) return owners.error();
    return *owners > 0;
}

// Counts matching outlets, not list entries: ids 3, 3 and 8, all in the business, give 2. A caller
// comparing the result with the list size needs distinct ids first. An empty list gives 0.
Result<std::int64_t> count_outlets_of_business(bilumo::framework::database::Connection& connection,
                                               std::int64_t business_id,
                                               std::span<const std::int64_t> outlet_ids) {
    return count_of(connection,
                    "SELECT COUNT(*) FROM outlets WHERE business_id = ?"
                    " AND id IN (SELECT value FROM json_each(?))",
                    business_id, ss::id_array(outlet_ids));
}

Result<void> replace_user_outlets(bilumo::framework::database::Transaction& transaction,
                                  std::int64_t user_id, std::span<const std::int64_t> outlet_ids) {
    auto& connection = transaction.connection();
    // The old links go first, so the new list replaces them and is not merged in. If the insert
    // then fails, the deletion is still pending in the caller's transaction, which must not be
    // committed.
    if (auto removed = connection.run("DELETE FROM outlet_user WHERE user_id = ?", user_id);
        !removed) {
        return removed.error();
    }
    if (outlet_ids.empty()) return {};
    // The first placeholder is the constant user id repeated on each row, the second the JSON
    // array that supplies one row per outlet. OR IGNORE skips a pair that would break a uniqueness
    // constraint, such as a repeated id, without failing the whole insert.
    return connection.run("INSERT OR IGNORE INTO outlet_user (outlet_id, user_id)"
                          " SELECT value, ? FROM json_each(?)",
                          user_id, ss::id_array(outlet_ids));
}

// Session rows and the remember token are separate sign-in state, so both are cleared, in one
// transaction. An error on the first stops before the second.
Result<void> end_user_sign_ins(bilumo::framework::database::Transaction& transaction,
                               std::int64_t user_id) {
    auto& connection = transaction.connection();
    if (auto sessions = connection.run("DELETE FROM sessions WHERE user_id = ?", user_id);
        !sessions) {
        return sessions.error();
    }
    return connection.run("UPDATE users SET remember_token = NULL WHERE id = ?", user_id);
}

} // namespace bilumo::app::models
