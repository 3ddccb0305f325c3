/*
 * Gives a business its starting order sources, one enabled row for each entry of kBuiltinSources,
 * and leaves the commit to the caller, so the rows stand or fall with the caller's other writes.
 */
#include "app/actions/builtin_sources.hpp"

#include "app/models/order_source_store.hpp"

namespace bilumo::app::actions {

Result<void> create_builtin_sources(bilumo::framework::database::Transaction& transaction,
                                    std::int64_t business_id) {
    std::int32_t position = 0;
    for (const auto& builtin : kBuiltinSources) {
        models::OrderSource source;
        source.business_id = business_id;
        source.code = std::string(builtin.code);
        source.name = std::string(builtin.name);
        source.is_marketplace = builtin.is_marketplace;
        source.is_enabled = true;
        // Follows the table's order: walk_in gets 0, other gets 10.
        source.sort_order = position++;
        auto inserted = models::insert_order_source(transaction, source);
        if (!inserted) return inserted.error();
    }
    return {};
}

} // namespace bilumo::app::actions
