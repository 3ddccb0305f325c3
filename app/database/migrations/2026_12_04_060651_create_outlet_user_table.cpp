/*
 * Builds the migration for the table that links users to outlets; a pair can be stored once, and
 * deleting either the outlet or the user removes the link.
 */
#include "app/database/migrations/steps.hpp"
#include "framework/database/schema.hpp"

namespace bilumo::app::database::migrations {

namespace s = bilumo::framework::database::schema;

Migration create_outlet_user_table() {
    s::Table outlet_user("outlet_user");
    outlet_user.add(s::foreign_id("outlet_id", "outlets", s::OnDelete::cascade))
        .add(s::foreign_id("user_id", "users", s::OnDelete::cascade))
        .unique({"outlet_id", "user_id"});
    return bilumo::framework::database::sql_migration("2026_12_04_060651_create_outlet_user_table",
                                                      outlet_user.create_sql());
}

} // namespace bilumo::app::database::migrations
