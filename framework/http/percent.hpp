#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace bilumo::framework::http {

// Decodes %XX escapes; "+" stays "+" (that rule is for form bodies, not paths). Nothing for a
// malformed escape such as "%zz" or a trailing "%", so callers can answer "not found" or 400.
// The result may contain any byte, NUL and "/" included: callers that build file paths must check.
[[nodiscard]] std::optional<std::string> percent_decode(std::string_view text);

} // namespace bilumo::framework::http
