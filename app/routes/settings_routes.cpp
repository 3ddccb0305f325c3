/*
 * Binds the business profile, logo, outlet and backup addresses to their handlers on the group it
 * is given. It adds no middleware of its own, so access rests on that group.
 */
#include "app/routes/settings_routes.hpp"

#include "app/handlers/backups/backups.hpp"
#include "app/handlers/business/business.hpp"
#include "app/handlers/outlets/outlets.hpp"

namespace bilumo::app::routes {

namespace h = handlers;

void settings_routes(framework::http::Group& workspace) {
    workspace.get("/settings/business", h::business::show, "settings.business");
    workspace.put("/settings/business", h::business::update);
    workspace.post("/settings/business/logo", h::business::store_logo);
    workspace.delete_("/settings/business/logo", h::business::destroy_logo);
    workspace.get("/settings/outlets", h::outlets::index, "settings.outlets");
    workspace.post("/settings/outlets", h::outlets::store);
    // The name is separate from "settings.outlets" because this path also needs an {outlet} value.
    workspace.put("/settings/outlets/{outlet}", h::outlets::update, "settings.outlets.update");
    workspace.get("/settings/backups", h::backups::index, "settings.backups");
    workspace.post("/settings/backups", h::backups::store);
    // Shares its shape with /settings/backups/{backup}, which is registered for GET only; a POST
    // route on that pattern would overlap with this one.
    workspace.post("/settings/backups/upload", h::backups::upload);
    workspace.get("/settings/backups/{backup}", h::backups::show);
    workspace.post("/settings/backups/{backup}/restore", h::backups::restore);
}

} // namespace bilumo::app::routes
