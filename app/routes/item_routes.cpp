#include "app/routes/menu_routes.hpp"

namespace bilumo::app::routes {

// Items, their variants, photos and sold-out marks.
void item_routes(framework::http::Group& /*workspace*/, framework::http::Group& /*tabs*/) {}

void storage_routes(framework::http::Group& /*root*/) {}

} // namespace bilumo::app::routes
