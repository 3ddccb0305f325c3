/*
 * Counts a business's rows in three tables with one query each and gathers the numbers in a JSON
 * object; the first error ends the loop and is returned in place of a partial object.
 */
#include "app/models/menu_counts_store.hpp"

#include <utility>

namespace bilumo::app::models {

Result<boost::json::object> menu_counts(bilumo::framework::database::Connection& connection,
                                        std::int64_t business_id) {
    boost::json::object counts;
    const std::pair<const char*, const char*> queries[] = {
        {"items", "SELECT COUNT(*) FROM items WHERE business_id = ?"},
        {"categories", "SELECT COUNT(*) FROM categories WHERE business_id = ?"},
        {"modifiers", "SELECT COUNT(*) FROM modifier_groups WHERE business_id = ?"},
    };
    for (const auto& [name, sql] : queries) {
        auto statement = connection.query(sql, business_id);
        if (!statement) return statement.error();
        auto step = statement->step();
        if (!step) return step.error();
        // COUNT(*) without GROUP BY yields one row even when nothing matches, so column 0 holds 0
        // for a business without rows.
        counts[name] = statement->column_int64(0);
    }
    return counts;
}

} // namespace bilumo::app::models
