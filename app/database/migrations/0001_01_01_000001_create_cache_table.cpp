/*
 * Defines the cache entries and the cache locks as two tables created by one migration.
 */
#include "app/database/migrations/steps.hpp"
#include "framework/database/schema.hpp"

namespace bilumo::app::database::migrations {

namespace s = bilumo::framework::database::schema;

Migration create_cache_table() {
    s::Table cache("cache");
    cache.add(s::string("key"))
        .add(s::string("value"))
        .add(s::timestamp("expiration"))
        .primary_key({"key"})
        .index({"expiration"});

    // The key alone is the primary key, so a second row for a held lock is rejected whoever its
    // owner is.
    s::Table cache_locks("cache_locks");
    cache_locks.add(s::string("key"))
        .add(s::string("owner"))
        .add(s::timestamp("expiration"))
        .primary_key({"key"})
        .index({"expiration"});

    return bilumo::framework::database::sql_migration(
        "0001_01_01_000001_create_cache_table", cache.create_sql() + cache_locks.create_sql());
}

} // namespace bilumo::app::database::migrations
