/*
 * Defines the payment record that the store fills and inserts and that to_json renders. A fresh
 * Payment stands for a succeeded cash payment, and its id is assigned by the insert.
 */
#pragma once

#include "app/models/enums.hpp"
#include "framework/time/clock.hpp"

#include <boost/json/object.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace bilumo::app::models {

struct Payment {
    std::int64_t id = 0;
    std::int64_t order_id = 0;
    PaymentMethod method = PaymentMethod::cash;
    std::optional<std::string> method_detail; // card type or e-wallet provider
    std::int64_t amount = 0;
    std::optional<std::int64_t> amount_received; // cash handed over
    std::optional<std::int64_t> change_amount;
    std::optional<std::string> reference;
    PaymentRecordStatus status = PaymentRecordStatus::succeeded;
    std::string provider; // column default "manual"
    std::string recorded_by_name;
    // Stored as the caller gives it, unlike the two timestamps below, which insert_payment takes
    // from the transaction.
    std::optional<time::TimePoint> paid_at;
    std::optional<time::TimePoint> created_at;
    std::optional<time::TimePoint> updated_at;
};

[[nodiscard]] boost::json::object to_json(const Payment& payment);

} // namespace bilumo::app::models
