/*
 * Builds the migration for the variants of an item; a variant must state its own price, since the
 * column has no default, and it is deleted together with the item.
 */
#include "app/database/migrations/steps.hpp"
#include "framework/database/schema.hpp"

namespace bilumo::app::database::migrations {

namespace s = bilumo::framework::database::schema;

Migration create_item_variants_table() {
    s::Table item_variants("item_variants");
    item_variants.add(s::id())
        .add(s::foreign_id("item_id", "items", s::OnDelete::cascade))
        .add(s::string("name"))
        .add(s::integer("price"))
        .add(s::integer("sort_order").default_integer(0));
    return bilumo::framework::database::sql_migration(
        "2026_12_04_063437_create_item_variants_table", item_variants.create_sql());
}

} // namespace bilumo::app::database::migrations
