/*
 * Shows the page behind a signed invitation link and turns an accepted invitation into a signed-in
 * session. Both handlers resolve the link through the same helper, so the form post is checked
 * against path, query and clock again and does not rely on the page having been shown. Accepting
 * keeps a fixed order: link, fields, account, earlier user out, new member in.
 */
#include "app/handlers/invitations/invitations.hpp"

#include "app/actions/invitations.hpp"
#include "app/bootstrap/failures.hpp"
#include "app/handlers/common/forms.hpp"
#include "app/models/business_store.hpp"
#include "app/services/app_context.hpp"
#include "app/support/errors/codes.hpp"
#include "framework/auth/password.hpp"
#include "framework/page/middleware.hpp"
#include "framework/page/render.hpp"
#include "framework/validation/prepare.hpp"
#include "framework/validation/rules.hpp"

#include <boost/json.hpp>

namespace bilumo::app::handlers::invitations {

namespace http = framework::http;
namespace page = framework::page;
namespace v = framework::validation;
namespace errors = support::errors;

namespace {

// The invitation this request's signed link stands for, while it still works.
struct Invited {
    actions::InvitationLink link;
    models::User member;
};

// The outer Result carries database failures. The inner optional is empty when the id does not
// parse, the link is not accepted or no member matches it, so callers treat all three as one case:
// an invitation that does not work.
Result<std::optional<Invited>> invited(http::Context& context) {
    auto id = common::id_param(context, "user");
    if (!id) return std::optional<Invited>{};
    const auto& app = services::app(context);
    auto link = actions::read_invitation_link(*id, context.request().path, context.request().query,
                                              actions::invitation_signing_key(app.configuration),
                                              app.clock.now());
    if (!link) return std::optional<Invited>{};
    auto member = app.database.read([&](bilumo::framework::database::Connection& connection) {
        return actions::invited_member(connection, *link);
    });
    if (!member) return member.error();
    if (!*member) return std::optional<Invited>{};
    // The member is an optional inside a Result, hence the two dereferences before the move.
    return std::optional<Invited>(Invited{*link, std::move(**member)});
}

} // namespace

http::Response show(http::Context& context) {
    auto found = invited(context);
    if (!found) return bootstrap::answer_failure(context, found.error());
    // Stays null for a link that does not work and for a business that is not found; the page is
    // rendered in both cases, and only database failures are answered as failures.
    boost::json::value invitation = nullptr;
    if (*found) {
        const models::User& member = (*found)->member;
        auto business = services::app(context).database.read(
            [&](bilumo::framework::database::Connection& connection) {
                return models::find_business(connection, member.business_id);
            });
        if (!business) return bootstrap::answer_failure(context, business.error());
        if (*business) {
            invitation = boost::json::object{
                {"name", member.name},
                {"email", member.email ? boost::json::value(*member.email) : nullptr},
                {"business", (*business)->name}};
        }
    }
    page::Head head;
    head.robots = "noindex, nofollow";
    return page::render(context, "Auth/Invite", {{"invitation", page::Prop(std::move(invitation))}},
                        std::move(head));
}

http::Response store(http::Context& context) {
    const auto& app = services::app(context);
    auto found = invited(context);
    if (!found) return bootstrap::answer_failure(context, found.error());
    if (!*found) {
        // Reported on the password field before the body is read, so a dead link gives this error
        // whatever the form holds.
        return bootstrap::answer_failure(
            context, Failure::refused("password", std::string(errors::kInviteInvalid)));
    }

    auto input = common::fields(context);
    if (!input) return bootstrap::answer_failure(context, input.error());
    v::trim_all(*input);
    // Done before validation, so the address that passes the rules is the same text that is handed
    // to accept_invitation.
    v::lower_case_at(*input, "email");
    // The e-mail rules share one code, so a missing, overlong or malformed address reads alike.
    // The password minimum counts characters but the maximum counts bytes: eight two-byte
    // characters meet the minimum and use 16 bytes.
    v::RuleSet rules;
    rules
        .field("email", {v::required(errors::kInvalidEmail), v::string(errors::kInvalidEmail),
                         v::max_chars(120, errors::kInvalidEmail), v::email(errors::kInvalidEmail)})
        .field("password",
               {v::required(errors::kPasswordTooShort), v::string(errors::kPasswordTooShort),
                v::min_chars(8, errors::kPasswordTooShort),
                v::max_bytes(framework::auth::kMaxPasswordBytes)});
    auto valid = v::validate(std::move(*input), rules);
    if (!valid) return common::back_with(context, valid.error());

    // Runs before the session is touched, so a refused acceptance leaves whoever was signed in as
    // they were.
    auto member = actions::accept_invitation(app.database, (*found)->link, valid->string("email"),
                                             valid->string("password"), app.password_cost);
    if (!member) return bootstrap::answer_failure(context, member.error());

    // Whoever used this browser before must not hand their session keys to the new member.
    if (framework::auth::signed_in_id(context)) {
        if (auto out = app.guard.logout(context); !out) {
            return bootstrap::answer_failure(context, out.error());
        }
    }
    if (auto signed_in = app.guard.login(context, *member, false); !signed_in) {
        return bootstrap::answer_failure(context, signed_in.error());
    }
    // The member is already signed in here; a failure to build the address changes only the
    // answer.
    auto home = app.router.url("home");
    if (!home) return bootstrap::answer_failure(context, home.error());
    return page::redirect(context, *home);
}

} // namespace bilumo::app::handlers::invitations
