/*
 * Saves a new display order for the categories of a business. The ids are validated as a list and
 * passed on in the order they were sent, so [7, 3, 5] asks for 7 first. Success goes back without
 * a toast.
 */
#include "app/handlers/categoryorder/categoryorder.hpp"

#include "app/actions/categories.hpp"
#include "app/bootstrap/failures.hpp"
#include "app/handlers/common/forms.hpp"
#include "app/middleware/workspace.hpp"
#include "app/services/app_context.hpp"
#include "framework/page/middleware.hpp"
#include "framework/validation/rules.hpp"

namespace bilumo::app::handlers::categoryorder {

namespace http = framework::http;
namespace page = framework::page;
namespace v = framework::validation;
using models::Permission;

http::Response update(http::Context& context) {
    if (auto allowed = common::require(context, Permission::menu_manage); !allowed) {
        return bootstrap::answer_failure(context, allowed.error());
    }
    auto input = common::fields(context);
    if (!input) return bootstrap::answer_failure(context, input.error());
    v::RuleSet rules;
    // The first set of rules applies to the list as a whole, the second to its values: [3, 1, 3]
    // fails because 3 occurs twice. Whether the ids belong to the business is left to
    // reorder_categories.
    rules.each_value("ids", {v::required(), v::array()}, {v::integer(), v::distinct()});
    auto valid = v::validate(std::move(*input), rules);
    if (!valid) return common::back_with(context, valid.error());

    auto ids = valid->int64_list("ids");
    auto reordered = actions::reorder_categories(
        services::app(context).database, middleware::workspace_of(context).business.id, ids);
    if (!reordered) return bootstrap::answer_failure(context, reordered.error());
    return page::back(context);
}

} // namespace bilumo::app::handlers::categoryorder
