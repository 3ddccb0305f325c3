/*
 * Marks a menu item sold out or available again. Both handlers go through mark and differ only in
 * the flag they pass, so the permission check, the item id and the failure answers are the same
 * for each.
 */
#include "app/handlers/soldoutitems/soldoutitems.hpp"

#include "app/actions/items.hpp"
#include "app/bootstrap/failures.hpp"
#include "app/handlers/common/forms.hpp"
#include "app/middleware/workspace.hpp"
#include "app/services/app_context.hpp"
#include "framework/page/middleware.hpp"

namespace bilumo::app::handlers::soldoutitems {

namespace http = framework::http;

namespace {

// The item id comes from the route, but the business and outlet come from the workspace, so a
// request cannot name another outlet to change.
http::Response mark(http::Context& context, bool sold_out) {
    if (auto allowed = common::require(context, models::Permission::menu_availability); !allowed) {
        return bootstrap::answer_failure(context, allowed.error());
    }
    auto id = common::id_param(context, "item");
    if (!id) return bootstrap::answer_failure(context, id.error());
    const auto& workspace = middleware::workspace_of(context);
    auto marked = actions::set_sold_out(services::app(context).database, workspace.business.id,
                                        workspace.outlet.id, *id, sold_out);
    if (!marked) return bootstrap::answer_failure(context, marked.error());
    return framework::page::back(context);
}

} // namespace

http::Response store(http::Context& context) {
    return mark(context, true);
}

http::Response destroy(http::Context& context) {
    return mark(context, false);
}

} // namespace bilumo::app::handlers::soldoutitems
