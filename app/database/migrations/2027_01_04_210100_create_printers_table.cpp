/*
 * Builds the migration for the `printers` table, whose rows belong to an outlet and are deleted
 * with it, with `paper` and `role` held to fixed sets of values.
 */
#include "app/database/migrations/steps.hpp"
#include "framework/database/schema.hpp"

namespace bilumo::app::database::migrations {

namespace s = bilumo::framework::database::schema;

Migration create_printers_table() {
    s::Table printers("printers");
    // No index is requested for outlet_id, yet the schema test expects one, which the table
    // builder adds for the foreign key.
    printers.add(s::id())
        .add(s::foreign_id("outlet_id", "outlets", s::OnDelete::cascade))
        .add(s::string("name"))
        .add(s::string("host"))
        .add(s::integer("port").default_integer(9100))
        .add(s::integer("paper").default_integer(58).check("paper IN (58, 80)"))
        .add(s::enumeration("role", {"receipt", "checker", "both"}).default_text("both"))
        .add(s::boolean("is_enabled").default_bool(true))
        .timestamps();
    return bilumo::framework::database::sql_migration("2027_01_04_210100_create_printers_table",
                                                      printers.create_sql());
}

} // namespace bilumo::app::database::migrations
