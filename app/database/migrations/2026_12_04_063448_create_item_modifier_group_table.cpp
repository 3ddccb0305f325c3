/*
 * Builds the migration that links items to modifier groups; sort_order sits on the link, so one
 * group can take a different position on different items, and a pair can be stored once.
 */
#include "app/database/migrations/steps.hpp"
#include "framework/database/schema.hpp"

namespace bilumo::app::database::migrations {

namespace s = bilumo::framework::database::schema;

Migration create_item_modifier_group_table() {
    s::Table item_modifier_group("item_modifier_group");
    item_modifier_group.add(s::foreign_id("item_id", "items", s::OnDelete::cascade))
        .add(s::foreign_id("modifier_group_id", "modifier_groups", s::OnDelete::cascade))
        .add(s::integer("sort_order").default_integer(0))
        .unique({"item_id", "modifier_group_id"});
    return bilumo::framework::database::sql_migration(
        "2026_12_04_063448_create_item_modifier_group_table", item_modifier_group.create_sql());
}

} // namespace bilumo::app::database::migrations
