#pragma once

#include "app/handlers/common/props.hpp"
#include "framework/page/props.hpp"
#include "framework/result.hpp"

#include <boost/json/value.hpp>

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace bilumo::app::handlers::orderlist {

// What makes a prop showing orders reload: the four order events on the private order channel
// of each outlet in `outlet_ids`, one listener per outlet.
[[nodiscard]] framework::page::Live order_live(std::span<const std::int64_t> outlet_ids);
[[nodiscard]] framework::page::Live order_live(std::int64_t outlet_id);

using common::json_list;

} // namespace bilumo::app::handlers::orderlist
