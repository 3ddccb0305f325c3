#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace bilumo::framework::text {

// Number of Unicode code points, which is what a length limit on a form field means. A byte that
// is not part of valid UTF-8 counts as one character, so malformed text cannot slip under a limit.
[[nodiscard]] std::size_t char_count(std::string_view text);

// The text without Unicode white space (the White_Space property: spaces, tabs, line breaks, the
// no-break and ideographic spaces ...) at either end.
[[nodiscard]] std::string trim(std::string_view text);

// Whether any code point of the text is Unicode white space.
[[nodiscard]] bool has_white_space(std::string_view text);

// A form for comparing without regard to letter case ("GoFood" and "gofood" match).
[[nodiscard]] std::string case_fold(std::string_view text);

// Each code point mapped to its lower-case form (simple case mapping, so "É" becomes "é");
// bytes that are not valid UTF-8 are kept as they are.
[[nodiscard]] std::string to_lower(std::string_view text);

} // namespace bilumo::framework::text
