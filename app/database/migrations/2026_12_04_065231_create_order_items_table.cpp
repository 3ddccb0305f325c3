#include "app/database/migrations/steps.hpp"
#include "framework/database/schema.hpp"

namespace bilumo::app::database::migrations {

namespace s = bilumo::framework::database::schema;

// Lines keep the names and prices they were ordered with; deleting the menu item or variant
// only clears the link.
Migration create_order_items_table() {
    s::Table order_items("order_items");
    order_items.add(s::id())
        .add(s::foreign_id("order_id", "orders", s::OnDelete::cascade))
        .add(s::integer("round").default_integer(1))
        .add(s::foreign_id("item_id", "items", s::OnDelete::set_null).nullable())
        .add(s::string("item_name"))
        .add(s::foreign_id("variant_id", "item_variants", s::OnDelete::set_null).nullable())
        .add(s::string("variant_name").nullable())
        .add(s::integer("unit_price"))
        .add(s::integer("quantity"))
        .add(s::string("note").nullable())
        .add(s::integer("line_total"))
        .add(s::json("modifiers"));
    return bilumo::framework::database::sql_migration("2026_12_04_065231_create_order_items_table",
                                                      order_items.create_sql());
}

} // namespace bilumo::app::database::migrations
