/*
 * Reads typed values out of one immutable JSON tree that is shared by reference count. The
 * accessors resolve their path through find, directly or by way of array and optional_int64, and
 * then convert or fall back. Integers and booleans go through as_integer and as_boolean, so
 * reading agrees with the rules. object and objects return views that point at an inner object but
 * hold the same root.
 */
#include "framework/validation/validated.hpp"

#include "framework/validation/rules.hpp"

#include <charconv>

namespace bilumo::framework::validation {
namespace {

// Static, so views may point at it although their root_ does not own it.
const boost::json::object& empty_object() {
    static const boost::json::object kEmpty;
    return kEmpty;
}

const boost::json::array& empty_array() {
    static const boost::json::array kEmpty;
    return kEmpty;
}

// An array key must be a whole in-range index: "", "-1", "1x" and an index equal to the size all
// give null.
const boost::json::value* child(const boost::json::value& parent, std::string_view key) {
    if (const auto* object = parent.if_object()) return object->if_contains(key);
    if (const auto* array = parent.if_array()) {
        std::size_t index = 0;
        const auto [end, error] = std::from_chars(key.data(), key.data() + key.size(), index);
        if (error != std::errc{} || end != key.data() + key.size() || index >= array->size()) {
            return nullptr;
        }
        return &(*array)[index];
    }
    return nullptr;
}

} // namespace

Validated::Validated(boost::json::object input)
    : root_(std::make_shared<const boost::json::object>(std::move(input))), object_(root_.get()) {}

// `object` must lie inside `root` or be the static empty object, since root_ is what keeps it
// alive.
Validated::Validated(std::shared_ptr<const boost::json::object> root,
                     const boost::json::object* object)
    : root_(std::move(root)), object_(object) {}

// For "items.0.quantity" it looks up "items" in object_, then "0" in that array, then "quantity"
// in the element. It stops at the first step that finds nothing.
const boost::json::value* Validated::find(std::string_view path) const {
    auto dot = path.find('.');
    const boost::json::value* value = object_->if_contains(path.substr(0, dot));
    while (value != nullptr && dot != std::string_view::npos) {
        path.remove_prefix(dot + 1);
        dot = path.find('.');
        value = child(*value, path.substr(0, dot));
    }
    return value;
}

std::string Validated::string(std::string_view path) const {
    const auto* value = find(path);
    if (value == nullptr || !value->is_string()) return {};
    return std::string(value->get_string());
}

std::optional<std::string> Validated::optional_string(std::string_view path) const {
    const auto* value = find(path);
    if (value == nullptr || !value->is_string()) return std::nullopt;
    return std::string(value->get_string());
}

std::int64_t Validated::int64(std::string_view path, std::int64_t fallback) const {
    return optional_int64(path).value_or(fallback);
}

std::optional<std::int64_t> Validated::optional_int64(std::string_view path) const {
    const auto* value = find(path);
    if (value == nullptr) return std::nullopt;
    return as_integer(*value);
}

bool Validated::boolean(std::string_view path, bool fallback) const {
    const auto* value = find(path);
    if (value == nullptr) return fallback;
    return as_boolean(*value).value_or(fallback);
}

// The reference points into the shared tree, so it lasts while some Validated holding that tree
// lives.
const boost::json::array& Validated::array(std::string_view path) const {
    const auto* value = find(path);
    if (value == nullptr || !value->is_array()) return empty_array();
    return value->get_array();
}

std::vector<std::int64_t> Validated::int64_list(std::string_view path) const {
    std::vector<std::int64_t> numbers;
    for (const auto& element : array(path)) {
        if (const auto number = as_integer(element)) numbers.push_back(*number);
    }
    return numbers;
}

std::vector<Validated> Validated::objects(std::string_view path) const {
    std::vector<Validated> elements;
    const auto& list = array(path);
    elements.reserve(list.size());
    for (const auto& element : list) {
        const auto* object = element.if_object();
        // A non-object still takes its place, so positions match the array's.
        elements.push_back(Validated(root_, object != nullptr ? object : &empty_object()));
    }
    return elements;
}

Validated Validated::object(std::string_view path) const {
    const auto* value = find(path);
    const auto* object = value != nullptr ? value->if_object() : nullptr;
    return Validated(root_, object != nullptr ? object : &empty_object());
}

bool Validated::has(std::string_view path) const {
    const auto* value = find(path);
    return value != nullptr && !value->is_null();
}

} // namespace bilumo::framework::validation
