/*
 * Lists, adds, changes and deletes the menu categories of one business. Each handler requires
 * menu_manage and passes the workspace's business id along with any category id, so a category is
 * always looked up within its own business. store and update share their validation and its
 * conversion into the action's input. Successful writes flash a toast with the category's name and
 * go back to the page they came from.
 */
#include "app/handlers/categories/categories.hpp"

#include "app/actions/categories.hpp"
#include "app/bootstrap/failures.hpp"
#include "app/handlers/common/forms.hpp"
#include "app/handlers/common/props.hpp"
#include "app/middleware/workspace.hpp"
#include "app/models/category_store.hpp"
#include "app/services/app_context.hpp"
#include "app/support/errors/codes.hpp"
#include "app/support/toast/toast.hpp"
#include "framework/page/middleware.hpp"
#include "framework/page/render.hpp"
#include "framework/validation/prepare.hpp"
#include "framework/validation/rules.hpp"

#include <boost/json.hpp>

#include <string>
#include <vector>

namespace bilumo::app::handlers::categories {

namespace http = framework::http;
namespace page = framework::page;
namespace v = framework::validation;
namespace errors = support::errors;
using models::Permission;

namespace {

// The accepted names are built from the enum's own list, so a colour added to kAllCategoryColors
// passes validation without a change here.
std::vector<std::string> color_names() {
    std::vector<std::string> names;
    for (auto color : models::kAllCategoryColors) names.emplace_back(models::to_string(color));
    return names;
}

// The body of store and update, validated; field errors otherwise.
v::Validation validated_input(boost::json::object input) {
    // Trimming must precede the rules: a name of spaces then fails as missing, and outer spaces do
    // not count towards the 40 characters. The colour is not trimmed and has to match a name
    // exactly.
    v::trim_at(input, "name");
    v::RuleSet rules;
    // A missing colour gives the standard required message; kInvalidColor is kept for one that is
    // sent but not in the list.
    rules
        .field("name", {v::required(errors::kNameRequired), v::string(errors::kNameRequired),
                        v::max_chars(40)})
        .field("color", {v::required(), v::one_of(color_names(), errors::kInvalidColor)});
    return v::validate(std::move(input), rules);
}

// Resolves {category} before the body is checked, so a stranger's id is 404 whatever it carries.
Result<void> resolve(http::Context& context, std::int64_t id) {
    // The lookup is bound to the workspace's business, so another business's category gives the
    // same answer as an id that does not exist.
    const std::int64_t business_id = middleware::workspace_of(context).business.id;
    auto found = services::app(context).database.read(
        [&](bilumo::framework::database::Connection& connection) {
            return models::find_category_of(connection, business_id, id);
        });
    // Two layers: the result fails when the read itself went wrong, and the optional inside is
    // empty when no such category was found.
    if (!found) return found.error();
    if (!*found) return Failure::not_found();
    return {};
}

// The fields are matched to CategoryInput by position, name before colour. Call this only with the
// outcome of validated_input; with another source, value_or would quietly replace an unknown
// colour with the default one.
actions::CategoryInput category_input(const v::Validated& valid) {
    // The colour passed one_of, so it parses.
    return {valid.string("name"),
            models::parse_category_color(valid.string("color")).value_or(models::CategoryColor{})};
}

} // namespace

http::Response index(http::Context& context) {
    if (auto allowed = common::require(context, Permission::menu_manage); !allowed) {
        return bootstrap::answer_failure(context, allowed.error());
    }
    const std::int64_t business_id = middleware::workspace_of(context).business.id;
    auto& database = services::app(context).database;
    // The prop is a callable that does the read, not a finished value. It copies business_id, a
    // local that ends with this function, but refers to the application's database, which must
    // outlive the call.
    return page::render(
        context, "Menu/Categories",
        {{"categories", page::Prop([&database, business_id]() -> Result<boost::json::value> {
              auto categories =
                  database.read([&](bilumo::framework::database::Connection& connection)
                                    -> Result<std::vector<models::Category>> {
                      // List and counts are read over the same connection, and load_items_count
                      // fills the counts into the list in place. If counting fails the whole list
                      // is dropped, so no category appears without a real count.
                      auto all = models::categories_of(connection, business_id);
                      if (!all) return all.error();
                      if (auto counted = models::load_items_count(connection, *all); !counted)
                          return counted.error();
                      return all;
                  });
              // A failed read passes through json_list unchanged and becomes the prop's failure.
              return common::json_list(std::move(categories));
          })}});
}

http::Response store(http::Context& context) {
    if (auto allowed = common::require(context, Permission::menu_manage); !allowed) {
        return bootstrap::answer_failure(context, allowed.error());
    }
    auto input = common::fields(context);
    if (!input) return bootstrap::answer_failure(context, input.error());
    auto valid = validated_input(std::move(*input));
    if (!valid) return common::back_with(context, valid.error());

    auto added = actions::add_category(services::app(context).database,
                                       middleware::workspace_of(context).business.id,
                                       category_input(*valid));
    if (!added) return bootstrap::answer_failure(context, added.error());
    // The toast uses the name of the record the action returned.
    page::flash(context, "success",
                support::toast::message("menu:categories.created", {{"name", added->name}}));
    return page::back(context);
}

http::Response update(http::Context& context) {
    if (auto allowed = common::require(context, Permission::menu_manage); !allowed) {
        return bootstrap::answer_failure(context, allowed.error());
    }
    auto id = common::id_param(context, "category");
    if (!id) return bootstrap::answer_failure(context, id.error());
    // Only the existence of the category matters here; the found record is dropped. Keep this
    // ahead of reading the body, or bad input would be answered before an unknown id.
    if (auto found = resolve(context, *id); !found) {
        return bootstrap::answer_failure(context, found.error());
    }
    auto input = common::fields(context);
    if (!input) return bootstrap::answer_failure(context, input.error());
    auto valid = validated_input(std::move(*input));
    if (!valid) return common::back_with(context, valid.error());

    // resolve ran in a read of its own, so the category may be gone by now. The action therefore
    // gets the business id again, and its failure is still handled.
    auto changed = actions::change_category(services::app(context).database,
                                            middleware::workspace_of(context).business.id, *id,
                                            category_input(*valid));
    if (!changed) return bootstrap::answer_failure(context, changed.error());
    page::flash(context, "success",
                support::toast::message("menu:categories.saved", {{"name", changed->name}}));
    return page::back(context);
}

http::Response destroy(http::Context& context) {
    if (auto allowed = common::require(context, Permission::menu_manage); !allowed) {
        return bootstrap::answer_failure(context, allowed.error());
    }
    auto id = common::id_param(context, "category");
    if (!id) return bootstrap::answer_failure(context, id.error());
    // There is no resolve step, as there is no body to validate: delete_category gets both ids and
    // reports the failure itself.
    auto removed = actions::delete_category(services::app(context).database,
                                            middleware::workspace_of(context).business.id, *id);
    // Both the kind and the code must match for the toast. Any other failure, including a refusal
    // with a different code, goes to answer_failure.
    if (!removed) {
        // Not a field error: the list page has no form for it, so it travels as a toast.
        if (removed.error().kind == Failure::Kind::refused &&
            removed.error().code == errors::kCategoryNotEmpty) {
            page::flash(
                context, "error",
                support::toast::message("common:errors." + std::string(errors::kCategoryNotEmpty)));
            return page::back(context);
        }
        return bootstrap::answer_failure(context, removed.error());
    }
    // The row is deleted by now, so the name can only come from the record the action returned.
    page::flash(context, "success",
                support::toast::message("menu:categories.deleted", {{"name", removed->name}}));
    return page::back(context);
}

} // namespace bilumo::app::handlers::categories
