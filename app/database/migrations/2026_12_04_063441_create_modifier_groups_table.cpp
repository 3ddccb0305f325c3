/*
 * Builds the migration for a business's modifier groups; a row inserted without limits gets
 * min_select 0 and max_select 1, and deleting the business deletes its groups.
 */
#include "app/database/migrations/steps.hpp"
#include "framework/database/schema.hpp"

namespace bilumo::app::database::migrations {

namespace s = bilumo::framework::database::schema;

Migration create_modifier_groups_table() {
    s::Table modifier_groups("modifier_groups");
    modifier_groups.add(s::id())
        .add(s::foreign_id("business_id", "businesses", s::OnDelete::cascade))
        .add(s::string("name"))
        .add(s::integer("min_select").default_integer(0))
        .add(s::integer("max_select").default_integer(1))
        .add(s::integer("sort_order").default_integer(0))
        .timestamps();
    return bilumo::framework::database::sql_migration(
        "2026_12_04_063441_create_modifier_groups_table", modifier_groups.create_sql());
}

} // namespace bilumo::app::database::migrations
