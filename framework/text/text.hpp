#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace bilumo::framework::text {

// Unicode-aware text helpers over UTF-8. Invalid UTF-8 is passed through unchanged where a
// transformation cannot apply, so no input ever crashes them.

// A form for comparing without regard to letter case ("GoFood" and "gofood" match).
[[nodiscard]] std::string case_fold(std::string_view text);
// Lower case, code point by code point.
[[nodiscard]] std::string to_lower(std::string_view text);
// Removes Unicode white space at both ends.
[[nodiscard]] std::string trim(std::string_view text);
// The number of code points (what users count as characters for length limits).
[[nodiscard]] std::size_t character_count(std::string_view text);

} // namespace bilumo::framework::text
