#include "app/routes/menu_routes.hpp"

namespace bilumo::app::routes {

// Categories and modifier groups.
void category_routes(framework::http::Group& /*workspace*/, framework::http::Group& /*tabs*/) {}

} // namespace bilumo::app::routes
