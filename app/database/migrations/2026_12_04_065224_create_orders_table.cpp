/*
 * Builds the migration for orders, the parent table of rounds, order items, payments and events.
 * An order is deleted with its business or outlet, but it outlives its order source: deleting the
 * source clears order_source_id, while source_code, source_name and source_is_marketplace stay on
 * the row.
 */
#include "app/database/migrations/steps.hpp"
#include "framework/database/schema.hpp"

namespace bilumo::app::database::migrations {

namespace s = bilumo::framework::database::schema;

// An order copies what it shows (source, tax name, rates) so that later setting changes never
// alter it; the number is unique per outlet and business date.
Migration create_orders_table() {
    // Outlet 1 can use number 5 on two different business dates, but not twice on the same date.
    // receipt_token is unique across the whole table, not per outlet.
    s::Table orders("orders");
    // The order of the calls is the order of the columns, and the schema test compares it:
    // timestamps() comes before completed_at, cancelled_at and paid_at, so created_at and
    // updated_at precede them. An order without a discount can leave discount_type and
    // discount_value NULL, with discount_amount at 0.
    orders.add(s::id())
        .add(s::foreign_id("business_id", "businesses", s::OnDelete::cascade))
        .add(s::foreign_id("outlet_id", "outlets", s::OnDelete::cascade))
        .add(s::integer("number"))
        .add(s::date("business_date"))
        .add(s::enumeration("type", {"dine_in", "takeaway", "delivery"}))
        .add(s::string("table_number").nullable())
        .add(s::foreign_id("order_source_id", "order_sources", s::OnDelete::set_null).nullable())
        .add(s::string("source_code").nullable())
        .add(s::string("source_name"))
        .add(s::boolean("source_is_marketplace").default_bool(false))
        .add(s::string("customer_name").nullable())
        .add(s::string("customer_whatsapp").nullable())
        .add(s::string("delivery_ref").nullable())
        .add(s::string("driver_name").nullable())
        .add(s::string("driver_plate").nullable())
        .add(s::string("note").nullable())
        .add(s::enumeration("status", {"new", "preparing", "ready", "completed", "cancelled"}))
        .add(s::enumeration("payment_status", {"unpaid", "paid", "refunded"}))
        .add(s::integer("subtotal"))
        .add(s::enumeration("discount_type", {"amount", "percent"}).nullable())
        .add(s::decimal("discount_value").nullable())
        .add(s::integer("discount_amount").default_integer(0))
        .add(s::integer("service_charge_rate_bps").default_integer(0))
        .add(s::integer("service_charge_amount").default_integer(0))
        .add(s::string("tax_name").nullable())
        .add(s::integer("tax_rate_bps").default_integer(0))
        .add(s::integer("tax_amount").default_integer(0))
        .add(s::integer("total"))
        .add(s::string("receipt_token"))
        .add(s::string("cancel_reason").nullable())
        .add(s::string("created_by_name"))
        .timestamps()
        .add(s::timestamp("completed_at").nullable())
        .add(s::timestamp("cancelled_at").nullable())
        .add(s::timestamp("paid_at").nullable())
        .unique({"receipt_token"})
        .unique({"outlet_id", "business_date", "number"})
        .index({"business_id", "outlet_id", "business_date"});
    return bilumo::framework::database::sql_migration("2026_12_04_065224_create_orders_table",
                                                      orders.create_sql());
}

} // namespace bilumo::app::database::migrations
