#pragma once

#include <string_view>

namespace bilumo::framework::http {

// The standard reason phrase of a status ("Not Found" for 404); empty for a code that has none.
[[nodiscard]] std::string_view reason_phrase(int status) noexcept;

} // namespace bilumo::framework::http
