/*
 * Builds the migration for the `print_jobs` table, which holds print data with its status, attempt
 * count and next attempt time, and whose rows go when their outlet or printer is deleted.
 */
#include "app/database/migrations/steps.hpp"
#include "framework/database/schema.hpp"

namespace bilumo::app::database::migrations {

namespace s = bilumo::framework::database::schema;

Migration create_print_jobs_table() {
    s::Table jobs("print_jobs");
    // `status` has no default, so an insert must name it. It leads the index because an equality
    // column has to come before a range on next_attempt_at.
    jobs.add(s::id())
        .add(s::foreign_id("outlet_id", "outlets", s::OnDelete::cascade))
        .add(s::foreign_id("printer_id", "printers", s::OnDelete::cascade))
        .add(s::enumeration("status", {"queued", "printing", "printed", "failed"}))
        // The printer's bytes as Base64: the schema has no blob columns.
        .add(s::string("data"))
        .add(s::integer("attempts").default_integer(0))
        .add(s::timestamp("next_attempt_at").nullable())
        .add(s::string("error").nullable())
        .add(s::string("created_by_name"))
        .add(s::timestamp("printed_at").nullable())
        .timestamps()
        .index({"status", "next_attempt_at"});
    return bilumo::framework::database::sql_migration("2027_01_04_210101_create_print_jobs_table",
                                                      jobs.create_sql());
}

} // namespace bilumo::app::database::migrations
