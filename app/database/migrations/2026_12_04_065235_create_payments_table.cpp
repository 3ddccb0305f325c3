/*
 * Builds the migration for payments, which are deleted together with their order.
 */
#include "app/database/migrations/steps.hpp"
#include "framework/database/schema.hpp"

namespace bilumo::app::database::migrations {

namespace s = bilumo::framework::database::schema;

// order_id is not unique here, so one order can hold several payments, for instance a failed one
// followed by one that succeeded. Amount received and change may stay NULL, and provider is
// 'manual' unless the insert names another.
Migration create_payments_table() {
    s::Table payments("payments");
    payments.add(s::id())
        .add(s::foreign_id("order_id", "orders", s::OnDelete::cascade))
        .add(s::enumeration("method",
                            {"cash", "qris", "bank_transfer", "ewallet", "card", "marketplace"}))
        .add(s::string("method_detail").nullable())
        .add(s::integer("amount"))
        .add(s::integer("amount_received").nullable())
        .add(s::integer("change_amount").nullable())
        .add(s::string("reference").nullable())
        .add(s::enumeration("status", {"pending", "succeeded", "failed", "voided", "refunded"}))
        .add(s::string("provider").default_text("manual"))
        .add(s::string("recorded_by_name"))
        .add(s::timestamp("paid_at").nullable())
        .timestamps();
    return bilumo::framework::database::sql_migration("2026_12_04_065235_create_payments_table",
                                                      payments.create_sql());
}

} // namespace bilumo::app::database::migrations
