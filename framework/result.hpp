#pragma once

#include <boost/system/result.hpp>

#include <string>
#include <utility>

namespace bilumo {

// Why an operation did not do what was asked. Refusals carry the field and the error code the
// client translates; internal failures carry a detail that is logged, never shown.
struct Failure {
    enum class Kind { refused, forbidden, not_found, conflict, internal };

    Kind kind = Kind::internal;
    std::string field;  // refused: the form field the code belongs to
    std::string code;   // refused/forbidden/not_found: the public code or message
    std::string detail; // internal: what went wrong, for the log

    static Failure refused(std::string field, std::string code) {
        return {Kind::refused, std::move(field), std::move(code), {}};
    }
    static Failure forbidden(std::string code = "This action is unauthorized.") {
        return {Kind::forbidden, {}, std::move(code), {}};
    }
    static Failure not_found(std::string code = {}) {
        return {Kind::not_found, {}, std::move(code), {}};
    }
    static Failure conflict(std::string code) { return {Kind::conflict, {}, std::move(code), {}}; }
    static Failure internal(std::string detail) {
        return {Kind::internal, {}, {}, std::move(detail)};
    }

    // A one-line description for logs and for errors shown to the desktop user.
    [[nodiscard]] std::string message() const {
        switch (kind) {
        case Kind::internal:
            return detail;
        case Kind::refused:
            return field.empty() ? code : field + ": " + code;
        default:
            return code;
        }
    }
};

// Calling value() on a failed result is a programming error; boost asks for this hook.
[[noreturn]] void throw_exception_from_error(const Failure& failure,
                                             const boost::source_location& location);

template <class T> using Result = boost::system::result<T, Failure>;

// Shorthand for returning a failure from a function that returns Result<T>.
inline boost::system::result<void, Failure> ok() {
    return {};
}

} // namespace bilumo
