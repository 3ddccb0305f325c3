#pragma once

#include "framework/validation/rules.hpp"

#include <optional>
#include <string>
#include <string_view>

// Indonesian WhatsApp numbers as staff type them ("0812-3456-7890", "+62 812 ...") in the one
// form the receipt link needs: country code 62 and the subscriber digits, no plus sign.
namespace bilumo::app::support::phone {

struct Normalized {
    std::string number; // the digits in 62… form; when not valid, the digits as far as they got
    bool valid = false;
};

// Keeps the digits, drops an international "00", turns a leading "0" or "8" into "62…"; valid
// when that gives 62, a digit 1 to 9, then 7 to 12 more digits.
[[nodiscard]] Normalized normalize(std::string_view text);

// None for none or for a number that is not valid; otherwise the normalised number.
[[nodiscard]] std::optional<std::string> normalize_optional(const std::optional<std::string>& text);

// The validation rule of a WhatsApp field: empty passes, anything else must normalise to a valid
// number, else INVALID_PHONE.
[[nodiscard]] framework::validation::Rule indonesian_phone();

} // namespace bilumo::app::support::phone
