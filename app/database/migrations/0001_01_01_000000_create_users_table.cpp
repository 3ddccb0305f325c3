/*
 * Describes the accounts and session tables and returns them as one named SQL migration, with the
 * statements for `users` placed before those for `sessions`.
 */
#include "app/database/migrations/steps.hpp"
#include "framework/database/schema.hpp"

namespace bilumo::app::database::migrations {

namespace s = bilumo::framework::database::schema;

// The framework's own first migration: accounts and the session store. Migration 6 reshapes
// `users` for staff.
Migration create_users_table() {
    s::Table users("users");
    users.add(s::id())
        .add(s::string("name"))
        .add(s::string("email"))
        .add(s::timestamp("email_verified_at").nullable())
        .add(s::string("password"))
        .add(s::string("remember_token").nullable())
        .timestamps()
        .unique({"email"});

    // `user_id` is nullable, so a session can exist without a user. It is a plain integer with no
    // foreign key, so deleting a user does not remove that user's sessions.
    s::Table sessions("sessions");
    sessions.add(s::string("id"))
        .add(s::integer("user_id").nullable())
        .add(s::string("ip_address").nullable())
        .add(s::string("user_agent").nullable())
        .add(s::string("payload"))
        .add(s::timestamp("last_activity"))
        .primary_key({"id"})
        .index({"user_id"})
        .index({"last_activity"});

    return bilumo::framework::database::sql_migration("0001_01_01_000000_create_users_table",
                                                      users.create_sql() + sessions.create_sql());
}

} // namespace bilumo::app::database::migrations
