/*
 * Builds the migration for pairs of outlet and item; a row holds nothing but the pair, so its
 * presence is the whole record, and duplicates are refused.
 */
#include "app/database/migrations/steps.hpp"
#include "framework/database/schema.hpp"

namespace bilumo::app::database::migrations {

namespace s = bilumo::framework::database::schema;

Migration create_sold_out_items_table() {
    s::Table sold_out_items("sold_out_items");
    sold_out_items.add(s::foreign_id("outlet_id", "outlets", s::OnDelete::cascade))
        .add(s::foreign_id("item_id", "items", s::OnDelete::cascade))
        .unique({"outlet_id", "item_id"});
    return bilumo::framework::database::sql_migration(
        "2026_12_04_063452_create_sold_out_items_table", sold_out_items.create_sql());
}

} // namespace bilumo::app::database::migrations
