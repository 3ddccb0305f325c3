/*
 * Turns access to a failed result's value into a std::logic_error naming the source location and
 * the failure's message.
 */
#include "framework/result.hpp"

#include <stdexcept>

namespace bilumo {

void throw_exception_from_error(const Failure& failure, const boost::source_location& location) {
    throw std::logic_error("unchecked failure at " + std::string(location.file_name()) + ":" +
                           std::to_string(location.line()) + ": " + failure.message());
}

} // namespace bilumo
