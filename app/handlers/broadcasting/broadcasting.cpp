/*
 * Decides whether a signed-in user may listen to an outlet's private order channel, and signs the
 * subscription if so. authorize goes from cheap checks to costly ones: user, request fields,
 * channel name, then the outlet and the user's assignments from the database, and last the role.
 * Every refusal is a small JSON message with a status.
 */
#include "app/handlers/broadcasting/broadcasting.hpp"

#include "app/models/outlet_store.hpp"
#include "app/models/roles.hpp"
#include "app/services/app_context.hpp"
#include "framework/broadcast/auth.hpp"
#include "framework/http/body.hpp"

#include <boost/json.hpp>

#include <charconv>

namespace bilumo::app::handlers::broadcasting {

namespace http = framework::http;
using models::Permission;

namespace {

http::Response refusal(int status, std::string_view message) {
    boost::json::object body{{"message", message}};
    return http::Response::text(status, boost::json::serialize(body), "application/json");
}

// A missing field and one that is not a string both come back empty, so the caller's format checks
// deal with them alike.
std::string field(const boost::json::object& fields, std::string_view name) {
    auto it = fields.find(name);
    if (it == fields.end() || !it->value().is_string()) return {};
    return std::string(it->value().as_string());
}

} // namespace

std::optional<std::int64_t> order_channel_outlet(std::string_view channel) {
    constexpr std::string_view kPrivate = "private-";
    constexpr std::string_view kPrefix = "outlets.";
    constexpr std::string_view kSuffix = ".orders";
    // The prefix is optional here; authorize tests for a private channel itself before calling.
    if (channel.substr(0, kPrivate.size()) == kPrivate) channel.remove_prefix(kPrivate.size());
    // The length test rejects an empty id and keeps the subtraction below from wrapping around.
    // "outlets.orders" has 14 characters and passes both the prefix and the suffix test by sharing
    // its dot, but needs more than 8 + 7 = 15.
    if (channel.size() <= kPrefix.size() + kSuffix.size() ||
        channel.substr(0, kPrefix.size()) != kPrefix ||
        channel.substr(channel.size() - kSuffix.size()) != kSuffix) {
        return std::nullopt;
    }
    std::string_view digits =
        channel.substr(kPrefix.size(), channel.size() - kPrefix.size() - kSuffix.size());
    std::int64_t id = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), id);
    // from_chars stops at the first character that is not a digit, so "12x" is caught by the end
    // test, and a number too large for 64 bits by the error. It accepts a minus sign, hence the
    // test for positive ids. "private-outlets.12.orders" gives 12.
    if (error != std::errc() || end != digits.data() + digits.size() || id <= 0)
        return std::nullopt;
    return id;
}

http::Response authorize(http::Context& context) {
    const auto& app = services::app(context);
    const models::User* user = services::current_user(context);
    if (user == nullptr) return refusal(401, "Unauthenticated.");

    const auto& input = http::request_input(context);
    if (!input) return refusal(http::body_failure_status(input.error()), "Bad Request");
    const std::string socket_id = field(input->fields, "socket_id");
    const std::string channel = field(input->fields, "channel_name");
    if (!framework::broadcast::is_valid_socket_id(socket_id) ||
        !framework::broadcast::is_private_channel(channel)) {
        return refusal(403, "This action is unauthorized.");
    }
    auto outlet_id = order_channel_outlet(channel);
    if (!outlet_id) return refusal(403, "This action is unauthorized.");

    auto lease = app.database.connection();
    if (!lease) {
        app.log.error(lease.error().message());
        return refusal(500, "Server Error");
    }
    auto outlet = models::find_outlet(lease->get(), *outlet_id);
    auto assigned = models::assigned_outlet_ids(lease->get(), user->id);
    // A failed query is a 500 and is logged; a query that worked but found no outlet is an empty
    // optional inside the result, handled below as 404.
    if (!outlet || !assigned) {
        app.log.error(!outlet ? outlet.error().message() : assigned.error().message());
        return refusal(500, "Server Error");
    }
    // An unknown outlet and one the user may not see answer alike, so that nobody can learn
    // which outlets of other businesses exist (or are inactive).
    if (!*outlet || !models::may_view_outlet(*user, **outlet, *assigned)) {
        return refusal(404, "Not Found");
    }
    // Reached only by users who may view the outlet, so this 403 reveals an inactive outlet to
    // nobody else.
    if (!(*outlet)->is_active) return refusal(403, "This action is unauthorized.");
    // Any one of the three permissions is enough.
    if (!models::role_can(user->role, Permission::pos_use) &&
        !models::role_can(user->role, Permission::orders_view) &&
        !models::role_can(user->role, Permission::kitchen_view)) {
        return refusal(403, "This action is unauthorized.");
    }

    // Takes the channel name exactly as the client sent it, "private-" included, not the parsed
    // outlet id.
    auto signed_auth = framework::broadcast::sign_private(
        socket_id, channel, app.configuration.get_or("BROADCAST_APP_KEY", "bilumo"),
        app.configuration.get_or("BROADCAST_APP_SECRET", ""));
    if (!signed_auth) return refusal(403, "This action is unauthorized.");
    return http::Response::text(200, *signed_auth, "application/json");
}

} // namespace bilumo::app::handlers::broadcasting
