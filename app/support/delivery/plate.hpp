#pragma once

#include <string>
#include <string_view>

namespace bilumo::app::support::delivery {

// An Indonesian licence plate in the spelling drivers are called by: upper case, punctuation gone,
// and a plate of the usual shape (1–2 letters, 1–4 digits, 0–3 letters) spaced as "B 1234 XYZ".
// Anything else keeps its cleaned text; a text with nothing left gives an empty result. Only
// ASCII letters and digits survive, since no plate carries anything else.
[[nodiscard]] std::string normalize_plate(std::string_view text);

} // namespace bilumo::app::support::delivery
