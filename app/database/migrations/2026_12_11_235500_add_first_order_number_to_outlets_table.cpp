/*
 * Builds the migration that adds first_order_number to `outlets`; outlets already stored take the
 * default of 1.
 */
#include "app/database/migrations/steps.hpp"
#include "framework/database/schema.hpp"

namespace bilumo::app::database::migrations {

namespace s = bilumo::framework::database::schema;

Migration add_first_order_number_to_outlets_table() {
    return bilumo::framework::database::sql_migration(
        "2026_12_11_235500_add_first_order_number_to_outlets_table",
        s::add_column_sql("outlets", s::integer("first_order_number").default_integer(1)));
}

} // namespace bilumo::app::database::migrations
