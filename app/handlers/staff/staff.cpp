/*
 * Manages the staff of the active business: listing, adding, changing, deactivating and
 * reactivating members, lifting a PIN lock and issuing invitation links. Each handler first checks
 * the permission through `allowed`, then reads the member's id where there is one, and passes the
 * business id from the workspace, not from the request, to the action. Adding and changing share
 * validate_form and member_input, which turn the form into one input type. Successful writes go
 * back with a toast, except an invitation, which flashes its link instead.
 */
#include "app/handlers/staff/staff.hpp"

#include "app/actions/devices.hpp"
#include "app/actions/invitations.hpp"
#include "app/actions/staff.hpp"
#include "app/bootstrap/failures.hpp"
#include "app/handlers/common/forms.hpp"
#include "app/middleware/workspace.hpp"
#include "app/services/app_context.hpp"
#include "app/support/connect/lan_addresses.hpp"
#include "app/support/errors/codes.hpp"
#include "app/support/toast/toast.hpp"
#include "framework/page/middleware.hpp"
#include "framework/page/render.hpp"
#include "framework/time/time_text.hpp"
#include "framework/validation/prepare.hpp"
#include "framework/validation/rules.hpp"

#include <boost/json.hpp>

namespace bilumo::app::handlers::staff {

namespace http = framework::http;
namespace page = framework::page;
namespace v = framework::validation;
namespace errors = support::errors;
using models::Permission;

namespace {

// The one place that names the permission for this page; every handler here calls it before doing
// anything else.
Result<void> allowed(const http::Context& context) {
    return common::require(context, Permission::staff_manage);
}

// Binds and validates the staff form; the field errors when it fails.
Result<v::Validation> validate_form(http::Context& context) {
    // The result has two layers: the outer one fails when the body cannot be read, the inner one
    // holds the field errors. Callers test `valid` first and `*valid` second, because
    // dereferencing a failed outer result is not allowed.
    auto input = common::fields(context);
    if (!input) return input.error();
    // A PIN is taken exactly as typed, like a password.
    v::trim_all(*input, {"password", "pin"});
    v::lower_case_at(*input, "email");
    // A field left blank arrives as an empty text. Turned into null, it counts as not given, so
    // the format rules do not refuse it and member_input passes on no value instead of an empty
    // one.
    v::null_if_empty_at(*input, "email");
    v::null_if_empty_at(*input, "pin");
    // Built from the list of roles itself, so a role added to kAllRoles is accepted here without a
    // change to the rules.
    std::vector<std::string> roles;
    for (auto role : models::kAllRoles) roles.emplace_back(models::to_string(role));
    // E-mail, PIN, outlets and `remove_pin` carry no required rule and may be left out. A PIN has
    // 4 to 6 digits: 0417 passes, 123 does not. For `outlet_ids` the first rule list applies to
    // the array and the second to each entry.
    v::RuleSet rules;
    rules
        .field("name", {v::required(errors::kNameRequired), v::string(errors::kNameRequired),
                        v::max_chars(60, errors::kNameTooLong)})
        .field("role", {v::required(errors::kInvalidRole), v::one_of(roles, errors::kInvalidRole)})
        .field("email", {v::string(errors::kInvalidEmail), v::max_chars(120, errors::kInvalidEmail),
                         v::email(errors::kInvalidEmail)})
        .field("pin", {v::digits_between(4, 6, errors::kInvalidPinFormat)})
        .field("locale", {v::required(errors::kInvalidLocale),
                          v::one_of({"id", "en"}, errors::kInvalidLocale)})
        .each_value("outlet_ids", {v::array()}, {v::integer()})
        .field("remove_pin", {v::boolean()});
    return v::validate(std::move(*input), rules);
}

// Expects input that has passed validate_form, and does no checking of its own.
actions::MemberInput member_input(const v::Validated& valid) {
    actions::MemberInput input;
    input.name = valid.string("name");
    // The rules admit only names made from kAllRoles, so the fallback to cashier matters only for
    // a name that parse_role cannot read.
    input.role = models::parse_role(valid.string("role")).value_or(models::Role::cashier);
    // Kept optional, so the action can tell a field that was not given from one that holds a text.
    // The same goes for the PIN.
    input.email = valid.optional_string("email");
    input.pin = valid.optional_string("pin");
    input.locale = valid.string("locale");
    input.outlet_ids = valid.int64_list("outlet_ids");
    input.remove_pin = valid.boolean("remove_pin");
    return input;
}

http::Response
back_with_toast(http::Context& context, std::string_view key,
                std::initializer_list<std::pair<std::string_view, std::string>> params = {}) {
    page::flash(context, "success", support::toast::message(key, params));
    return page::back(context);
}

// Gives 0 when there is no current user, so the actions get a number in either case.
std::int64_t actor_id(const http::Context& context) {
    const models::User* user = services::current_user(context);
    return user != nullptr ? user->id : 0;
}

// Where a link made here opens on the staff member's phone: this computer's network address,
// never whatever Host the request carried.
std::string origin_of(const http::Context& context) {
    // Outside the desktop installation the configured address is used as it stands. On the desktop
    // the same address is only the fallback handed to link_origin.
    const auto& app = services::app(context);
    const std::string fallback = app.configuration.get_or("APP_URL", "http://localhost:8787");
    const auto& desktop = app.services.desktop;
    if (!desktop) return fallback;
    // The function that lists the interfaces may be unset, and calling an empty one would throw;
    // an empty list takes its place.
    auto interfaces = desktop->network_interfaces ? desktop->network_interfaces()
                                                  : support::connect::InterfaceList{};
    return support::connect::link_origin(context.request().header("Host"),
                                         support::connect::lan_addresses(interfaces), desktop->port,
                                         fallback);
}

} // namespace

http::Response index(http::Context& context) {
    if (auto permitted = allowed(context); !permitted) {
        return bootstrap::answer_failure(context, permitted.error());
    }
    const auto& app = services::app(context);
    const std::int64_t business_id = middleware::workspace_of(context).business.id;
    return page::render(context, "Staff",
                        {{"staff", page::Prop([&app, business_id]() -> Result<boost::json::value> {
                              auto members = actions::staff_members(app.database, business_id);
                              if (!members) return members.error();
                              // Read once before the loop, so all members in the list are
                              // described as of the same moment.
                              const time::TimePoint now = app.clock.now();
                              boost::json::array list;
                              for (auto& member : *members) {
                                  // The lock is kept in the rate limiter and not with the member,
                                  // so it takes a separate look-up for each person. Members
                                  // without a PIN are skipped, which leaves their flag as it came.
                                  if (models::has_pin(member.user)) {
                                      auto locked =
                                          actions::pin_locked(app.rate_limiter, member.user.id);
                                      // One failed look-up fails the whole list; otherwise a
                                      // locked member could be shown as unlocked.
                                      if (!locked) return locked.error();
                                      member.pin_locked = *locked;
                                  }
                                  list.push_back(actions::to_json(member, now));
                              }
                              return boost::json::value(std::move(list));
                          })}});
}

// Nothing is written until the form has passed. The action can still refuse a valid form, so its
// own failure is answered separately from the field errors.
http::Response store(http::Context& context) {
    if (auto permitted = allowed(context); !permitted) {
        return bootstrap::answer_failure(context, permitted.error());
    }
    auto valid = validate_form(context);
    if (!valid) return bootstrap::answer_failure(context, valid.error());
    if (!*valid) return common::back_with(context, valid->error());

    const auto& app = services::app(context);
    auto added = actions::add_member(app.database, middleware::workspace_of(context).business.id,
                                     member_input(**valid), app.password_cost);
    if (!added) return bootstrap::answer_failure(context, added.error());
    return back_with_toast(context, "staff:form.created", {{"name", added->name}});
}

// The order matters: the member is looked up before the form is validated, and the change comes
// last. The change still checks its own result, because the member can be altered between the two
// calls.
http::Response update(http::Context& context) {
    if (auto permitted = allowed(context); !permitted) {
        return bootstrap::answer_failure(context, permitted.error());
    }
    auto id = common::id_param(context, "user");
    if (!id) return bootstrap::answer_failure(context, id.error());
    const auto& app = services::app(context);
    const std::int64_t business_id = middleware::workspace_of(context).business.id;
    // Another business's member is not found even when the form is faulty too.
    if (auto found = actions::find_member(app.database, business_id, *id); !found) {
        return bootstrap::answer_failure(context, found.error());
    }
    auto valid = validate_form(context);
    if (!valid) return bootstrap::answer_failure(context, valid.error());
    if (!*valid) return common::back_with(context, valid->error());

    // Takes the business, the person acting and the member being changed, in this order. All are
    // plain integers, so swapped arguments would still compile.
    auto changed = actions::change_member(app.database, business_id, actor_id(context), *id,
                                          member_input(**valid), app.password_cost);
    if (!changed) return bootstrap::answer_failure(context, changed.error());
    return back_with_toast(context, "staff:form.saved");
}

// Creates a deactivation, so the member stays on record and destroy_deactivation can undo it. As
// in update, the acting user's id comes before the member's.
http::Response store_deactivation(http::Context& context) {
    if (auto permitted = allowed(context); !permitted) {
        return bootstrap::answer_failure(context, permitted.error());
    }
    auto id = common::id_param(context, "user");
    if (!id) return bootstrap::answer_failure(context, id.error());
    auto member = actions::deactivate_member(services::app(context).database,
                                             middleware::workspace_of(context).business.id,
                                             actor_id(context), *id);
    if (!member) return bootstrap::answer_failure(context, member.error());
    return back_with_toast(context, "staff:status.deactivated", {{"name", member->name}});
}

// Removing the deactivation makes the member active again. Unlike deactivating, the action is not
// told who is acting.
http::Response destroy_deactivation(http::Context& context) {
    if (auto permitted = allowed(context); !permitted) {
        return bootstrap::answer_failure(context, permitted.error());
    }
    auto id = common::id_param(context, "user");
    if (!id) return bootstrap::answer_failure(context, id.error());
    auto member = actions::activate_member(services::app(context).database,
                                           middleware::workspace_of(context).business.id, *id);
    if (!member) return bootstrap::answer_failure(context, member.error());
    return back_with_toast(context, "staff:status.activated", {{"name", member->name}});
}

// The action needs both stores: the lock sits in the rate limiter, where index reads it too, while
// the member comes from the database and gives the toast its name.
http::Response destroy_pin_lock(http::Context& context) {
    if (auto permitted = allowed(context); !permitted) {
        return bootstrap::answer_failure(context, permitted.error());
    }
    auto id = common::id_param(context, "user");
    if (!id) return bootstrap::answer_failure(context, id.error());
    const auto& app = services::app(context);
    auto member = actions::unlock_pin(app.database, app.rate_limiter,
                                      middleware::workspace_of(context).business.id, *id);
    if (!member) return bootstrap::answer_failure(context, member.error());
    return back_with_toast(context, "staff:form.pinUnlocked", {{"name", member->name}});
}

// Builds the link in three steps: the route with its parameters, the signature over it, and last
// the origin in front. The link is only flashed to the next page and not stored by this handler.
http::Response store_invitation(http::Context& context) {
    if (auto permitted = allowed(context); !permitted) {
        return bootstrap::answer_failure(context, permitted.error());
    }
    auto id = common::id_param(context, "user");
    if (!id) return bootstrap::answer_failure(context, id.error());
    const auto& app = services::app(context);
    auto issued =
        actions::issue_invitation(app.database, middleware::workspace_of(context).business.id, *id);
    if (!issued) return bootstrap::answer_failure(context, issued.error());

    // Both times go into the link as bare tick counts since the clock's epoch, so whoever reads
    // the link must use the same unit. They are set before signing, which means that changing
    // either one afterwards breaks the signature.
    auto link = app.router.url(
        "invite", {{"user", std::to_string(*id)},
                   {"expires", std::to_string(issued->expires_at.time_since_epoch().count())},
                   {"sent", std::to_string(issued->sent.time_since_epoch().count())}});
    if (!link) return bootstrap::answer_failure(context, link.error());
    // Signed without the origin, which is put in front afterwards. The same signature therefore
    // holds whichever address origin_of picks.
    const std::string signed_link =
        actions::sign_link(*link, actions::invitation_signing_key(app.configuration));
    // Flashed under a key of its own as an object, because the page needs the address and the
    // expiry separately. The expiry is given here as RFC 3339 text, unlike the count inside the
    // link.
    page::flash(context, "invitation",
                boost::json::object{{"url", origin_of(context) + signed_link},
                                    {"expires_at", time::to_rfc3339(issued->expires_at)}});
    return page::back(context);
}

} // namespace bilumo::app::handlers::staff
