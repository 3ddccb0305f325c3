/*
 * Checks what a device's JSON shows and hides, and the text form of the token hash. Comparing the
 * whole serialized string also fixes the order of the keys and shows that neither token_hash nor
 * an unloaded outlet slips in.
 */
#include "app/models/device.hpp"

#include "framework/time/time_text.hpp"

#include <gtest/gtest.h>

#include <boost/json/serialize.hpp>

#include <memory>

namespace bilumo::app::models {
namespace {

TEST(DeviceJson, TokenHashIsHiddenAndOutletOnlyWhenLoaded) {
    Device device;
    device.id = 5;
    device.business_id = 1;
    device.outlet_id = 3;
    device.name = "Kasir 1";
    device.token_hash = hash_device_token("secret-token");
    device.created_at = time::from_stored("2026-01-15 03:00:00");
    device.updated_at = time::from_stored("2026-01-15 03:00:00");
    EXPECT_EQ(boost::json::serialize(to_json(device)),
              R"({"id":5,"business_id":1,"outlet_id":3,"name":"Kasir 1","last_seen_at":null,)"
              R"("created_at":"2026-01-15T03:00:00Z","updated_at":"2026-01-15T03:00:00Z"})");

    auto outlet = std::make_shared<Outlet>();
    outlet->id = 3;
    // Setting the pointer is what makes the relation loaded, and so makes the outlet key appear.
    device.outlet = outlet;
    boost::json::object json = to_json(device);
    ASSERT_TRUE(json.contains("outlet"));
    EXPECT_EQ(json.at("outlet").as_object().at("id"), 3);
}

TEST(DeviceRecord, TokenHashIsLowerCaseSha256Hex) {
    EXPECT_EQ(hash_device_token("abc"),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // An empty token is hashed like any other: 32 digest bytes give 64 characters.
    EXPECT_EQ(hash_device_token("").size(), 64u);
}

} // namespace
} // namespace bilumo::app::models
