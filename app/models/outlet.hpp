#pragma once

#include "app/models/relation.hpp"
#include "framework/time/clock.hpp"

#include <boost/json/object.hpp>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace bilumo::app::models {

struct Business;
struct User;

// A shop of the business with its tax, service-charge, kitchen, numbering and receipt settings.
// Fields marked "column default" are left out of an insert when zero or empty, so the schema's
// default applies; the booleans start at their column defaults.
struct Outlet {
    std::int64_t id = 0;
    std::int64_t business_id = 0;
    std::string name;
    std::string address; // column default ""
    std::optional<std::string> phone;
    std::string timezone; // column default "Asia/Jakarta"; an IANA zone name
    bool tax_enabled = false;
    std::string tax_name;          // column default "PB1"
    std::int64_t tax_rate_bps = 0; // column default 1000
    bool service_charge_enabled = false;
    std::int64_t service_charge_rate_bps = 0; // column default 500
    bool kitchen_enabled = true;
    bool checker_enabled = false;
    bool random_order_numbers = false;
    std::int32_t first_order_number = 0; // column default 1
    std::string receipt_footer;          // column default ""
    bool receipt_payment_details = true;
    bool is_active = true;
    std::optional<time::TimePoint> created_at;
    std::optional<time::TimePoint> updated_at;

    BelongsTo<Business> business;
    // Many-to-many through outlet_user; by pointer because User holds its outlets by value.
    SharedMany<User> users;
};

[[nodiscard]] boost::json::object to_json(const Outlet& outlet);

// The rates pricing applies at this outlet: each configured rate when its switch is on, else 0.
struct OutletCharges {
    std::int64_t service_charge_rate_bps = 0;
    std::int64_t tax_rate_bps = 0;
};
[[nodiscard]] OutletCharges outlet_charges(const Outlet& outlet);

// The zone the outlet's business dates are computed in: its `timezone` when that name loads,
// otherwise Asia/Jakarta.
[[nodiscard]] std::string_view outlet_zone(const Outlet& outlet);

// The outlet's business date at `now`: the calendar date in its zone.
[[nodiscard]] std::chrono::year_month_day outlet_today(const Outlet& outlet, time::TimePoint now);

} // namespace bilumo::app::models
