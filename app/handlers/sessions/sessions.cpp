/*
 * Signs users in by e-mail and password and out again, and gives the sign-in page the staff list
 * of a paired terminal. A sign-in is counted against two limits before the user is looked up, and
 * the password is then checked in a limited hashing slot. What happens to the counts depends on
 * the outcome: a wrong password leaves them, a check that never ran gives them back, and a success
 * clears one and gives back the other.
 */
#include "app/handlers/sessions/sessions.hpp"

#include "app/bootstrap/failures.hpp"
#include "app/handlers/common/forms.hpp"
#include "app/middleware/workspace.hpp"
#include "app/models/user_store.hpp"
#include "app/services/app_context.hpp"
#include "app/support/errors/codes.hpp"
#include "framework/auth/access.hpp"
#include "framework/auth/password.hpp"
#include "framework/page/middleware.hpp"
#include "framework/page/render.hpp"
#include "framework/validation/prepare.hpp"
#include "framework/validation/rules.hpp"

#include <boost/json.hpp>

namespace bilumo::app::handlers::sessions {

namespace http = framework::http;
namespace page = framework::page;
namespace v = framework::validation;
namespace errors = support::errors;

namespace {

// The limit for one e-mail from one client address. It works together with the wider limit below:
// four e-mails with five failures each already reach the 20 allowed to the address.
constexpr std::int64_t kMaxAttempts = 5;
constexpr std::chrono::seconds kAttemptWindow{60};
// Failed sign-ins from one client address, whatever the e-mail: a device guessing through many
// addresses (or just flooding the password check) is stopped here.
constexpr std::int64_t kMaxAddressAttempts = 20;

// Has three outcomes: an error when a look-up fails, null when this browser is not a paired
// terminal, and otherwise the terminal with its staff. Null is a normal answer, so the page still
// renders.
Result<boost::json::value> terminal_prop(http::Context& context) {
    auto device = middleware::paired_device(context);
    if (!device) return device.error();
    if (!*device) return boost::json::value(nullptr);
    auto staff = services::app(context).database.read(
        [&](bilumo::framework::database::Connection& connection) {
            return models::terminal_staff(connection, (*device)->business_id, (*device)->outlet_id);
        });
    if (!staff) return staff.error();
    boost::json::array people;
    for (const auto& user : *staff) {
        // The page is shown before anyone has signed in, so only these four values of a user are
        // sent. `pin_length` is null for a user without one.
        people.push_back(boost::json::object{
            {"id", user.id},
            {"name", user.name},
            {"role", models::to_string(user.role)},
            {"pin_length", user.pin_length ? boost::json::value(*user.pin_length) : nullptr}});
    }
    return boost::json::value(boost::json::object{{"name", (*device)->name},
                                                  {"outlet", (*device)->outlet->name},
                                                  {"staff", std::move(people)}});
}

} // namespace

// The closure refers to the context itself, so the prop must be run while this request is still
// being answered.
http::Response create(http::Context& context) {
    return page::render(context, "Auth/Login",
                        {{"terminal", page::Prop([&context] { return terminal_prop(context); })}});
}

http::Response store(http::Context& context) {
    const auto& app = services::app(context);
    auto input = common::fields(context);
    if (!input) return bootstrap::answer_failure(context, input.error());
    v::trim_at(*input, "email");
    // Besides matching the stored address, this gives all spellings of one address the same
    // rate-limit key.
    v::lower_case_at(*input, "email");

    v::RuleSet rules;
    rules
        .field("email", {v::required(errors::kInvalidEmail), v::string(errors::kInvalidEmail),
                         v::email(errors::kInvalidEmail)})
        .field("password",
               {v::required(errors::kInvalidCredentials), v::string(errors::kInvalidCredentials)})
        .field("remember", {v::boolean()});
    auto valid = v::validate(std::move(*input), rules);
    if (!valid) return common::back_with(context, valid.error());

    const std::string email = valid->string("email");
    // Joins e-mail and client address, so failures from one client do not use up the attempts of
    // the same user elsewhere.
    const std::string key = "login:" + email + "|" + context.request().peer_address;
    // Each refusal is put on `email`, even one caused by the password, so the field does not tell
    // which of the two was wrong.
    auto refused = [&](std::string_view code) {
        return bootstrap::answer_failure(context, Failure::refused("email", std::string(code)));
    };

    const std::string address_key = "login:address:" + context.request().peer_address;
    // Counted before the password is checked, so attempts that arrive together cannot all pass.
    auto admitted = app.rate_limiter.attempt(
        {{key, kMaxAttempts, kAttemptWindow}, {address_key, kMaxAddressAttempts, kAttemptWindow}});
    // When the limiter itself fails, the sign-in ends here instead of going on uncounted.
    if (!admitted) return bootstrap::answer_failure(context, admitted.error());
    if (!*admitted) return refused(errors::kTooManyAttempts);

    auto user = app.database.read([&](bilumo::framework::database::Connection& connection) {
        return models::find_user_for_login(connection, email);
    });
    if (!user) return bootstrap::answer_failure(context, user.error());
    // Always one bcrypt computation, so the answer takes as long whether or not the address exists.
    const std::string stored = *user ? (*user)->password_hash : std::string();
    // The outer value tells whether the check ran at all, the inner one whether the password
    // matched. They need separate tests, since only a check that ran may count as a failed
    // attempt.
    auto verified = app.hashing.run([&] {
        return framework::auth::verify_password_or_spend(valid->string("password"), stored,
                                                         app.password_cost);
    });
    if (!verified) {
        // Turned away unchecked (a flood holds the hashing slots): this attempt does not count.
        for (const auto* counted : {&key, &address_key}) {
            // Both keys were counted together, so both are given back. A failed refund is only
            // logged, as the answer to the user is the same.
            if (auto refunded = app.rate_limiter.refund(*counted); !refunded)
                app.log.warning(refunded.error().message());
        }
        return refused(errors::kTooManyAttempts);
    }
    // An unknown address and a wrong password take the same branch and give the same code. The
    // user must be tested here, because the login below dereferences it.
    if (!*user || !*verified) return refused(errors::kInvalidCredentials);

    if (auto signed_in = app.guard.login(context, **user, valid->boolean("remember")); !signed_in) {
        return bootstrap::answer_failure(context, signed_in.error());
    }
    // The pair's count is wiped, but the address gets back only this one attempt: with 8 counted
    // it returns to 7. Clearing it would let one good sign-in erase the failures counted for other
    // e-mails from that address.
    if (auto cleared = app.rate_limiter.clear(key); !cleared)
        app.log.warning(cleared.error().message());
    if (auto refunded = app.rate_limiter.refund(address_key); !refunded)
        app.log.warning(refunded.error().message());
    page::clear_history(context);
    return page::redirect(context, framework::auth::intended(context, "/home"));
}

http::Response destroy(http::Context& context) {
    const auto& app = services::app(context);
    // A failed logout returns before the history is cleared, so the browser is not sent to the
    // sign-in page while the session may still stand.
    if (auto out = app.guard.logout(context); !out)
        return bootstrap::answer_failure(context, out.error());
    page::clear_history(context);
    return page::redirect(context, "/login");
}

} // namespace bilumo::app::handlers::sessions
