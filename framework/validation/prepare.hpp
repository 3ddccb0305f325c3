#pragma once

#include <boost/json/object.hpp>

#include <initializer_list>
#include <string_view>

namespace bilumo::framework::validation {

// Steps that shape a form's input before its rules run. A path names a member as the rules do,
// nested members joined with "."; "*" stands for every element of an array ("variants.*.name").
// A path that leads nowhere, or to a value that is not a string, changes nothing.

// Trims every string of the input at any depth, except members whose name is in `keep`:
// passwords are taken exactly as typed.
void trim_all(boost::json::object& input,
              std::initializer_list<std::string_view> keep = {"password"});

// Trims the strings at `path`.
void trim_at(boost::json::object& input, std::string_view path);

// Lower-cases the strings at `path` (e-mail addresses, so that uniqueness and sign-in ignore case).
void lower_case_at(boost::json::object& input, std::string_view path);

// Replaces an empty string at `path` by null, for optional fields where "left empty" means "none".
void null_if_empty_at(boost::json::object& input, std::string_view path);

} // namespace bilumo::framework::validation
