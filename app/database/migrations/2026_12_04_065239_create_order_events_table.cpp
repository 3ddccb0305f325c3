/*
 * Builds the migration for the events of an order.
 */
#include "app/database/migrations/steps.hpp"
#include "framework/database/schema.hpp"

namespace bilumo::app::database::migrations {

namespace s = bilumo::framework::database::schema;

// The audit trail: rows are only ever appended, so there is no updated_at.
Migration create_order_events_table() {
    // created_at is added by hand and is required, unlike the nullable pair that timestamps()
    // adds. The status and round columns are nullable, so an event that concerns neither can leave
    // them out.
    s::Table order_events("order_events");
    order_events.add(s::id())
        .add(s::foreign_id("order_id", "orders", s::OnDelete::cascade))
        .add(s::enumeration(
            "type", {"created", "status_changed", "items_added", "payment_recorded", "cancelled"}))
        .add(s::string("from_status").nullable())
        .add(s::string("to_status").nullable())
        .add(s::integer("round").nullable())
        .add(s::string("actor_name"))
        .add(s::string("reason").nullable())
        .add(s::timestamp("created_at"));
    return bilumo::framework::database::sql_migration("2026_12_04_065239_create_order_events_table",
                                                      order_events.create_sql());
}

} // namespace bilumo::app::database::migrations
