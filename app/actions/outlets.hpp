#pragma once

#include "app/models/outlet.hpp"
#include "framework/database/database.hpp"
#include "framework/result.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace bilumo::app::actions {

// The settings of the outlet form, validated; `phone` as typed. The initial values are the
// column defaults a new outlet starts with.
struct OutletSettings {
    std::string name;
    std::string address;
    std::optional<std::string> phone;
    std::string receipt_footer;
    bool tax_enabled = false;
    std::string tax_name = "PB1";
    std::int64_t tax_rate_bps = 1000;
    bool service_charge_enabled = false;
    std::int64_t service_charge_rate_bps = 500;
    bool kitchen_enabled = true;
    bool checker_enabled = false;
    bool random_order_numbers = false;
    std::int32_t first_order_number = 1;
    bool receipt_payment_details = true;
};

// Adds an active outlet to the business in the default time zone. A rate of 0 or an empty tax
// name takes the column default (1000, 500, "PB1"); the phone is stored normalised, none when
// empty.
[[nodiscard]] Result<models::Outlet> create_outlet(bilumo::framework::database::Database& database,
                                                   std::int64_t business_id,
                                                   const OutletSettings& settings);

// Writes exactly these settings to an outlet of the business, active or not (phone normalised),
// and nothing else. Not found for another business's outlet.
[[nodiscard]] Result<models::Outlet> change_outlet(bilumo::framework::database::Database& database,
                                                   std::int64_t business_id, std::int64_t outlet_id,
                                                   const OutletSettings& settings);

} // namespace bilumo::app::actions
