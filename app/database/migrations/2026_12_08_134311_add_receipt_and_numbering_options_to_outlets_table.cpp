/*
 * Builds one migration from two joined ALTER statements; the defaults also apply to outlets
 * already stored, which get random_order_numbers off and receipt_payment_details on.
 */
#include "app/database/migrations/steps.hpp"
#include "framework/database/schema.hpp"

namespace bilumo::app::database::migrations {

namespace s = bilumo::framework::database::schema;

Migration add_receipt_and_numbering_options_to_outlets_table() {
    return bilumo::framework::database::sql_migration(
        "2026_12_08_134311_add_receipt_and_numbering_options_to_outlets_table",
        s::add_column_sql("outlets", s::boolean("random_order_numbers").default_bool(false)) +
            s::add_column_sql("outlets", s::boolean("receipt_payment_details").default_bool(true)));
}

} // namespace bilumo::app::database::migrations
