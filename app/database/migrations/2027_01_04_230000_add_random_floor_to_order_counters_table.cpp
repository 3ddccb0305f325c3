#include "app/database/migrations/steps.hpp"
#include "framework/database/schema.hpp"

namespace bilumo::app::database::migrations {

namespace s = bilumo::framework::database::schema;

// The smallest random number that may still be free that day (100, 1000, ...): a range found full
// is never searched again, so random numbering stays as cheap at closing time as at opening.
Migration add_random_floor_to_order_counters_table() {
    return bilumo::framework::database::sql_migration(
        "2027_01_04_230000_add_random_floor_to_order_counters_table",
        s::add_column_sql("order_counters", s::integer("random_floor").default_integer(100)));
}

} // namespace bilumo::app::database::migrations
