#pragma once

#include <boost/json/object.hpp>

#include <cstdint>

#include "framework/database/connection.hpp"
#include "framework/result.hpp"

namespace bilumo::app::models {

// {items, categories, modifiers}: how many of each the business has, active or not.
[[nodiscard]] Result<boost::json::object>
menu_counts(bilumo::framework::database::Connection& connection, std::int64_t business_id);

} // namespace bilumo::app::models
