#pragma once

#include "framework/database/database.hpp"
#include "framework/database/transaction.hpp"
#include "framework/http/context.hpp"
#include "framework/result.hpp"
#include "framework/session/session.hpp"

#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace bilumo::framework::session {

struct Options {
    // The application key (raw bytes) that signs the cookie; at least 16 bytes.
    std::string key;
    std::string cookie_name = "bilumo_session";
    std::string cookie_domain; // empty: host-only
    bool secure = false;       // Secure cookies only when served over https
    // A session unused this long is gone.
    std::chrono::seconds idle_lifetime = std::chrono::minutes(120);
    // An unchanged session is written back only when its last_activity is older than this, so
    // that reading a page does not take the write lock every time.
    std::chrono::seconds touch_interval = std::chrono::seconds(60);
    // Idle rows are removed at most this often, inside some request's save.
    std::chrono::seconds sweep_interval = std::chrono::hours(1);
    // Told about database failures that did not change the answer (a failed save after the
    // handler already answered).
    std::function<void(const Failure&)> report;
};

// Loads the session of the request's cookie (a missing, forged, unknown or idle one gives a fresh
// empty session), makes it available through current() while `next` runs, then saves it and sets
// the cookie (HttpOnly, SameSite=Lax, Path=/, no Max-Age). A request with "Purpose: prefetch" (or
// "Sec-Purpose: prefetch") does not age flash data. A database failure while loading answers 500;
// one while saving answers 500 only when the request gave the session a new id (a sign-in or
// sign-out must not look done when it is not); otherwise it is reported and the handler's answer
// stands, because the handler's own work is already done.
// Fails when the key is shorter than 16 bytes or the cookie name or domain cannot be a cookie's.
[[nodiscard]] Result<http::Middleware> middleware(bilumo::framework::database::Database& database,
                                                  Options options);

// The session of the request; null outside the session middleware.
[[nodiscard]] Session* current(const http::Context& context);

// Writes the session inside `transaction` as the request will leave it once `change` is made
// (to a copy: the request's session itself is not touched), so that a handler's own write
// transaction carries the session's change and the request needs no second one. When the
// transaction commits and the session at the end of the request is what was written, the
// middleware writes nothing more; otherwise it saves as usual. Nothing is written outside the
// session middleware or when the session would not be saved anyway.
[[nodiscard]] Result<void> save_within(const http::Context& context,
                                       bilumo::framework::database::Transaction& transaction,
                                       const std::function<void(Session&)>& change = {});

// True for a browser prefetch, which must not consume flash data.
[[nodiscard]] bool is_prefetch(const http::Request& request);

} // namespace bilumo::framework::session
