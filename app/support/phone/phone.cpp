/*
 * Reduces typed text to its digits, rewrites the prefix to start with 62 and then checks the
 * length and the digit after the prefix. normalize does this work; normalize_optional and the rule
 * from indonesian_phone both rely on its verdict, so they accept the same non-empty numbers.
 */
#include "app/support/phone/phone.hpp"

#include "app/support/errors/codes.hpp"

#include <boost/json/value.hpp>

namespace bilumo::app::support::phone {
namespace {

constexpr std::size_t kMinDigits = 10;
constexpr std::size_t kMaxDigits = 15;

} // namespace

Normalized normalize(std::string_view text) {
    Normalized out;
    for (char c : text) {
        if (c >= '0' && c <= '9') out.number += c;
    }
    std::string& digits = out.number;
    // Has to come before the test for a single "0": otherwise 0062812... would become 62062812...
    // and fail on the 0 after the country code.
    if (digits.starts_with("00")) digits.erase(0, 2);
    if (digits.starts_with("62")) {
        // already in international form
    } else if (digits.starts_with('0')) {
        digits.replace(0, 1, "62");
    } else if (digits.starts_with('8')) {
        digits.insert(0, "62");
    } else {
        return out;
    }
    // The length tests come first, so digits[2] is read only when at least 10 digits are there.
    out.valid = digits.size() >= kMinDigits && digits.size() <= kMaxDigits && digits[2] != '0';
    return out;
}

std::optional<std::string> normalize_optional(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    auto normalized = normalize(*text);
    if (!normalized.valid) return std::nullopt;
    return std::move(normalized.number);
}

framework::validation::Rule indonesian_phone() {
    return framework::validation::satisfies(
        [](const boost::json::value& value) {
            const auto* text = value.if_string();
            return text && (text->empty() || normalize(*text).valid);
        },
        errors::kInvalidPhone);
}

} // namespace bilumo::app::support::phone
