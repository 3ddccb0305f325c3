/*
 * Checks storing a business against a test database with a controllable clock: column defaults on
 * insert, timestamps on update, and the stored values read back.
 */
#include "app/models/business_store.hpp"

#include "app/models/store_test_fixture.hpp"

#include <gtest/gtest.h>

#include <chrono>

namespace bilumo::app::models {
namespace {

using store_fixture::must;

class BusinessStore : public store_fixture::StoreTest {};

TEST_F(BusinessStore, EmptyDefaultFieldsTakeTheSchemaDefaultsAndUpdateMovesUpdatedAt) {
    Business business = seed_business();
    EXPECT_EQ(business.address, "");
    EXPECT_EQ(business.locale, "id");
    EXPECT_EQ(business.timezone, "Asia/Jakarta");
    // The clock has not moved since seeding, so exact equality is possible.
    EXPECT_EQ(business.created_at, database_.clock().now());

    // Moving the clock by 30 seconds makes the new updated_at differ from created_at, so the
    // checks below can tell them apart.
    database_.clock().advance(std::chrono::seconds(30));
    business.logo_path = "logos/senja.png";
    business.whatsapp = "6281234567890";
    auto updated = write([&](auto& tx) { return update_business(tx, business); });
    ASSERT_TRUE(updated.has_value());
    EXPECT_EQ(updated->updated_at, database_.clock().now());
    EXPECT_EQ(updated->created_at, business.created_at);
    // Reads the row again, to prove the change was stored and not merely echoed by the update.
    auto found = must(find_business(*read(), business.id));
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->logo_path, "logos/senja.png");
    EXPECT_EQ(to_json(*found).at("logo_url"), "/storage/logos/senja.png");
}

} // namespace
} // namespace bilumo::app::models
