/*
 * Registers the menu item addresses, with named pages on `tabs` and unnamed changes on
 * `workspace`, and separately the address that serves stored files.
 */
#include "app/routes/menu_routes.hpp"

#include "app/handlers/menuitems/menuitems.hpp"
#include "app/handlers/photos/photos.hpp"
#include "app/handlers/soldoutitems/soldoutitems.hpp"

namespace bilumo::app::routes {

namespace h = handlers;

// Items, their variants, photos and sold-out marks.
void item_routes(framework::http::Group& workspace, framework::http::Group& tabs) {
    tabs.get("/menu", h::menuitems::index, "menu");
    tabs.get("/menu/items/create", h::menuitems::create, "menu.items.create");
    tabs.get("/menu/items/{item}/edit", h::menuitems::edit, "menu.items.edit");
    workspace.post("/menu/items", h::menuitems::store);
    workspace.put("/menu/items/{item}", h::menuitems::update);
    workspace.delete_("/menu/items/{item}", h::menuitems::destroy);
    // Being sold out has its own address under the item: POST sets the mark and DELETE removes it,
    // apart from the item's own update.
    workspace.post("/menu/items/{item}/sold-out", h::soldoutitems::store);
    workspace.delete_("/menu/items/{item}/sold-out", h::soldoutitems::destroy);
}

void storage_routes(framework::http::Group& root) {
    root.get("/storage/{path...}", h::photos::show);
}

} // namespace bilumo::app::routes
