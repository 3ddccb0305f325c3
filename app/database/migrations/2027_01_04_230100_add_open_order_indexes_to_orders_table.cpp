#include "app/database/migrations/steps.hpp"
#include "framework/database/schema.hpp"

namespace bilumo::app::database::migrations {

// The register's open bills and the kitchen's tickets are read on every visit and live reload;
// partial indexes hold only the orders still open, so those reads cost the same after a year of
// history as on the first day.
Migration add_open_order_indexes_to_orders_table() {
    return bilumo::framework::database::sql_migration(
        "2027_01_04_230100_add_open_order_indexes_to_orders_table",
        "CREATE INDEX \"orders_open_bills_index\" ON \"orders\" (\"outlet_id\", \"created_at\")"
        " WHERE \"payment_status\" = 'unpaid' AND \"status\" <> 'cancelled';"
        "CREATE INDEX \"orders_kitchen_index\" ON \"orders\" (\"outlet_id\", \"status\","
        " \"created_at\") WHERE \"status\" IN ('new', 'preparing', 'ready');");
}

} // namespace bilumo::app::database::migrations
