#pragma once

#include "app/models/enums.hpp"
#include "framework/time/clock.hpp"

#include <boost/json/object.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace bilumo::app::models {

// One entry of an order's audit trail. Events are only ever appended, so there is no updated_at.
struct OrderEvent {
    std::int64_t id = 0;
    std::int64_t order_id = 0;
    OrderEventType type = OrderEventType::created;
    std::optional<OrderStatus> from_status;
    std::optional<OrderStatus> to_status;
    std::optional<std::int32_t> round;
    std::string actor_name;
    std::optional<std::string> reason;
    time::TimePoint created_at{};
};

[[nodiscard]] boost::json::object to_json(const OrderEvent& event);

} // namespace bilumo::app::models
