#include "app/database/migrations/steps.hpp"
#include "framework/database/schema.hpp"

namespace bilumo::app::database::migrations {

namespace s = bilumo::framework::database::schema;

// What a resent request must be answered with: the outcome of the first one with the same key.
// Rows are written once and pruned after a day, so there is no updated_at.
Migration create_idempotency_keys_table() {
    s::Table keys("idempotency_keys");
    keys.add(s::foreign_id("business_id", "businesses", s::OnDelete::cascade))
        .add(s::string("key"))
        .add(s::string("fingerprint"))
        .add(s::json("outcome"))
        .add(s::timestamp("created_at"))
        .primary_key({"business_id", "key"})
        .index({"created_at"});
    return bilumo::framework::database::sql_migration(
        "2027_01_04_210000_create_idempotency_keys_table", keys.create_sql());
}

} // namespace bilumo::app::database::migrations
