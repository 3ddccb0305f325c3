#include "app/support/delivery/plate.hpp"

#include "app/support/delivery/text.hpp"

#include <cstddef>

namespace bilumo::app::support::delivery {
namespace {

bool is_letter(char c) {
    return c >= 'A' && c <= 'Z';
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// The length of the run of characters from `at` that satisfy `accept`.
template <class Predicate>
std::size_t run_length(std::string_view text, std::size_t at, Predicate accept) {
    std::size_t end = at;
    while (end < text.size() && accept(text[end])) ++end;
    return end - at;
}

} // namespace

std::string normalize_plate(std::string_view text) {
    std::string plate = clean_text(text);
    for (char& c : plate) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (!is_letter(c) && !is_digit(c)) c = ' ';
    }
    plate = clean_text(plate);

    // The text is trimmed and collapsed, so each optional separator is at most one space. Each run
    // is taken whole: a longer run could not be followed by what the shape needs next.
    const std::string_view cleaned = plate;
    std::size_t at = 0;
    const std::size_t region = run_length(cleaned, at, is_letter);
    if (region < 1 || region > 2) return plate;
    at += region;
    if (at < cleaned.size() && cleaned[at] == ' ') ++at;
    const std::size_t digits_at = at;
    const std::size_t digits = run_length(cleaned, at, is_digit);
    if (digits < 1 || digits > 4) return plate;
    at += digits;
    if (at < cleaned.size() && cleaned[at] == ' ') ++at;
    const std::size_t suffix_at = at;
    const std::size_t suffix = run_length(cleaned, at, is_letter);
    if (suffix > 3 || suffix_at + suffix != cleaned.size()) return plate;

    std::string out(cleaned.substr(0, region));
    out += ' ';
    out += cleaned.substr(digits_at, digits);
    if (suffix > 0) {
        out += ' ';
        out += cleaned.substr(suffix_at, suffix);
    }
    return out;
}

} // namespace bilumo::app::support::delivery
