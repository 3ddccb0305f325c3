#pragma once

#include "app/models/json_fields.hpp"
#include "framework/result.hpp"

#include <boost/json/value.hpp>

#include <vector>

namespace bilumo::app::handlers::common {

// A read list of records as a prop's JSON array (each record in its own JSON form), or the read's
// failure.
template <class Record>
[[nodiscard]] Result<boost::json::value> json_list(Result<std::vector<Record>> records) {
    if (!records) return records.error();
    return boost::json::value(models::json_fields::array_of(*records));
}

} // namespace bilumo::app::handlers::common
