/*
 * Registers the staff addresses in two sets, because they need different groups. The route table
 * hands the public set the web group and the other set the workspace group, behind sign-in. Moving
 * an invitation or PIN sign-in route to the second set would shut out people who have no session
 * yet.
 */
#include "app/routes/staff_routes.hpp"

#include "app/handlers/devices/devices.hpp"
#include "app/handlers/invitations/invitations.hpp"
#include "app/handlers/pinlogin/pinlogin.hpp"
#include "app/handlers/staff/staff.hpp"

namespace bilumo::app::routes {

namespace h = handlers;

void staff_public_routes(framework::http::Group& public_routes) {
    public_routes.get("/invite/{user}", h::invitations::show, "invite");
    public_routes.post("/invite/{user}", h::invitations::store);
    public_routes.post("/pin-login", h::pinlogin::store, "pin-login");
}

void staff_routes(framework::http::Group& workspace) {
    workspace.get("/staff", h::staff::index, "staff");
    workspace.post("/staff", h::staff::store);
    workspace.put("/staff/{user}", h::staff::update);
    // Deactivation is treated as a thing of its own: POST creates it and DELETE removes it, on the
    // same path.
    workspace.post("/staff/{user}/deactivation", h::staff::store_deactivation);
    workspace.delete_("/staff/{user}/deactivation", h::staff::destroy_deactivation);
    workspace.delete_("/staff/{user}/pin-lock", h::staff::destroy_pin_lock);
    workspace.post("/staff/{user}/invitation", h::staff::store_invitation);
    workspace.get("/settings/device", h::devices::show, "settings.device");
    workspace.post("/settings/device", h::devices::store);
    workspace.delete_("/settings/device", h::devices::destroy);
}

} // namespace bilumo::app::routes
