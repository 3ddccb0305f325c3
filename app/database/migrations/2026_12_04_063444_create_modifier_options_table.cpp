/*
 * Builds the migration for the options inside a modifier group; an option inserted without a
 * price_delta gets 0, and the options are deleted together with their group.
 */
#include "app/database/migrations/steps.hpp"
#include "framework/database/schema.hpp"

namespace bilumo::app::database::migrations {

namespace s = bilumo::framework::database::schema;

Migration create_modifier_options_table() {
    s::Table modifier_options("modifier_options");
    modifier_options.add(s::id())
        .add(s::foreign_id("modifier_group_id", "modifier_groups", s::OnDelete::cascade))
        .add(s::string("name"))
        .add(s::integer("price_delta").default_integer(0))
        .add(s::integer("sort_order").default_integer(0));
    return bilumo::framework::database::sql_migration(
        "2026_12_04_063444_create_modifier_options_table", modifier_options.create_sql());
}

} // namespace bilumo::app::database::migrations
