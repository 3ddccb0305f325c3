/*
 * Builds the migration for devices, which belong to a business and an outlet and go when either is
 * deleted; a token hash is unique across the whole table, and last_seen_at may stay NULL.
 */
#include "app/database/migrations/steps.hpp"
#include "framework/database/schema.hpp"

namespace bilumo::app::database::migrations {

namespace s = bilumo::framework::database::schema;

Migration create_devices_table() {
    s::Table devices("devices");
    devices.add(s::id())
        .add(s::foreign_id("business_id", "businesses", s::OnDelete::cascade))
        .add(s::foreign_id("outlet_id", "outlets", s::OnDelete::cascade))
        .add(s::string("name"))
        .add(s::string("token_hash"))
        .add(s::timestamp("last_seen_at").nullable())
        .timestamps()
        .unique({"token_hash"});
    return bilumo::framework::database::sql_migration("2026_12_04_060656_create_devices_table",
                                                      devices.create_sql());
}

} // namespace bilumo::app::database::migrations
