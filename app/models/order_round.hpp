#pragma once

#include "app/models/enums.hpp"
#include "framework/time/clock.hpp"

#include <boost/json/object.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace bilumo::app::models {

// One batch of lines sent to the kitchen; round 1 is the batch placed with the order.
struct OrderRound {
    std::int64_t id = 0;
    std::int64_t order_id = 0;
    std::int32_t number = 0;
    OrderStatus status = OrderStatus::new_; // never cancelled
    std::string created_by_name;
    std::optional<time::TimePoint> created_at;
    std::optional<time::TimePoint> updated_at;
};

[[nodiscard]] boost::json::object to_json(const OrderRound& round);

} // namespace bilumo::app::models
