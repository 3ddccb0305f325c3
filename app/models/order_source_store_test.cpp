/*
 * Runs the order source queries and inserts against a seeded test database, covering list order,
 * the enabled filter and the uniqueness of codes within a business.
 */
#include "app/models/order_source_store.hpp"

#include "app/models/store_test_fixture.hpp"
#include "framework/database/sqlite_failure.hpp"

#include <gtest/gtest.h>

namespace bilumo::app::models {
namespace {

using store_fixture::must;

class OrderSourceStore : public store_fixture::StoreTest {
  protected:
    OrderSource add(std::optional<std::string> code, const std::string& name, bool enabled,
                    std::int32_t sort_order) {
        OrderSource source;
        source.business_id = business_.id;
        source.code = std::move(code);
        source.name = name;
        source.is_enabled = enabled;
        source.sort_order = sort_order;
        return write([&](auto& tx) { return insert_order_source(tx, source); });
    }
    // Base classes are constructed before members, so the fixture is ready when this seeds the
    // business.
    Business business_ = seed_business();
};

// Walk-in leads with sort_order 0 although it was added second. GoFood and Catering tie at 1 and
// fall back to id order. GrabFood is disabled, so it is missing from the names but counted among
// the 4.
TEST_F(OrderSourceStore, EnabledSourcesInOrder) {
    add("gofood", "GoFood", true, 1);
    add("walk_in", "Walk-in", true, 0);
    add("grabfood", "GrabFood", false, 1);
    add(std::nullopt, "Catering", true, 1);
    std::vector<std::string> names;
    for (const OrderSource& source : must(enabled_sources(*read(), business_.id)))
        names.push_back(source.name);
    EXPECT_EQ(names, (std::vector<std::string>{"Walk-in", "GoFood", "Catering"}));
    EXPECT_EQ(must(order_sources_of(*read(), business_.id)).size(), 4u);
}

TEST_F(OrderSourceStore, CodesAreUniquePerBusinessButOwnSourcesMayRepeat) {
    add("walk_in", "Walk-in", true, 0);
    add(std::nullopt, "Catering", true, 0);
    add(std::nullopt, "Kantor", true, 0);
    OrderSource again;
    again.business_id = business_.id;
    again.code = "walk_in";
    again.name = "Walk-in 2";
    // Calls the insert directly because add() returns a plain source and could not hand back the
    // error checked here.
    auto transaction = must(database_->begin());
    auto inserted = insert_order_source(transaction, again);
    ASSERT_FALSE(inserted);
    EXPECT_TRUE(bilumo::framework::database::is_unique_violation(inserted.error()));
}

} // namespace
} // namespace bilumo::app::models
