#pragma once

#include <boost/json/value.hpp>

#include <string>

namespace bilumo::framework::page {

enum class Escaping {
    json,          // the body of a JSON response
    script_element // raw text inside <script type="application/json">
};

// JSON text of a page object. A double is written as the shortest number that reads back the same
// ("1.5", "2"; Boost.JSON's own serializer writes "1.5E0"), a NaN or infinity as null, as
// JSON.stringify does.
//
// For a script element, every "/" becomes "\/" and every "<" becomes "\u003c" so no text can end
// the element or open a comment, and U+2028/U+2029 are escaped as well; all of these are JSON
// escapes, so JSON.parse reads the text back unchanged. HTML entities are never used.
[[nodiscard]] std::string write_json(const boost::json::value& value, Escaping escaping);

} // namespace bilumo::framework::page
