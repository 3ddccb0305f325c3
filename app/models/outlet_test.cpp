/*
 * Checks the outlet record without a database: its JSON form, the rates that result from its
 * charge switches, and the zone and date it works in. The JSON test compares whole strings, so
 * member order and null handling are pinned too. The other two tests walk small case tables,
 * building a fresh outlet for each row.
 */
#include "app/models/outlet.hpp"

#include "app/models/business.hpp"
#include "framework/time/time_text.hpp"

#include <gtest/gtest.h>

#include <boost/json/serialize.hpp>

#include <memory>

namespace bilumo::app::models {
namespace {

// Sets only some fields: phone stays empty to show up as null, and the switches not named here
// keep the record's own defaults, which the expected JSON spells out.
Outlet sample_outlet() {
    Outlet outlet;
    outlet.id = 3;
    outlet.business_id = 1;
    outlet.name = "Kopi Senja";
    outlet.address = "Jl. Braga 5";
    outlet.timezone = "Asia/Makassar";
    outlet.tax_enabled = true;
    outlet.tax_name = "PB1";
    outlet.tax_rate_bps = 1000;
    outlet.service_charge_rate_bps = 500;
    outlet.first_order_number = 1;
    outlet.receipt_footer = "Terima kasih";
    outlet.created_at = time::from_stored("2026-01-15 03:00:00");
    outlet.updated_at = time::from_stored("2026-01-16 04:05:06");
    return outlet;
}

TEST(OutletJson, MembersInOrderWithNullsAndLoadedRelations) {
    // The closing brace is left off so that the same text can be completed with "}" or continued
    // with the relations.
    const std::string fields =
        R"({"id":3,"business_id":1,"name":"Kopi Senja","address":"Jl. Braga 5","phone":null,)"
        R"("timezone":"Asia/Makassar","tax_enabled":true,"tax_name":"PB1","tax_rate_bps":1000,)"
        R"("service_charge_enabled":false,"service_charge_rate_bps":500,"kitchen_enabled":true,)"
        R"("checker_enabled":false,"random_order_numbers":false,"first_order_number":1,)"
        R"("receipt_footer":"Terima kasih","receipt_payment_details":true,"is_active":true,)"
        R"("created_at":"2026-01-15T03:00:00Z","updated_at":"2026-01-16T04:05:06Z")";

    Outlet plain = sample_outlet();
    EXPECT_EQ(boost::json::serialize(to_json(plain)), fields + "}");

    Outlet with_relations = sample_outlet();
    auto business = std::make_shared<Business>();
    business->id = 1;
    business->name = "Senja";
    with_relations.business = business;
    // An empty but loaded list must give "users":[], whereas the plain outlet above, with nothing
    // loaded, has no such member at all.
    with_relations.users = std::make_shared<const std::vector<User>>();
    EXPECT_EQ(
        boost::json::serialize(to_json(with_relations)),
        fields +
            R"(,"business":{"id":1,"name":"Senja","address":"","whatsapp":null,"logo_url":null,)"
            R"("locale":"","timezone":"","created_at":null,"updated_at":null},"users":[]})");
}

TEST(OutletRecord, ChargesApplyOnlyWhenSwitchedOn) {
    struct Case {
        bool service_on;
        bool tax_on;
        std::int64_t service_bps;
        std::int64_t tax_bps;
    };
    // Both rates stay set in every case, so a zero can only come from the switch: with just tax
    // on, 500 and 1100 come out as 0 and 1100.
    for (const Case& c : {Case{false, false, 0, 0}, Case{true, false, 500, 0},
                          Case{false, true, 0, 1100}, Case{true, true, 500, 1100}}) {
        Outlet outlet;
        outlet.service_charge_enabled = c.service_on;
        outlet.service_charge_rate_bps = 500;
        outlet.tax_enabled = c.tax_on;
        outlet.tax_rate_bps = 1100;
        OutletCharges charges = outlet_charges(outlet);
        EXPECT_EQ(charges.service_charge_rate_bps, c.service_bps);
        EXPECT_EQ(charges.tax_rate_bps, c.tax_bps);
    }
}

TEST(OutletRecord, BusinessDateFollowsTheZoneAndFallsBackToJakarta) {
    // 17:30 UTC is already the next day in Jakarta (+07:00) but not in London.
    const time::TimePoint now = *time::from_stored("2026-03-01 17:30:00");
    struct Case {
        const char* zone;
        const char* used_zone;
        const char* today;
    };
    // In Jakarta 17:30 UTC is 00:30 on 2 March, while London is at UTC+0 on that day and stays on
    // 1 March. The unknown and the empty zone must give Jakarta's date.
    for (const Case& c : {Case{"Asia/Jakarta", "Asia/Jakarta", "2026-03-02"},
                          Case{"Europe/London", "Europe/London", "2026-03-01"},
                          Case{"Mars/Olympus", "Asia/Jakarta", "2026-03-02"},
                          Case{"", "Asia/Jakarta", "2026-03-02"}}) {
        Outlet outlet;
        outlet.timezone = c.zone;
        // The zone reported and the date computed are checked together, since both have to use the
        // same fallback.
        EXPECT_EQ(outlet_zone(outlet), c.used_zone) << c.zone;
        EXPECT_EQ(time::to_date_text(outlet_today(outlet, now)), c.today) << c.zone;
    }
}

} // namespace
} // namespace bilumo::app::models
