/*
 * Builds the migration for the last number per outlet and business date; that pair is the primary
 * key, so there is one row for it and no separate id.
 */
#include "app/database/migrations/steps.hpp"
#include "framework/database/schema.hpp"

namespace bilumo::app::database::migrations {

namespace s = bilumo::framework::database::schema;

Migration create_order_counters_table() {
    s::Table order_counters("order_counters");
    order_counters.add(s::foreign_id("outlet_id", "outlets", s::OnDelete::cascade))
        .add(s::date("business_date"))
        .add(s::integer("last_number"))
        .primary_key({"outlet_id", "business_date"});
    return bilumo::framework::database::sql_migration(
        "2026_12_04_065243_create_order_counters_table", order_counters.create_sql());
}

} // namespace bilumo::app::database::migrations
