#pragma once

#include "app/models/json_fields.hpp"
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

// A read list of records as the prop's JSON array, or the read's failure.
template <class Record>
[[nodiscard]] Result<boost::json::value> json_list(Result<std::vector<Record>> records) {
    if (!records) return records.error();
    return boost::json::value(models::json_fields::array_of(*records));
}

} // namespace bilumo::app::handlers::orderlist
