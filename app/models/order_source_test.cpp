/*
 * Checks the JSON form of a built-in source and of one without a code, along with how each is
 * classified.
 */
#include "app/models/order_source.hpp"

#include "framework/time/time_text.hpp"

#include <gtest/gtest.h>

#include <boost/json/serialize.hpp>

namespace bilumo::app::models {
namespace {

TEST(OrderSourceRecord, JsonAndSystemSource) {
    OrderSource walk_in;
    walk_in.id = 1;
    walk_in.business_id = 1;
    walk_in.code = "walk_in";
    walk_in.name = "Walk-in";
    walk_in.created_at = time::from_stored("2026-01-15 03:00:00");
    walk_in.updated_at = time::from_stored("2026-01-15 03:00:00");
    // Compares the whole text, so the order in which to_json adds its keys matters too. The stored
    // time "2026-01-15 03:00:00" must come out in ISO form with a T and a Z.
    EXPECT_EQ(boost::json::serialize(to_json(walk_in)),
              R"({"id":1,"business_id":1,"code":"walk_in","name":"Walk-in","is_marketplace":false,)"
              R"("is_enabled":true,"sort_order":0,"created_at":"2026-01-15T03:00:00Z",)"
              R"("updated_at":"2026-01-15T03:00:00Z"})");
    EXPECT_TRUE(is_system_source(walk_in));

    OrderSource own;
    own.name = "Catering";
    EXPECT_TRUE(to_json(own).at("code").is_null());
    EXPECT_FALSE(is_system_source(own));
}

} // namespace
} // namespace bilumo::app::models
