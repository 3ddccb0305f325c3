/*
 * Creates the outlets of a business, with their tax, service charge, kitchen and receipt settings.
 */
#include "app/database/migrations/steps.hpp"
#include "framework/database/schema.hpp"

namespace bilumo::app::database::migrations {

namespace s = bilumo::framework::database::schema;

// Rates are basis points: 1000 is 10.00 %.
Migration create_outlets_table() {
    s::Table outlets("outlets");
    // Deleting a business deletes its outlets through the cascade. Tax and service charge start
    // switched off, yet their rates are already filled in: 1000 is 10.00 % and 500 is 5.00 %,
    // which on 20,000 would be 2,000 and 1,000. The kitchen and active flags start on.
    outlets.add(s::id())
        .add(s::foreign_id("business_id", "businesses", s::OnDelete::cascade))
        .add(s::string("name"))
        .add(s::string("address").default_text(""))
        .add(s::string("phone").nullable())
        .add(s::string("timezone").default_text("Asia/Jakarta"))
        .add(s::boolean("tax_enabled").default_bool(false))
        .add(s::string("tax_name").default_text("PB1"))
        .add(s::integer("tax_rate_bps").default_integer(1000))
        .add(s::boolean("service_charge_enabled").default_bool(false))
        .add(s::integer("service_charge_rate_bps").default_integer(500))
        .add(s::boolean("kitchen_enabled").default_bool(true))
        .add(s::string("receipt_footer").default_text(""))
        .add(s::boolean("is_active").default_bool(true))
        .timestamps();
    return bilumo::framework::database::sql_migration("2026_12_04_060642_create_outlets_table",
                                                      outlets.create_sql());
}

} // namespace bilumo::app::database::migrations
