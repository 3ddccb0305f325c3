/*
 * Builds the migration for a business's categories, with the color limited to the eight names
 * listed here; sort_order falls back to 0, so rows inserted without one share the same position.
 */
#include "app/database/migrations/steps.hpp"
#include "framework/database/schema.hpp"

namespace bilumo::app::database::migrations {

namespace s = bilumo::framework::database::schema;

Migration create_categories_table() {
    s::Table categories("categories");
    categories.add(s::id())
        .add(s::foreign_id("business_id", "businesses", s::OnDelete::cascade))
        .add(s::string("name"))
        .add(s::enumeration(
            "color", {"blue", "teal", "green", "amber", "orange", "rose", "violet", "slate"}))
        .add(s::integer("sort_order").default_integer(0))
        .timestamps();
    return bilumo::framework::database::sql_migration("2026_12_04_063429_create_categories_table",
                                                      categories.create_sql());
}

} // namespace bilumo::app::database::migrations
