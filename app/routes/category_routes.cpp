/*
 * Registers the category and modifier group addresses on two groups: the GET pages go on `tabs`
 * with a route name, the changes on `workspace` without one.
 */
#include "app/handlers/categories/categories.hpp"
#include "app/handlers/categoryorder/categoryorder.hpp"
#include "app/handlers/modifiergroups/modifiergroups.hpp"
#include "app/routes/menu_routes.hpp"

namespace bilumo::app::routes {

namespace h = handlers;

// Categories and modifier groups: the pages carry the menu tabs, the changes do not.
void category_routes(framework::http::Group& workspace, framework::http::Group& tabs) {
    tabs.get("/menu/categories", h::categories::index, "menu.categories");
    tabs.get("/menu/modifiers", h::modifiergroups::index, "menu.modifiers");

    workspace.post("/menu/categories", h::categories::store);
    // A PUT to this address also has the shape of `/menu/categories/{category}`, with "order" as
    // the category; the fixed address is registered ahead of the pattern.
    workspace.put("/menu/categories/order", h::categoryorder::update);
    workspace.put("/menu/categories/{category}", h::categories::update);
    workspace.delete_("/menu/categories/{category}", h::categories::destroy);
    workspace.post("/menu/modifiers", h::modifiergroups::store);
    workspace.put("/menu/modifiers/{group}", h::modifiergroups::update);
    workspace.delete_("/menu/modifiers/{group}", h::modifiergroups::destroy);
}

} // namespace bilumo::app::routes
