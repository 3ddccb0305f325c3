#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace bilumo::app::support::pricing {

// Reads exact decimal text as the client sends a discount: an optional sign, then digits with at
// most one decimal point ("5000", "5000.00", "12.5", ".5"). Nothing is rounded: the text is taken
// digit by digit. Exponents are refused, as the stored form of a discount has none; a browser
// writes one only for numbers no discount can be.

// The decimal times 10^places (places 0 or more) when that is a whole number that fits in 64
// bits; none when the text is not a decimal, keeps a fractional part at that scale, or is too
// large. With two places "12.5" is 1250 and "12.345" is none.
[[nodiscard]] std::optional<std::int64_t> scaled_whole(std::string_view decimal, int places);

// The decimal as a 64-bit integer when it has no fractional part ("5000.00" is 5000, "5000.5" is
// none) and fits.
[[nodiscard]] std::optional<std::int64_t> whole_number(std::string_view decimal);

} // namespace bilumo::app::support::pricing
