/*
 * Builds the migration that adds invited_at to `users`; the column is nullable, so rows already
 * stored simply read NULL there.
 */
#include "app/database/migrations/steps.hpp"
#include "framework/database/schema.hpp"

namespace bilumo::app::database::migrations {

namespace s = bilumo::framework::database::schema;

Migration add_invited_at_to_users_table() {
    return bilumo::framework::database::sql_migration(
        "2026_12_04_083242_add_invited_at_to_users_table",
        s::add_column_sql("users", s::timestamp("invited_at").nullable()));
}

} // namespace bilumo::app::database::migrations
