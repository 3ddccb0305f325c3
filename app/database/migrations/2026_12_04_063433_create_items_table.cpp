/*
 * Builds the migration for the items of a business.
 */
#include "app/database/migrations/steps.hpp"
#include "framework/database/schema.hpp"

namespace bilumo::app::database::migrations {

namespace s = bilumo::framework::database::schema;

// A category that still has items cannot be deleted (restrict).
Migration create_items_table() {
    // The index starts with business_id and category_id and ends with sort_order, so the items of
    // one category can be read in display order without a separate sort. It also covers the
    // business_id foreign key, which therefore needs no index of its own.
    s::Table items("items");
    items.add(s::id())
        .add(s::foreign_id("business_id", "businesses", s::OnDelete::cascade))
        .add(s::foreign_id("category_id", "categories", s::OnDelete::restrict))
        .add(s::string("name"))
        .add(s::string("description").default_text(""))
        .add(s::string("photo_path").nullable())
        .add(s::integer("price"))
        .add(s::integer("sort_order").default_integer(0))
        .add(s::boolean("is_active").default_bool(true))
        .timestamps()
        .index({"business_id", "category_id", "sort_order"});
    return bilumo::framework::database::sql_migration("2026_12_04_063433_create_items_table",
                                                      items.create_sql());
}

} // namespace bilumo::app::database::migrations
