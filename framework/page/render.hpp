#pragma once

#include "framework/http/context.hpp"
#include "framework/http/request.hpp"
#include "framework/http/response.hpp"
#include "framework/page/head.hpp"
#include "framework/page/pages.hpp"
#include "framework/page/props.hpp"
#include "framework/page/request_headers.hpp"

#include <string>
#include <string_view>

namespace bilumo::framework::page {

// Adds a prop shared by every page of this request; a page's own prop of the same name wins.
void share(http::Context& context, std::string name, Prop prop);

// Answers with the page `component`: a JSON page object for a page visit, else the HTML document
// with the page embedded. Props are the shared ones merged with `props` (page wins), filtered for
// a partial reload of this same component; only included props are computed. `errors` is always
// present and comes from the protocol (a prop of that name is ignored). A computed prop that fails
// turns the answer into the error page. Needs the page middleware; without it the answer is 500.
[[nodiscard]] http::Response render(http::Context& context, std::string_view component, Props props,
                                    Head head = {});

// The error page: component Error with prop `error` {status, message}, answered with `status`.
// The message is `message_for_403` for 403 (the failure's public code) and the standard reason
// phrase for every other status. A request that expects JSON gets {"message": ...} instead.
[[nodiscard]] http::Response error_page(http::Context& context, int status,
                                        std::string_view message_for_403 = {});
// The same for layers that run before the page middleware (the CSRF refusal): they pass the
// protocol they share with it.
[[nodiscard]] http::Response error_page(http::Context& context, const Pages& pages, int status,
                                        std::string_view message_for_403 = {});

} // namespace bilumo::framework::page
