/*
 * Stores header fields in a plain vector and finds them by linear search, comparing names without
 * regard to ASCII case. The lookups return views into the stored strings, so a caller must not
 * hold them across a change to the Headers object. has_token works on a single value and shares
 * the same comparison.
 */
#include "framework/http/headers.hpp"

#include <algorithm>

namespace bilumo::framework::http {

namespace {

// Written out for ASCII instead of using std::tolower, whose result depends on the C locale.
char lower(char c) noexcept {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string_view trim(std::string_view text) noexcept {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

} // namespace

bool equals_ignoring_case(std::string_view a, std::string_view b) noexcept {
    // Sizes are compared first because this form of std::equal reads as many characters from b as
    // a has.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return lower(x) == lower(y); });
}

std::optional<std::string_view> Headers::get(std::string_view name) const {
    for (const auto& field : fields_) {
        if (equals_ignoring_case(field.name, name)) return std::string_view(field.value);
    }
    return std::nullopt;
}

std::vector<std::string_view> Headers::get_all(std::string_view name) const {
    std::vector<std::string_view> values;
    for (const auto& field : fields_) {
        if (equals_ignoring_case(field.name, name)) values.emplace_back(field.value);
    }
    return values;
}

void Headers::add(std::string name, std::string value) {
    fields_.push_back({std::move(name), std::move(value)});
}

void Headers::set(std::string_view name, std::string value) {
    auto first = std::find_if(fields_.begin(), fields_.end(), [&](const Header& field) {
        return equals_ignoring_case(field.name, name);
    });
    if (first == fields_.end()) {
        fields_.push_back({std::string(name), std::move(value)});
        return;
    }
    // Only the value changes; the first field keeps its place and the spelling of its name.
    first->value = std::move(value);
    // Starts after the first match, so the field just updated is not removed with its duplicates.
    auto rest = std::remove_if(std::next(first), fields_.end(), [&](const Header& field) {
        return equals_ignoring_case(field.name, name);
    });
    fields_.erase(rest, fields_.end());
}

std::size_t Headers::remove(std::string_view name) {
    return std::erase_if(
        fields_, [&](const Header& field) { return equals_ignoring_case(field.name, name); });
}

bool has_token(std::string_view list, std::string_view token) noexcept {
    while (!list.empty()) {
        const auto comma = list.find(',');
        const auto item = trim(list.substr(0, comma));
        if (equals_ignoring_case(item, token)) return true;
        // Without this break the last item would loop forever, as npos + 1 wraps to 0 and
        // remove_prefix would take nothing away.
        if (comma == std::string_view::npos) break;
        list.remove_prefix(comma + 1);
    }
    return false;
}

} // namespace bilumo::framework::http
