/*
 * Builds the migration that adds checker_enabled to `outlets`; outlets already stored take the
 * default, which is off.
 */
#include "app/database/migrations/steps.hpp"
#include "framework/database/schema.hpp"

namespace bilumo::app::database::migrations {

namespace s = bilumo::framework::database::schema;

Migration add_checker_enabled_to_outlets_table() {
    return bilumo::framework::database::sql_migration(
        "2026_12_14_130000_add_checker_enabled_to_outlets_table",
        s::add_column_sql("outlets", s::boolean("checker_enabled").default_bool(false)));
}

} // namespace bilumo::app::database::migrations
