/*
 * Sends a user on to the first screen their permissions open, tried in a fixed order: /pos,
 * /orders, /kitchen, /menu, /settings. The order of the tests is the priority, so someone with
 * several permissions lands on the earliest match. With no match the Home page is rendered in
 * place of a redirect.
 */
#include "app/handlers/home/home.hpp"

#include "app/middleware/workspace.hpp"
#include "framework/page/middleware.hpp"
#include "framework/page/render.hpp"
#include "framework/session/middleware.hpp"

namespace bilumo::app::handlers::home {

namespace http = framework::http;
namespace page = framework::page;
using models::Permission;

http::Response index(http::Context& context) {
    const auto& workspace = middleware::workspace_of(context);
    const char* target = nullptr;
    if (middleware::can(context, Permission::pos_use)) {
        target = "/pos";
    } else if (middleware::can(context, Permission::orders_view)) {
        target = "/orders";
    } else if (middleware::can(context, Permission::kitchen_view) &&
               workspace.outlet.kitchen_enabled) {
        // A user with kitchen.view at an outlet without a kitchen falls through to the later
        // tests.
        target = "/kitchen";
    } else if (middleware::can(context, Permission::menu_manage)) {
        target = "/menu";
    } else if (middleware::can(context, Permission::settings_manage) ||
               middleware::can(context, Permission::device_manage)) {
        target = "/settings";
    }
    if (target == nullptr) return page::render(context, "Home", {});
    // A toast set before the redirect here belongs on the screen after it.
    if (auto* session = framework::session::current(context)) session->reflash();
    return page::redirect(context, target);
}

} // namespace bilumo::app::handlers::home
