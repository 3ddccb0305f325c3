/*
 * Builds the migration for the rounds of an order.
 */
#include "app/database/migrations/steps.hpp"
#include "framework/database/schema.hpp"

namespace bilumo::app::database::migrations {

namespace s = bilumo::framework::database::schema;

// A round is never `cancelled`; only its order is.
Migration create_order_rounds_table() {
    // Round numbers are unique within one order, so two orders can both have a round 1. That
    // unique index starts with order_id and so also serves the foreign key.
    s::Table order_rounds("order_rounds");
    order_rounds.add(s::id())
        .add(s::foreign_id("order_id", "orders", s::OnDelete::cascade))
        .add(s::integer("number"))
        .add(s::enumeration("status", {"new", "preparing", "ready", "completed"}))
        .add(s::string("created_by_name"))
        .timestamps()
        .unique({"order_id", "number"});
    return bilumo::framework::database::sql_migration("2026_12_04_065227_create_order_rounds_table",
                                                      order_rounds.create_sql());
}

} // namespace bilumo::app::database::migrations
