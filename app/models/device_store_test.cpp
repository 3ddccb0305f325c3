/*
 * Takes one device through its life in the database: inserted with a hashed token, found by that
 * hash, deleted, and then no longer found.
 */
#include "app/models/device_store.hpp"

#include "app/models/store_test_fixture.hpp"

#include <gtest/gtest.h>

namespace bilumo::app::models {
namespace {

using store_fixture::must;

class DeviceStore : public store_fixture::StoreTest {};

TEST_F(DeviceStore, FoundByTheTokensHashAndDeleted) {
    Business business = seed_business();
    Outlet outlet = seed_outlet(business.id, "Pusat");
    Device device;
    device.business_id = business.id;
    device.outlet_id = outlet.id;
    device.name = "Kasir 1";
    device.token_hash = hash_device_token("cookie-token");
    Device stored = write([&](auto& tx) { return insert_device(tx, device); });

    auto found = must(find_device_by_token_hash(*read(), hash_device_token("cookie-token")));
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->id, stored.id);
    EXPECT_EQ(found->name, "Kasir 1");
    // No match is a successful query with an empty optional, so must() passes and only has_value()
    // is false.
    EXPECT_FALSE(must(find_device_by_token_hash(*read(), hash_device_token("other"))).has_value());

    EXPECT_TRUE(write([&](auto& tx) { return delete_device(tx, stored.id); }));
    // Deleting the same id again still succeeds as a statement, but it removes no row and so
    // reports false.
    EXPECT_FALSE(write([&](auto& tx) { return delete_device(tx, stored.id); }));
    EXPECT_FALSE(must(find_device(*read(), stored.id)).has_value());
}

} // namespace
} // namespace bilumo::app::models
