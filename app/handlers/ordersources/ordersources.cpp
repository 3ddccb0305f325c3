/*
 * Serves the settings screen for a business's order sources: listing, adding, changing and
 * deleting them. The handlers share one shape: the settings_manage permission is checked first,
 * then the request is read and validated, and an action does the write. The business id comes from
 * the workspace and not from the request, so a source id in the URL reaches the action together
 * with the caller's own business. Operational failures go through answer_failure, field errors
 * through back_with, and successful writes end in page::back.
 */
#include "app/handlers/ordersources/ordersources.hpp"

#include "app/actions/order_sources.hpp"
#include "app/bootstrap/failures.hpp"
#include "app/handlers/common/forms.hpp"
#include "app/handlers/common/props.hpp"
#include "app/middleware/workspace.hpp"
#include "app/models/order_source_store.hpp"
#include "app/services/app_context.hpp"
#include "app/support/errors/codes.hpp"
#include "app/support/toast/toast.hpp"
#include "framework/page/middleware.hpp"
#include "framework/page/render.hpp"
#include "framework/validation/prepare.hpp"
#include "framework/validation/rules.hpp"

#include <boost/json.hpp>

namespace bilumo::app::handlers::ordersources {

namespace http = framework::http;
namespace page = framework::page;
namespace v = framework::validation;
namespace errors = support::errors;
using models::Permission;

namespace {

// Shared by store and update so that both accept the same names. A missing name and one that is
// not a string give the same code; 40 characters pass and 41 give kNameTooLong.
std::vector<v::Rule> name_rules() {
    return {v::required(errors::kNameRequired), v::string(errors::kNameRequired),
            v::max_chars(40, errors::kNameTooLong)};
}

} // namespace

http::Response index(http::Context& context) {
    if (auto allowed = common::require(context, Permission::settings_manage); !allowed) {
        return bootstrap::answer_failure(context, allowed.error());
    }
    // Copied out as a plain number, so the prop's closure holds its own id and no reference into
    // the workspace.
    const std::int64_t business_id = middleware::workspace_of(context).business.id;
    auto& database = services::app(context).database;
    // The query is wrapped in a closure handed to render, so it runs when the prop is evaluated
    // and not on this line. The Result return type lets a failed read travel out of the closure as
    // a failure.
    return page::render(
        context, "Settings/Sources",
        {{"sources", page::Prop([&database, business_id]() -> Result<boost::json::value> {
              return common::json_list(
                  database.read([&](bilumo::framework::database::Connection& connection) {
                      return models::order_sources_of(connection, business_id);
                  }));
          })}});
}

http::Response store(http::Context& context) {
    if (auto allowed = common::require(context, Permission::settings_manage); !allowed) {
        return bootstrap::answer_failure(context, allowed.error());
    }
    auto input = common::fields(context);
    if (!input) return bootstrap::answer_failure(context, input.error());
    // Trimming has to come before the rules: a name made of blanks becomes empty here and then
    // fails the required rule.
    v::trim_at(*input, "name");
    v::RuleSet rules;
    rules.field("name", name_rules()).field("is_marketplace", {v::boolean()});
    auto valid = v::validate(std::move(*input), rules);
    if (!valid) return common::back_with(context, valid.error());

    // Refusals that need the database, such as a name already in use, come back from the action as
    // a failure after the field rules have passed.
    auto added = actions::add_source(services::app(context).database,
                                     middleware::workspace_of(context).business.id,
                                     valid->string("name"), valid->boolean("is_marketplace"));
    if (!added) return bootstrap::answer_failure(context, added.error());
    page::flash(context, "success",
                support::toast::message("settings:sources.created", {{"name", added->name}}));
    return page::back(context);
}

// Applies a partial change: the name gets its rules only when it was sent, and the change object
// carries just the fields found in the validated input.
http::Response update(http::Context& context) {
    if (auto allowed = common::require(context, Permission::settings_manage); !allowed) {
        return bootstrap::answer_failure(context, allowed.error());
    }
    // The id is resolved before the body is read, so a bad id is answered before a faulty form.
    auto id = common::id_param(context, "source");
    if (!id) return bootstrap::answer_failure(context, id.error());
    auto input = common::fields(context);
    if (!input) return bootstrap::answer_failure(context, input.error());
    v::trim_at(*input, "name");
    v::RuleSet rules;
    // Absent fields are neither checked nor changed.
    if (input->contains("name")) rules.field("name", name_rules());
    // Neither flag has a required rule, so these checks can be registered without looking whether
    // the field was sent.
    rules.field("is_marketplace", {v::boolean()}).field("is_enabled", {v::boolean()});
    auto valid = v::validate(std::move(*input), rules);
    if (!valid) return common::back_with(context, valid.error());

    // Fields left unset here mean "keep". A body holding only is_enabled = false sets that one
    // member to false and leaves name and is_marketplace unset, so the action can tell "not sent"
    // from "sent as false".
    actions::SourceChange change;
    if (valid->has("name")) change.name = valid->string("name");
    if (valid->has("is_marketplace")) change.is_marketplace = valid->boolean("is_marketplace");
    if (valid->has("is_enabled")) change.is_enabled = valid->boolean("is_enabled");
    auto changed =
        actions::change_source(services::app(context).database,
                               middleware::workspace_of(context).business.id, *id, change);
    if (!changed) return bootstrap::answer_failure(context, changed.error());
    return page::back(context);
}

http::Response destroy(http::Context& context) {
    if (auto allowed = common::require(context, Permission::settings_manage); !allowed) {
        return bootstrap::answer_failure(context, allowed.error());
    }
    auto id = common::id_param(context, "source");
    if (!id) return bootstrap::answer_failure(context, id.error());
    auto removed = actions::delete_source(services::app(context).database,
                                          middleware::workspace_of(context).business.id, *id);
    if (!removed) return bootstrap::answer_failure(context, removed.error());
    // The toast takes the name from the action's result, because the source has been deleted by
    // now.
    page::flash(context, "success",
                support::toast::message("settings:sources.deleted", {{"name", removed->name}}));
    return page::back(context);
}

} // namespace bilumo::app::handlers::ordersources
