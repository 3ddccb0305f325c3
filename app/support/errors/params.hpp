#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

namespace bilumo::app::support::errors {

using Param = std::pair<std::string_view, std::string_view>;

// The code followed by "|" and its parameters in URL query form
// ("ITEM_SOLD_OUT|itemName=Es%20Teh"), which the client splits at the first "|" and decodes as
// query parameters. Names and values are percent-encoded as UTF-8, leaving only the RFC 3986
// unreserved characters as they are: a space becomes %20 and "+" becomes %2B, because a query
// decoder reads a bare "+" as a space. Without parameters the code is returned unchanged.
[[nodiscard]] std::string with_params(std::string_view code, std::initializer_list<Param> params);

} // namespace bilumo::app::support::errors
