#pragma once

#include "framework/http/context.hpp"
#include "framework/page/pages.hpp"
#include "framework/page/props.hpp"

#include <boost/json/object.hpp>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace bilumo::framework::page::detail {

// Session keys of what one request hands to the next page.
inline constexpr std::string_view kErrorsKey = "errors";
inline constexpr std::string_view kFlashKey = "page.flash";
inline constexpr std::string_view kClearHistoryKey = "page.clear_history";

// The page protocol's part of one request (a context attribute). What a handler sets for the
// next page waits here and is either delivered by a page rendered in this same request or stored
// in the session when the page middleware unwinds, after the handler (so a session invalidated
// at sign-out cannot swallow it).
struct RequestState {
    std::shared_ptr<const Pages> pages;
    Props shared;
    boost::json::object flash;
    std::optional<boost::json::object> errors;
    bool clear_history = false;
    bool answered_with_page = false;
};

[[nodiscard]] inline RequestState& state(http::Context& context) {
    if (auto* existing = context.get<RequestState>()) return *existing;
    return context.set(RequestState{});
}

} // namespace bilumo::framework::page::detail
