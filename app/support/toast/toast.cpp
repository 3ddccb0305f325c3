/*
 * Builds the JSON value for a toast: a bare string without parameters, an object with them.
 */
#include "app/support/toast/toast.hpp"

#include <boost/json/object.hpp>

namespace bilumo::app::support::toast {

boost::json::value message(std::string_view key,
                           std::initializer_list<std::pair<std::string_view, std::string>> params) {
    if (params.size() == 0) return boost::json::value(key);
    boost::json::object values;
    // A name given twice keeps its last value, because operator[] assigns over the earlier one.
    for (const auto& [name, value] : params) values[name] = value;
    boost::json::object toast;
    toast["key"] = key;
    toast["params"] = std::move(values);
    return toast;
}

} // namespace bilumo::app::support::toast
