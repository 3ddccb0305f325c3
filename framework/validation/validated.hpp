#pragma once

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bilumo::framework::validation {

// The input of a form that passed its rules, read through typed accessors so that handlers never
// parse it again. A path names a member, nested members joined with "." and array elements by
// index ("delivery.ref", "items.0.quantity"). Accessors read values the way the rules do (digit
// texts are integers, "1" and "0" are booleans) and give the empty value of the type for a member
// that is absent, null or of another type. Copies are cheap and share the input.
class Validated {
  public:
    explicit Validated(boost::json::object input);

    // The string, or "" for anything else.
    [[nodiscard]] std::string string(std::string_view path) const;
    // The string, or nothing when absent, null or not a string.
    [[nodiscard]] std::optional<std::string> optional_string(std::string_view path) const;
    [[nodiscard]] std::int64_t int64(std::string_view path, std::int64_t fallback = 0) const;
    [[nodiscard]] std::optional<std::int64_t> optional_int64(std::string_view path) const;
    [[nodiscard]] bool boolean(std::string_view path, bool fallback = false) const;
    // The array, or an empty one.
    [[nodiscard]] const boost::json::array& array(std::string_view path) const;
    // The integer elements of an array, in order; elements that are not integers are left out.
    [[nodiscard]] std::vector<std::int64_t> int64_list(std::string_view path) const;
    // The elements of an array of objects, each readable like this one (an element that is not
    // an object reads as an empty one).
    [[nodiscard]] std::vector<Validated> objects(std::string_view path) const;
    // The member object, readable like this one (empty when absent or not an object).
    [[nodiscard]] Validated object(std::string_view path) const;
    // Present and not null.
    [[nodiscard]] bool has(std::string_view path) const;
    // The value at `path`, or null when there is none.
    [[nodiscard]] const boost::json::value* find(std::string_view path) const;
    [[nodiscard]] const boost::json::object& fields() const { return *object_; }

  private:
    Validated(std::shared_ptr<const boost::json::object> root, const boost::json::object* object);

    std::shared_ptr<const boost::json::object> root_;
    const boost::json::object* object_;
};

} // namespace bilumo::framework::validation
