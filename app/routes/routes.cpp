/*
 * Assembles the application's whole route table into one router. Bare routes go on first, then the
 * /api group, then the web group, whose nested groups add middleware step by step: guest pages,
 * signed-in pages, workspace pages, menu tabs. Helpers such as staff_routes add to whichever group
 * they are handed, so the place of a call here decides which middleware guards those addresses.
 */
#include "app/routes/routes.hpp"

#include "app/handlers/activeoutlet/activeoutlet.hpp"
#include "app/handlers/broadcasting/broadcasting.hpp"
#include "app/handlers/home/home.hpp"
#include "app/handlers/locales/locales.hpp"
#include "app/handlers/ordersources/ordersources.hpp"
#include "app/handlers/printers/printers.hpp"
#include "app/handlers/registrations/registrations.hpp"
#include "app/handlers/sessions/sessions.hpp"
#include "app/handlers/settings/settings.hpp"
#include "app/handlers/system/system.hpp"
#include "app/handlers/wifi/wifi.hpp"
#include "app/middleware/entry.hpp"
#include "app/routes/menu_routes.hpp"
#include "app/routes/order_change_routes.hpp"
#include "app/routes/order_page_routes.hpp"
#include "app/routes/order_routes.hpp"
#include "app/routes/settings_routes.hpp"
#include "app/routes/staff_routes.hpp"
#include "app/middleware/workspace.hpp"
#include "framework/auth/access.hpp"
#include "framework/page/render.hpp"

namespace bilumo::app::routes {

namespace http = framework::http;
namespace h = handlers;

std::unique_ptr<http::Router> build(Stacks stacks) {
    auto router = std::make_unique<http::Router>();
    auto& r = *router;

    // Bare: no session, no CSRF, no redirects.
    r.get("/up", [](http::Context& c) { return h::system::up(c.request()); });
    storage_routes(r);
    // These handlers take the bare request, so each is wrapped to fit the router's context
    // signature. The wrapper holds its own copy of the handler because `stacks` is destroyed when
    // build returns, while the router lives on.
    for (auto& route : stacks.bare) {
        r.add(route.method, route.path,
              [handler = route.handler](http::Context& c) { return handler(c.request()); });
    }

    // API stack, with its own fallback.
    r.prefix("/api", {}, [](http::Group& api) {
        api.get("/version", [](http::Context& c) { return h::system::version(c.request()); });
        // Unknown addresses under /api get a JSON body, where the web fallback renders an error
        // page.
        api.fallback([](http::Context&) {
            return http::Response::text(404, R"({"message":"Not Found"})", "application/json");
        });
    });

    // Appending puts entry last in the list, after the middleware the caller supplied.
    auto web = stacks.web;
    web.push_back(middleware::entry);
    r.group(std::move(web), [](http::Group& g) {
        // public
        g.put("/locale", h::locales::update, "locale");
        receipt_routes(g);
        g.post("/broadcasting/auth", h::broadcasting::authorize);
        staff_public_routes(g);

        g.group({framework::auth::redirect_if_signed_in("/home")}, [](http::Group& guest) {
            guest.get("/login", h::sessions::create, "login");
            guest.post("/login", h::sessions::store);
            guest.get("/register", h::registrations::create, "register");
            guest.post("/register", h::registrations::store);
        });

        g.group({framework::auth::authenticate("/login")}, [](http::Group& signed_in) {
            // Logging out needs a signed-in user but sits outside the workspace group, so it does
            // not depend on that middleware letting the request through.
            signed_in.delete_("/logout", h::sessions::destroy, "logout");

            signed_in.group({middleware::workspace}, [](http::Group& w) {
                w.get("/home", h::home::index, "home");
                w.put("/active-outlet", h::activeoutlet::update, "active-outlet");
                w.get("/settings", h::settings::index, "settings");
                settings_routes(w);
                staff_routes(w);
                order_routes(w);
                order_page_routes(w);
                order_change_routes(w);
                w.get("/settings/connect", h::wifi::show, "settings.connect");
                w.get("/settings/sources", h::ordersources::index, "settings.sources");
                w.post("/settings/sources", h::ordersources::store);
                w.put("/settings/sources/{source}", h::ordersources::update);
                w.delete_("/settings/sources/{source}", h::ordersources::destroy);
                w.post("/settings/printers", h::printers::store);
                w.put("/settings/printers/{printer}", h::printers::update);
                w.delete_("/settings/printers/{printer}", h::printers::destroy);
                w.post("/print-jobs", h::printers::store_job);
                w.get("/print-jobs/{job}", h::printers::show_job);
                w.post("/print-jobs/{job}/retry", h::printers::retry_job);
                // `w` is captured by reference so that the helpers get both groups: routes put on
                // `w` skip the menu tabs middleware, routes put on `tabs` run it. The capture
                // holds only while the enclosing callback is running.
                w.group({middleware::menu_tabs}, [&w](http::Group& tabs) {
                    category_routes(w, tabs);
                    item_routes(w, tabs);
                });
            });
        });

        // Set on the web group itself, not on a nested one, so the 404 page does not require
        // signing in.
        g.fallback([](http::Context& c) { return framework::page::error_page(c, 404); });
    });
    return router;
}

} // namespace bilumo::app::routes
