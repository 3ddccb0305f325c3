/*
 * Shows, pairs and unpairs the browser as a shared terminal of an outlet. All three handlers
 * demand the same permission before anything else. Pairing validates the form, matches the outlet
 * against those the user can access, passes a rate limit, and only then creates the device, whose
 * token goes back in a cookie. That cookie ties later requests to the device: unpairing reads the
 * token from it, and pairing again hands the old token over with the new device.
 */
#include "app/handlers/devices/devices.hpp"

#include "app/actions/devices.hpp"
#include "app/bootstrap/failures.hpp"
#include "app/handlers/common/forms.hpp"
#include "app/middleware/workspace.hpp"
#include "app/models/user_store.hpp"
#include "app/services/app_context.hpp"
#include "app/support/errors/codes.hpp"
#include "app/support/toast/toast.hpp"
#include "framework/auth/guard.hpp"
#include "framework/http/cookies.hpp"
#include "framework/page/middleware.hpp"
#include "framework/page/render.hpp"
#include "framework/session/middleware.hpp"
#include "framework/validation/prepare.hpp"
#include "framework/validation/rules.hpp"

#include <boost/json.hpp>

namespace bilumo::app::handlers::devices {

namespace http = framework::http;
namespace page = framework::page;
namespace v = framework::validation;
namespace errors = support::errors;
using models::Permission;

namespace {

// A paired browser keeps its cookie for 400 days; its other attributes are the session cookie's.
constexpr std::int64_t kDeviceCookieLifetime = 34'560'000;

// Builds the page's `terminal` value from the paired device and the staff of its outlet. The staff
// are read for the device's own outlet, which need not be the one active in the workspace.
Result<boost::json::value> terminal_prop(http::Context& context) {
    auto device = middleware::paired_device(context);
    if (!device) return device.error();
    const std::int64_t business_id = middleware::workspace_of(context).business.id;
    // A device of another business gives null just like no device at all, so its name and staff
    // are not shown in this workspace. The empty case is tested first because the second test
    // dereferences the device.
    if (!*device || (*device)->business_id != business_id) return boost::json::value(nullptr);
    auto staff = services::app(context).database.read(
        [&](bilumo::framework::database::Connection& connection) {
            return models::terminal_staff(connection, (*device)->business_id, (*device)->outlet_id);
        });
    if (!staff) return staff.error();
    boost::json::array people;
    for (const auto& user : *staff) {
        people.push_back(boost::json::object{
            {"id", user.id}, {"name", user.name}, {"role", models::to_string(user.role)}});
    }
    return boost::json::value(boost::json::object{{"name", (*device)->name},
                                                  {"outlet", (*device)->outlet->name},
                                                  {"staff", std::move(people)}});
}

// Takes the response by value and hands it back with the cookie added. If the cookie cannot be
// added, the prepared response is dropped and the failure is answered instead.
http::Response with_cookie(http::Context& context, http::Response response,
                           const http::SetCookie& cookie) {
    if (auto added = http::add_cookie(response, cookie); !added) {
        return bootstrap::answer_failure(context, added.error());
    }
    return response;
}

} // namespace

http::Response show(http::Context& context) {
    if (auto allowed = common::require(context, Permission::device_manage); !allowed) {
        return bootstrap::answer_failure(context, allowed.error());
    }
    // The prop is a callback holding the context by reference, so it must be resolved while the
    // request is still being handled.
    return page::render(context, "Settings/Device",
                        {{"terminal", page::Prop([&context] { return terminal_prop(context); })}});
}

http::Response store(http::Context& context) {
    if (auto allowed = common::require(context, Permission::device_manage); !allowed) {
        return bootstrap::answer_failure(context, allowed.error());
    }
    auto input = common::fields(context);
    if (!input) return bootstrap::answer_failure(context, input.error());
    // Runs before the rules, so that a name of nothing but spaces is judged as empty and
    // surrounding spaces do not count towards the 40 characters.
    v::trim_all(*input);
    v::RuleSet rules;
    rules
        .field("name", {v::required(errors::kNameRequired), v::string(errors::kNameRequired),
                        v::max_chars(40)})
        .field("outlet_id",
               {v::required(errors::kOutletRequired), v::integer(errors::kOutletForbidden)});
    auto valid = v::validate(std::move(*input), rules);
    if (!valid) return common::back_with(context, valid.error());

    const auto& workspace = middleware::workspace_of(context);
    const std::int64_t outlet_id = valid->int64("outlet_id");
    // Points into the workspace's own list, which is held by reference, so the outlet's name is
    // still there for the message below. An id missing from the list gets the same refusal whether
    // the outlet does not exist or is merely closed to this user.
    const models::Outlet* outlet = nullptr;
    for (const auto& accessible : workspace.outlets) {
        if (accessible.id == outlet_id) outlet = &accessible;
    }
    if (outlet == nullptr) {
        return bootstrap::answer_failure(
            context, Failure::refused("outlet_id", std::string(errors::kOutletForbidden)));
    }

    const auto& app = services::app(context);
    // Counted by user and peer address, and only once the form and outlet have passed, so a
    // rejected form does not reach the limiter. The outer result is a failure of the counting
    // itself; the inner one says whether this attempt is admitted.
    auto admitted =
        actions::count_pairing(app.rate_limiter, framework::auth::signed_in_id(context).value_or(0),
                               context.request().peer_address);
    if (!admitted) return bootstrap::answer_failure(context, admitted.error());
    if (!*admitted) {
        return bootstrap::answer_failure(
            context, Failure::refused("name", std::string(errors::kTooManyAttempts)));
    }

    // The earlier token, if the browser sent one, goes into the same action as the new pairing, so
    // that one call can replace the old device.
    auto old_token = http::request_cookie(context.request(), middleware::kDeviceCookie);
    auto paired = actions::pair_device(
        app.database, workspace.business.id, outlet->id, valid->string("name"),
        old_token ? std::optional<std::string_view>(*old_token) : std::nullopt);
    if (!paired) return bootstrap::answer_failure(context, paired.error());

    page::flash(context, "success",
                support::toast::message("settings:device.paired", {{"outlet", outlet->name}}));
    http::SetCookie cookie;
    cookie.name = middleware::kDeviceCookie;
    cookie.value = paired->token;
    // In seconds: 400 days of 86,400 seconds make 34,560,000.
    cookie.max_age = kDeviceCookieLifetime;
    return with_cookie(context, page::back(context), cookie);
}

http::Response destroy(http::Context& context) {
    if (auto allowed = common::require(context, Permission::device_manage); !allowed) {
        return bootstrap::answer_failure(context, allowed.error());
    }
    const auto& workspace = middleware::workspace_of(context);
    // A browser without the cookie has no device to remove, but the steps below still run, so
    // unpairing twice also ends with a success message.
    if (auto token = http::request_cookie(context.request(), middleware::kDeviceCookie)) {
        auto unpaired =
            actions::unpair_device(services::app(context).database, workspace.business.id, *token);
        if (!unpaired) return bootstrap::answer_failure(context, unpaired.error());
    }
    // The session keeps its own mark of the device apart from the cookie, so both must go;
    // clearing just the cookie would leave the session bound.
    if (auto* session = framework::session::current(context)) {
        session->forget(middleware::kDeviceKey);
    }
    page::flash(context, "success", support::toast::message("settings:device.unpaired"));
    return with_cookie(context, page::back(context),
                       http::expired_cookie(middleware::kDeviceCookie));
}

} // namespace bilumo::app::handlers::devices
