#include "app/database/migrations/steps.hpp"
#include "framework/database/connection.hpp"
#include "framework/database/schema.hpp"

#include <optional>
#include <string>

namespace bilumo::app::database::migrations {

namespace s = bilumo::framework::database::schema;
using bilumo::framework::database::Connection;
using bilumo::framework::database::Step;

namespace {

// `users` as it is after this migration (migration 23 later appends invited_at).
s::Table reshaped_users() {
    s::Table users("users");
    users.add(s::id())
        .add(s::string("name"))
        .add(s::string("email").nullable())
        .add(s::timestamp("email_verified_at").nullable())
        .add(s::string("password").default_text(""))
        .add(s::string("remember_token").nullable())
        .timestamps()
        .add(s::foreign_id("business_id", "businesses", s::OnDelete::cascade))
        .add(s::enumeration("role", {"owner", "manager", "cashier", "kitchen"}))
        .add(s::string("pin").nullable())
        .add(s::integer("pin_length").nullable())
        .add(s::string("locale").default_text("id"))
        .add(s::boolean("is_active").default_bool(true))
        .unique({"email"});
    return users;
}

Result<std::optional<std::int64_t>> single_integer(Connection& connection, std::string_view sql) {
    auto statement = connection.prepare(sql);
    if (!statement) return statement.error();
    auto step = statement->step();
    if (!step) return step.error();
    if (*step == Step::done) return std::optional<std::int64_t>();
    return statement->column<std::optional<std::int64_t>>(0);
}

// SQLite cannot make a column nullable or change its default in place, so `users` is rebuilt:
// new table, rows copied, old table dropped, new one renamed, indexes recreated. The runner
// suspends foreign-key enforcement around it and runs foreign_key_check before committing.
//
// Users that already exist have no business. They are given the first business (the lowest id;
// one installation holds one business) and the role `owner`: before this step an account had no
// role and could do everything, and owner keeps that. With users but no business there is no
// sound answer, so the step fails and changes nothing.
Result<void> up(Connection& connection) {
    auto users = single_integer(connection, "SELECT COUNT(*) FROM users");
    if (!users) return users.error();
    std::optional<std::int64_t> business;
    if (users->value_or(0) > 0) {
        auto first = single_integer(connection, "SELECT MIN(id) FROM businesses");
        if (!first) return first.error();
        if (!*first) {
            return Failure::internal(
                std::to_string(**users) +
                " existing users need a business, but the businesses table is empty; "
                "create the business first");
        }
        business = *first;
    }

    s::Table target = reshaped_users();
    if (auto created = connection.exec(target.create_table_sql("users_rebuild")); !created)
        return created.error();
    auto copied = connection.run("INSERT INTO users_rebuild (id, name, email, email_verified_at, "
                                 "password, remember_token, created_at, "
                                 "updated_at, business_id, role, locale, is_active) "
                                 "SELECT id, name, email, email_verified_at, password, "
                                 "remember_token, created_at, updated_at, ?, 'owner', "
                                 "'id', 1 FROM users ORDER BY id",
                                 business);
    if (!copied) return copied.error();
    return connection.exec("DROP TABLE users;\nALTER TABLE users_rebuild RENAME TO users;\n" +
                           target.index_sql());
}

} // namespace

Migration add_business_to_users_table() {
    return Migration{"2026_12_04_060647_add_business_to_users_table", up,
                     /*suspend_foreign_keys=*/true};
}

} // namespace bilumo::app::database::migrations
