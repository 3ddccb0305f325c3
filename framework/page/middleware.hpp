#pragma once

#include "framework/database/transaction.hpp"
#include "framework/http/context.hpp"
#include "framework/http/response.hpp"
#include "framework/page/pages.hpp"
#include "framework/page/request_headers.hpp"
#include "framework/result.hpp"

#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include <memory>
#include <string>
#include <string_view>

namespace bilumo::framework::page {

// The page protocol around the handlers of the web stack (inside the session middleware):
// - a page visit (GET) made with another asset version gets 409 with X-Inertia-Location, so the
//   client reloads the document; the session's flash is kept for that reload;
// - runs Options::share, then the handler;
// - an answer of 400 or more that is not a page, not a JSON answer and not for a caller that
//   expects JSON becomes the error page (403 keeps a plain-text body as its message);
// - a page visit answered with 204 or an empty 200 is sent back where it came from;
// - a 302 after PUT, PATCH or DELETE becomes 303, so the browser follows it with GET;
// - flash, errors and clear_history set by the handler and not delivered by a page of this
//   request are stored in the session for the next page.
[[nodiscard]] http::Middleware middleware(std::shared_ptr<const Pages> pages);
// The same, building the protocol from its options (refusals as Pages::create).
[[nodiscard]] Result<http::Middleware> middleware(Options options);

// Redirect: 302 after GET or HEAD, 303 after any other method.
[[nodiscard]] http::Response redirect(http::Context& context, std::string_view to);
// Redirect to back_url.
[[nodiscard]] http::Response back(http::Context& context);
// Stores field errors (field -> code) for the next page's `errors` prop and redirects back.
[[nodiscard]] http::Response back_with_errors(http::Context& context, boost::json::object errors);
// Sends a page visit to an address outside the page protocol (another site, a download): 409 with
// X-Inertia-Location for a page visit, a plain redirect otherwise.
[[nodiscard]] http::Response location(http::Context& context, std::string_view url);

// A top-level `flash` value of the next page (the one rendered in this request, or else the one
// after the redirect): `success`, `error` or a named value such as `placedOrder`.
void flash(http::Context& context, std::string key, boost::json::value value);
// Writes the session inside `transaction` as this request will leave it when its answer is a
// redirect carrying what was flashed so far plus `flash`: a handler that answers so right after
// committing spares the request a second write transaction for the session.
[[nodiscard]] Result<void>
save_session_within(http::Context& context, bilumo::framework::database::Transaction& transaction,
                    const boost::json::object& flash);
// The next page carries clearHistory, so the client drops its encrypted history (sign-out, lock).
void clear_history(http::Context& context);

} // namespace bilumo::framework::page
