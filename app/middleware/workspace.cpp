/*
 * Turns a signed-in request into a workspace: the user's business, outlets and possible terminal
 * device are loaded over one connection, one outlet is picked as active, and the result is stored
 * in the request context before the next handler runs. The business and outlet props are shared
 * from that stored copy. Early exits redirect to /login or answer a failure, and then next is not
 * called. Later handlers and menu_tabs read the stored value through workspace_of, so workspace
 * has to run before them. paired_device stands apart: it starts from the browser's cookie, not
 * from the session.
 */
#include "app/middleware/workspace.hpp"

#include "app/bootstrap/failures.hpp"
#include "app/models/business_store.hpp"
#include "app/models/device_store.hpp"
#include "app/models/menu_counts_store.hpp"
#include "app/models/outlet_store.hpp"
#include "app/models/printer_store.hpp"
#include "app/models/roles.hpp"
#include "app/services/app_context.hpp"
#include "app/support/connect/lan_addresses.hpp"
#include "app/support/errors/codes.hpp"
#include "framework/http/cookies.hpp"
#include "framework/page/middleware.hpp"
#include "framework/page/render.hpp"
#include "framework/session/middleware.hpp"

#include <boost/json.hpp>

#include <cstdlib>

namespace bilumo::app::middleware {

namespace http = framework::http;
namespace page = framework::page;

namespace {

// Gives none when there is no session, no such key, or a value that is not an integer, so callers
// treat a malformed entry like an absent one. Boost.JSON keeps signed and unsigned integers as
// separate kinds, hence the two checks; a string such as "5" is not converted.
std::optional<std::int64_t> session_integer(const http::Context& context, const char* key) {
    auto* session = framework::session::current(context);
    if (session == nullptr) return std::nullopt;
    auto value = session->get(key);
    if (!value) return std::nullopt;
    if (value->is_int64()) return value->as_int64();
    if (value->is_uint64()) return static_cast<std::int64_t>(value->as_uint64());
    return std::nullopt;
}

// Redirects only after logout succeeded; when it fails, the failure is the answer and the browser
// is not sent to /login.
http::Response sign_out(http::Context& context) {
    const auto& app = services::app(context);
    if (auto out = app.guard.logout(context); !out)
        return bootstrap::answer_failure(context, out.error());
    return page::redirect(context, "/login");
}

boost::json::array outlets_json(const std::vector<models::Outlet>& outlets) {
    boost::json::array list;
    for (const auto& outlet : outlets) list.push_back(models::to_json(outlet));
    return list;
}

} // namespace

// The reference points at the value held by the context, so it must not be kept beyond the
// request.
const Workspace& workspace_of(const http::Context& context) {
    const Workspace* found = context.get<Workspace>();
    // Handlers of the workspace group only; reaching here without one is a route-table bug.
    if (found == nullptr) std::abort();
    return *found;
}

// Without a signed-in user the answer is false, so callers need no separate null check.
bool can(const http::Context& context, models::Permission permission) {
    const models::User* user = services::current_user(context);
    return user != nullptr && models::role_can(user->role, permission);
}

// An error here means a database failure. A missing or empty cookie, an unknown token and an
// inactive outlet are ordinary outcomes and come back as a successful empty optional, so callers
// must check both levels.
Result<std::optional<models::Device>> paired_device(http::Context& context) {
    auto token = http::request_cookie(context.request(), kDeviceCookie);
    if (!token || token->empty()) return std::optional<models::Device>{};
    auto& database = services::app(context).database;
    auto lease = database.connection();
    if (!lease) return lease.error();
    // The cookie carries the plain token while the table holds its hash, so the token is hashed
    // before the lookup.
    auto device =
        models::find_device_by_token_hash(lease->get(), models::hash_device_token(*token));
    if (!device) return device.error();
    if (!*device) return std::optional<models::Device>{};
    auto outlet = models::find_outlet(lease->get(), (*device)->outlet_id);
    if (!outlet) return outlet.error();
    // The outlet is checked on each call, so deactivating it stops the pairing from being
    // recognised although the device row still exists.
    if (!*outlet || !(*outlet)->is_active) return std::optional<models::Device>{};
    (*device)->outlet = std::make_shared<const models::Outlet>(**outlet);
    return device;
}

http::Response workspace(http::Context& context, const http::Next& next) {
    const auto& app = services::app(context);
    const models::User* user = services::current_user(context);
    if (user == nullptr) return page::redirect(context, "/login");

    auto lease = app.database.connection();
    if (!lease) return bootstrap::answer_failure(context, lease.error());
    auto& connection = lease->get();

    auto business = models::find_business(connection, user->business_id);
    if (!business) return bootstrap::answer_failure(context, business.error());
    // A user row pointing to no business is inconsistent data, so it is answered as an internal
    // failure, not as something the user could correct.
    if (!*business)
        return bootstrap::answer_failure(context,
                                         Failure::internal("the user's business is missing"));

    auto outlets = models::accessible_outlets(connection, *user);
    if (!outlets) return bootstrap::answer_failure(context, outlets.error());

    std::optional<models::Device> device;
    const auto device_id = session_integer(context, kDeviceKey);
    if (device_id) {
        auto found = models::find_device(connection, *device_id);
        if (!found) return bootstrap::answer_failure(context, found.error());
        // A device of another business is treated like a deleted one: device stays empty and the
        // session is signed out below.
        if (*found && (*found)->business_id == user->business_id) device = **found;
        // The terminal was unpaired or deleted: this session no longer belongs anywhere.
        if (!device) return sign_out(context);
    }

    // Points into the outlets vector, so it is valid only while that vector is neither changed nor
    // moved from.
    const models::Outlet* active = nullptr;
    if (device) {
        for (const auto& outlet : *outlets) {
            if (outlet.id == device->outlet_id) active = &outlet;
        }
        // A terminal session is bound to its device's outlet. With a device of outlet 7 and a user
        // who may use 3 and 5, the loop finds nothing and the session ends instead of falling back
        // to outlet 3.
        if (active == nullptr) return sign_out(context);
    } else {
        // The stored choice counts only while the user may still use that outlet. With outlets 3
        // and 5, a stored 5 selects 5; a stored 9, or none, leaves active null and the first in
        // the list, 3, is taken.
        if (auto chosen = session_integer(context, kOutletKey)) {
            for (const auto& outlet : *outlets) {
                if (outlet.id == *chosen) active = &outlet;
            }
        }
        if (active == nullptr && !outlets->empty()) active = &outlets->front();
        if (active == nullptr) {
            return bootstrap::answer_failure(
                context, Failure::forbidden(std::string(support::errors::kNoOutlet)));
        }
    }

    // Braced initialisers run left to right, so the active outlet is copied before the vector it
    // lies in is moved away. Swapping the two members would read from a moved-from vector. Neither
    // active nor outlets may be used after this line.
    Workspace built{**business, *active, std::move(*outlets), device};
    const Workspace& shared = context.set(std::move(built));

    boost::json::array permissions;
    for (auto permission : models::role_permissions(user->role))
        permissions.emplace_back(models::to_string(permission));
    boost::json::object auth;
    auth["user"] =
        boost::json::object{{"id", user->id},
                            {"name", user->name},
                            {"email", user->email ? boost::json::value(*user->email) : nullptr},
                            {"role", models::to_string(user->role)},
                            {"locale", user->locale}};
    auth["permissions"] = std::move(permissions);
    page::share(context, "auth", page::Prop(boost::json::value(std::move(auth))));
    page::share(context, "business",
                page::Prop(boost::json::value(models::to_json(shared.business))));
    page::share(context, "outlet", page::Prop(boost::json::value(models::to_json(shared.outlet))));
    page::share(context, "outlets", page::Prop(boost::json::value(outlets_json(shared.outlets))));
    page::share(
        context, "device",
        page::Prop(shared.device ? boost::json::value(models::to_json(*shared.device)) : nullptr));
    page::share(context, "desktop",
                page::Prop(boost::json::value(app.services.desktop.has_value())));
    // The outlet's network printers, for the print dialogs and their settings. Not a live prop:
    // screens that already listen on the outlet's channel reload it on PrintersChanged.
    page::share(context, "printers",
                page::Prop([&app, outlet_id = shared.outlet.id]() -> Result<boost::json::value> {
                    // Reads through the database itself instead of the lease above, and holds the
                    // outlet id by value, so the callable does not depend on locals of this
                    // function. A failed read is returned as the prop's error.
                    auto printers =
                        app.database.read([&](bilumo::framework::database::Connection& connection) {
                            return models::printers_of(connection, outlet_id);
                        });
                    if (!printers) return printers.error();
                    boost::json::array list;
                    for (const auto& printer : *printers) list.push_back(models::to_json(printer));
                    return boost::json::value(std::move(list));
                }));
    // Receipt links made in the desktop window must open on a customer's phone.
    page::share(context, "lan_url", page::Prop([&app, &context]() -> Result<boost::json::value> {
                    const auto& desktop = app.services.desktop;
                    const auto host = context.request().header("Host");
                    // The prop is null outside the desktop program, without a Host header, or when
                    // no function for listing network interfaces is set; testing that function
                    // first keeps the call below from invoking an empty one.
                    if (!desktop || !host || !desktop->network_interfaces) return nullptr;
                    auto url = support::connect::lan_url_for_host(
                        *host, desktop->network_interfaces(), desktop->port);
                    if (!url) return nullptr;
                    return boost::json::value(*url);
                }));
    return next(context);
}

// Needs workspace earlier in the chain, because workspace_of aborts the process when none is
// stored. The counts are queried before next, so a failed query answers the request and the
// handler does not run.
http::Response menu_tabs(http::Context& context, const http::Next& next) {
    const auto& app = services::app(context);
    const std::int64_t business_id = workspace_of(context).business.id;
    auto counts = app.database.read([&](bilumo::framework::database::Connection& connection) {
        return models::menu_counts(connection, business_id);
    });
    if (!counts) return bootstrap::answer_failure(context, counts.error());
    page::share(context, "menuCounts", page::Prop(boost::json::value(std::move(*counts))));
    return next(context);
}

} // namespace bilumo::app::middleware
