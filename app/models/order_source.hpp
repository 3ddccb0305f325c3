#pragma once

#include "framework/time/clock.hpp"

#include <boost/json/object.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace bilumo::app::models {

// Where orders come from: walk-in, a delivery marketplace, or a source the business added.
struct OrderSource {
    std::int64_t id = 0;
    std::int64_t business_id = 0;
    std::optional<std::string> code; // set only for the built-in sources
    std::string name;
    bool is_marketplace = false;
    bool is_enabled = true;
    std::int32_t sort_order = 0; // column default
    std::optional<time::TimePoint> created_at;
    std::optional<time::TimePoint> updated_at;
};

[[nodiscard]] boost::json::object to_json(const OrderSource& source);

// A built-in source: one that carries a code.
[[nodiscard]] bool is_system_source(const OrderSource& source);

} // namespace bilumo::app::models
