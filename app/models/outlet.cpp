/*
 * Turns an outlet into JSON and derives from its settings the charge rates and business date used
 * for its orders. These are pure functions of the outlet and, for the date, of the time passed in,
 * so they need neither a database nor a clock.
 */
#include "app/models/outlet.hpp"

#include "app/models/business.hpp"
#include "app/models/json_fields.hpp"
#include "app/models/user.hpp"
#include "framework/time/time_text.hpp"

namespace bilumo::app::models {

namespace {
constexpr std::string_view kFallbackZone = "Asia/Jakarta";
}

boost::json::object to_json(const Outlet& outlet) {
    boost::json::object out;
    out["id"] = outlet.id;
    out["business_id"] = outlet.business_id;
    out["name"] = outlet.name;
    out["address"] = outlet.address;
    out["phone"] = json_fields::optional_text(outlet.phone);
    out["timezone"] = outlet.timezone;
    out["tax_enabled"] = outlet.tax_enabled;
    out["tax_name"] = outlet.tax_name;
    out["tax_rate_bps"] = outlet.tax_rate_bps;
    out["service_charge_enabled"] = outlet.service_charge_enabled;
    out["service_charge_rate_bps"] = outlet.service_charge_rate_bps;
    out["kitchen_enabled"] = outlet.kitchen_enabled;
    out["checker_enabled"] = outlet.checker_enabled;
    out["random_order_numbers"] = outlet.random_order_numbers;
    out["first_order_number"] = outlet.first_order_number;
    out["receipt_footer"] = outlet.receipt_footer;
    out["receipt_payment_details"] = outlet.receipt_payment_details;
    out["is_active"] = outlet.is_active;
    out["created_at"] = json_fields::timestamp(outlet.created_at);
    out["updated_at"] = json_fields::timestamp(outlet.updated_at);
    json_fields::add_relation(out, "business", outlet.business);
    json_fields::add_relation(out, "users", outlet.users);
    return out;
}

// With tax on at 1000 and the service charge off at 500, the result is {0, 1000}. The order of the
// two values must follow the fields of OutletCharges, as both have the same type.
OutletCharges outlet_charges(const Outlet& outlet) {
    return {outlet.service_charge_enabled ? outlet.service_charge_rate_bps : 0,
            outlet.tax_enabled ? outlet.tax_rate_bps : 0};
}

// The view may point into outlet.timezone, so it must not outlive the outlet or a change to that
// field.
std::string_view outlet_zone(const Outlet& outlet) {
    return time::is_known_zone(outlet.timezone) ? std::string_view(outlet.timezone) : kFallbackZone;
}

std::chrono::year_month_day outlet_today(const Outlet& outlet, time::TimePoint now) {
    // local_date applies the same fallback itself, and a last-resort fixed offset beyond it.
    return time::local_date(now, outlet.timezone);
}

} // namespace bilumo::app::models
