/*
 * Declares the factory functions from which the application's list of schema changes is put
 * together. Each takes no argument and returns one Migration by value, so code that includes this
 * header can collect them without seeing how a step is written. Declaring a function here runs
 * nothing and lists nothing: a step counts only once its result is placed in the list.
 */
#pragma once

// The schema migrations, one function each (defined in the file named as the migration);
// migrations.cpp lists them in order.

#include "framework/database/migrator.hpp"

namespace bilumo::app::database::migrations {

using bilumo::framework::database::Migration;

// The trailing numbers run from 1 to 31 without a gap and follow the order of the declarations.
// They are plain comments that no compiler checks, so a new step needs its number, its declaration
// and its place in the list kept in agreement by hand.
Migration create_users_table();                                 // 1
Migration create_cache_table();                                 // 2
Migration create_jobs_table();                                  // 3
Migration create_businesses_table();                            // 4
Migration create_outlets_table();                               // 5
Migration add_business_to_users_table();                        // 6
Migration create_outlet_user_table();                           // 7
Migration create_devices_table();                               // 8
Migration create_categories_table();                            // 9
Migration create_items_table();                                 // 10
Migration create_item_variants_table();                         // 11
Migration create_modifier_groups_table();                       // 12
Migration create_modifier_options_table();                      // 13
Migration create_item_modifier_group_table();                   // 14
Migration create_sold_out_items_table();                        // 15
Migration create_order_sources_table();                         // 16
Migration create_orders_table();                                // 17
Migration create_order_rounds_table();                          // 18
Migration create_order_items_table();                           // 19
Migration create_payments_table();                              // 20
Migration create_order_events_table();                          // 21
Migration create_order_counters_table();                        // 22
Migration add_invited_at_to_users_table();                      // 23
Migration add_receipt_and_numbering_options_to_outlets_table(); // 24
Migration add_first_order_number_to_outlets_table();            // 25
Migration add_checker_enabled_to_outlets_table();               // 26
Migration create_idempotency_keys_table();                      // 27
Migration create_printers_table();                              // 28
Migration create_print_jobs_table();                            // 29
Migration add_random_floor_to_order_counters_table();           // 30
Migration add_open_order_indexes_to_orders_table();             // 31

} // namespace bilumo::app::database::migrations
