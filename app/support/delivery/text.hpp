#pragma once

#include <string>
#include <string_view>

namespace bilumo::app::support::delivery {

// Free text as typed into a small field: no white space at either end, and every run of spaces,
// tabs, line feeds, carriage returns and form feeds inside made one space.
[[nodiscard]] std::string clean_text(std::string_view text);

} // namespace bilumo::app::support::delivery
