/*
 * Gathers the migrations into one list, built on the first call to all() and handed out by
 * reference from then on; the runner and the tests take their order from it.
 */
#include "app/database/migrations/migrations.hpp"

#include "app/database/migrations/steps.hpp"

namespace bilumo::app::database::migrations {

const std::vector<Migration>& all() {
    // Position matters: add_business_to_users_table reads `businesses`, so that table must exist
    // by then, and it rebuilds `users` without invited_at, so the step adding that column has to
    // follow. The static lives until the program ends, which keeps the returned reference valid.
    static const std::vector<Migration> list = {
        create_users_table(),
        create_cache_table(),
        create_jobs_table(),
        create_businesses_table(),
        create_outlets_table(),
        add_business_to_users_table(),
        create_outlet_user_table(),
        create_devices_table(),
        create_categories_table(),
        create_items_table(),
        create_item_variants_table(),
        create_modifier_groups_table(),
        create_modifier_options_table(),
        create_item_modifier_group_table(),
        create_sold_out_items_table(),
        create_order_sources_table(),
        create_orders_table(),
        create_order_rounds_table(),
        create_order_items_table(),
        create_payments_table(),
        create_order_events_table(),
        create_order_counters_table(),
        add_invited_at_to_users_table(),
        add_receipt_and_numbering_options_to_outlets_table(),
        add_first_order_number_to_outlets_table(),
        add_checker_enabled_to_outlets_table(),
        create_idempotency_keys_table(),
        create_printers_table(),
        create_print_jobs_table(),
        add_random_floor_to_order_counters_table(),
        add_open_order_indexes_to_orders_table(),
    };
    return list;
}

} // namespace bilumo::app::database::migrations
