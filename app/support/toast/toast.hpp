#pragma once

#include <boost/json/value.hpp>

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

namespace bilumo::app::support::toast {

// A toast for the next page: the translation key alone, or {key, params} when it has parameters.
[[nodiscard]] boost::json::value
message(std::string_view key,
        std::initializer_list<std::pair<std::string_view, std::string>> params = {});

} // namespace bilumo::app::support::toast
