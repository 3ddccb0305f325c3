/*
 * Pins the exact JSON text of a business, including key order, without using a database.
 */
#include "app/models/business.hpp"

#include "framework/time/time_text.hpp"

#include <gtest/gtest.h>

#include <boost/json/serialize.hpp>

namespace bilumo::app::models {
namespace {

// First serializes with no relation loaded, then with two loaded but empty, so the difference
// between the two texts is the relations alone.
TEST(BusinessJson, LogoUrlAndRelationsOnlyWhenLoaded) {
    Business business;
    business.id = 1;
    business.name = "Kopi Senja";
    business.address = "Bandung";
    business.whatsapp = "6281234567890";
    business.logo_path = "logos/senja.png";
    business.locale = "id";
    business.timezone = "Asia/Jakarta";
    business.created_at = time::from_stored("2026-01-15 03:00:00");
    business.updated_at = time::from_stored("2026-01-15 03:00:00");
    // Left without its closing brace so that both expectations can extend the same prefix.
    const std::string fields =
        R"({"id":1,"name":"Kopi Senja","address":"Bandung","whatsapp":"6281234567890",)"
        R"("logo_url":"/storage/logos/senja.png","locale":"id","timezone":"Asia/Jakarta",)"
        R"("created_at":"2026-01-15T03:00:00Z","updated_at":"2026-01-15T03:00:00Z")";
    EXPECT_EQ(boost::json::serialize(to_json(business)), fields + "}");

    // Loaded-but-empty relations are sent as empty arrays, in declared order.
    business.order_sources.emplace();
    // Filled after order_sources yet expected before it, which shows that output order comes from
    // to_json and not from the order of loading.
    business.outlets.emplace();
    EXPECT_EQ(boost::json::serialize(to_json(business)),
              fields + R"(,"outlets":[],"order_sources":[]})");
}

} // namespace
} // namespace bilumo::app::models
