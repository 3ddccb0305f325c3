#include "app/database/migrations/steps.hpp"
#include "framework/database/schema.hpp"

namespace bilumo::app::database::migrations {

namespace s = bilumo::framework::database::schema;

// `code` is set for the built-in sources; several rows without a code coexist (NULLs are
// distinct in a unique index).
Migration create_order_sources_table() {
    s::Table order_sources("order_sources");
    order_sources.add(s::id())
        .add(s::foreign_id("business_id", "businesses", s::OnDelete::cascade))
        .add(s::string("code").nullable())
        .add(s::string("name"))
        .add(s::boolean("is_marketplace").default_bool(false))
        .add(s::boolean("is_enabled").default_bool(true))
        .add(s::integer("sort_order").default_integer(0))
        .timestamps()
        .unique({"business_id", "code"});
    return bilumo::framework::database::sql_migration(
        "2026_12_04_065220_create_order_sources_table", order_sources.create_sql());
}

} // namespace bilumo::app::database::migrations
