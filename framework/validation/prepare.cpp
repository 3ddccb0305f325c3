/*
 * Edits parsed JSON input in place: trims strings, lower-cases them or turns empty ones into null.
 * trim_all walks the whole tree, while the functions ending in _at follow a dotted path and run a
 * small change on what it reaches. The path walk is a pair of functions calling each other, one
 * splitting off the first segment and the other stepping into the matching member or elements.
 * Values of another type and paths that lead nowhere are left as they are.
 */
#include "framework/validation/prepare.hpp"

#include "framework/text/text.hpp"

#include <algorithm>
#include <charconv>
#include <functional>

namespace bilumo::framework::validation {
namespace {

using Change = std::function<void(boost::json::value&)>;

// Declared ahead because apply_to_member and this function call each other.
void apply(boost::json::value& value, std::string_view path, const Change& change);

void apply_to_member(boost::json::value& value, std::string_view key, std::string_view rest,
                     bool last, const Change& change) {
    boost::json::value* target = nullptr;
    if (auto* object = value.if_object()) {
        target = object->if_contains(key);
    } else if (auto* array = value.if_array()) {
        // A star fans out over the elements of an array; in an object it is an ordinary key.
        // "items.*.name" changes the name in each element of items.
        if (key == "*") {
            for (auto& element : *array) {
                if (last)
                    change(element);
                else
                    apply(element, rest, change);
            }
            return;
        }
        std::size_t index = 0;
        const auto [end, error] = std::from_chars(key.data(), key.data() + key.size(), index);
        // The whole segment must be a number within the array, so "1x" or an index equal to the
        // size matches nothing.
        if (error == std::errc{} && end == key.data() + key.size() && index < array->size()) {
            target = &(*array)[index];
        }
    }
    // A missing member is skipped, not created, so optional fields need no check by the caller.
    if (target == nullptr) return;
    if (last)
        change(*target);
    else
        apply(*target, rest, change);
}

void apply(boost::json::value& value, std::string_view path, const Change& change) {
    const auto dot = path.find('.');
    const bool last = dot == std::string_view::npos;
    // "a.b.c" is passed on as key "a" and rest "b.c"; without a dot the key is the whole path and
    // `last` is true.
    apply_to_member(value, path.substr(0, dot), last ? std::string_view{} : path.substr(dot + 1),
                    last, change);
}

void apply(boost::json::object& input, std::string_view path, const Change& change) {
    // Wrap without copying: swap the object into a value and back.
    boost::json::value root(std::move(input));
    apply(root, path, change);
    // The walk changes members below the root and not the root itself, so it still holds an object
    // here.
    input = std::move(root.get_object());
}

void trim_value(boost::json::value& value, std::initializer_list<std::string_view> keep) {
    if (auto* text = value.if_string()) {
        *text = text::trim(*text);
    } else if (auto* array = value.if_array()) {
        for (auto& element : *array) trim_value(element, keep);
    } else if (auto* object = value.if_object()) {
        for (auto& member : *object) {
            // Names are matched at every depth, and a kept member is skipped with all that lies
            // under it. Array elements have no name, so they are visited.
            if (std::find(keep.begin(), keep.end(), member.key()) != keep.end()) continue;
            trim_value(member.value(), keep);
        }
    }
}

} // namespace

void trim_all(boost::json::object& input, std::initializer_list<std::string_view> keep) {
    for (auto& member : input) {
        if (std::find(keep.begin(), keep.end(), member.key()) != keep.end()) continue;
        trim_value(member.value(), keep);
    }
}

void trim_at(boost::json::object& input, std::string_view path) {
    apply(input, path, [](boost::json::value& value) {
        // The local pointer `text` does not hide the namespace: a name before :: is looked up
        // without regard to variables.
        if (auto* text = value.if_string()) *text = text::trim(*text);
    });
}

void lower_case_at(boost::json::object& input, std::string_view path) {
    apply(input, path, [](boost::json::value& value) {
        if (auto* text = value.if_string()) *text = text::to_lower(*text);
    });
}

// A string of spaces is not empty, so trimming has to come first if it should also become null.
void null_if_empty_at(boost::json::object& input, std::string_view path) {
    apply(input, path, [](boost::json::value& value) {
        if (value.is_string() && value.get_string().empty()) value = nullptr;
    });
}

} // namespace bilumo::framework::validation
