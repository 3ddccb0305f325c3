/*
 * Lists a business's modifier groups with their options and item counts, and adds, changes and
 * deletes groups. Each handler demands menu.manage and works within the workspace's business.
 * Adding and changing share one path: the raw body is validated, then converted to a typed input,
 * and only that input reaches the actions. A successful write ends in a toast and a return to the
 * previous page.
 */
#include "app/handlers/modifiergroups/modifiergroups.hpp"

#include "app/actions/modifier_groups.hpp"
#include "app/bootstrap/failures.hpp"
#include "app/handlers/common/forms.hpp"
#include "app/handlers/common/props.hpp"
#include "app/middleware/workspace.hpp"
#include "app/models/modifier_group_store.hpp"
#include "app/services/app_context.hpp"
#include "app/support/errors/codes.hpp"
#include "app/support/toast/toast.hpp"
#include "framework/page/middleware.hpp"
#include "framework/page/render.hpp"
#include "framework/validation/prepare.hpp"
#include "framework/validation/rules.hpp"

#include <boost/json.hpp>

#include <algorithm>
#include <vector>

namespace bilumo::app::handlers::modifiergroups {

namespace http = framework::http;
namespace page = framework::page;
namespace v = framework::validation;
namespace errors = support::errors;
using models::Permission;

namespace {

// Besides the list's length this limits min_select and max_select, whose upper bounds follow the
// number of options; the 16-bit casts in group_input depend on it.
constexpr std::size_t kMaxOptions = 30;
// Beyond 32 bits, so the delta is kept in a 64-bit integer. The range starts at 0, so an option
// can add to a price but not lower it.
constexpr std::int64_t kMaxPriceDelta = 10'000'000'000;

// The body of store and update, validated; field errors otherwise. The selection rule's bounds
// depend on the number of options sent and on min_select, so they are read before the rules are
// built. Both limits are required: a missing one would take a default that may break the rule.
v::Validation validated_input(boost::json::object input) {
    // Trimmed before the rules run, so a name made only of spaces counts as empty.
    v::trim_at(input, "name");
    v::trim_at(input, "options.*.name");
    const auto* options = input.if_contains("options");
    // Missing options, or a value that is not an array, count as 0 here; the rules on options
    // report the fault itself.
    const std::int64_t count =
        options && options->is_array() ? static_cast<std::int64_t>(options->as_array().size()) : 0;
    const auto* min_value = input.if_contains("min_select");
    // A missing or unreadable min_select becomes 0 only to give max_select a lower bound; its own
    // rules below still see the value that was sent.
    const std::int64_t min_select = min_value ? v::as_integer(*min_value).value_or(0) : 0;

    v::RuleSet option;
    option.field("id", {v::integer()})
        .field("name", {v::required(errors::kOptionNameRequired),
                        v::string(errors::kOptionNameRequired), v::max_chars(40)})
        .field("price_delta", {v::integer(errors::kInvalidPrice),
                               v::between(0, kMaxPriceDelta, errors::kInvalidPrice)});
    v::RuleSet rules;
    // With 4 options and min_select 2, min_select must lie in 0..4 and max_select in 2..4; with
    // min_select 0, max_select must lie in 1..4. With no options the upper bound is held at 1, or
    // the range would run from 1 to 0. With min_select 5 and 4 options the range 5..4 is empty, so
    // max_select is refused as well.
    rules
        .field("name", {v::required(errors::kNameRequired), v::string(errors::kNameRequired),
                        v::max_chars(40)})
        .each("options",
              {v::required(errors::kOptionsRequired), v::array(errors::kOptionsRequired),
               v::max_items(kMaxOptions, errors::kTooManyOptions)},
              std::move(option))
        .field("min_select", {v::required(errors::kInvalidSelectionRule),
                              v::integer(errors::kInvalidSelectionRule),
                              v::between(0, count, errors::kInvalidSelectionRule)})
        .field("max_select",
               {v::required(errors::kInvalidSelectionRule),
                v::integer(errors::kInvalidSelectionRule),
                v::between(std::max<std::int64_t>(min_select, 1), std::max<std::int64_t>(count, 1),
                           errors::kInvalidSelectionRule)});
    return v::validate(std::move(input), rules);
}

// Resolves {group} before the body is checked, so a stranger's id is 404 whatever it carries.
Result<void> resolve(http::Context& context, std::int64_t id) {
    const std::int64_t business_id = middleware::workspace_of(context).business.id;
    // A group of another business and one that does not exist both give an empty optional, so the
    // answer does not tell them apart. A database error stays a separate failure.
    auto found = services::app(context).database.read(
        [&](bilumo::framework::database::Connection& connection) {
            return models::find_modifier_group_of(connection, business_id, id);
        });
    if (!found) return found.error();
    if (!*found) return Failure::not_found();
    return {};
}

// Takes only what validated_input has passed: the narrowing casts check nothing themselves and
// rely on its bounds.
actions::ModifierGroupInput group_input(const v::Validated& valid) {
    actions::ModifierGroupInput input;
    input.name = valid.string("name");
    // Within 0..30 after validation.
    input.min_select = static_cast<std::int16_t>(valid.int64("min_select"));
    input.max_select = static_cast<std::int16_t>(valid.int64("max_select"));
    // Options keep the order of the form. An option sent without an id reaches the action without
    // one, so the action can tell it from an option that names an existing id.
    for (const auto& option : valid.objects("options")) {
        input.options.push_back(
            {option.optional_int64("id"), option.string("name"), option.int64("price_delta")});
    }
    return input;
}

} // namespace

http::Response index(http::Context& context) {
    if (auto allowed = common::require(context, Permission::menu_manage); !allowed) {
        return bootstrap::answer_failure(context, allowed.error());
    }
    const std::int64_t business_id = middleware::workspace_of(context).business.id;
    auto& database = services::app(context).database;
    return page::render(
        context, "Menu/ModifierGroups",
        {{"groups", page::Prop([&database, business_id]() -> Result<boost::json::value> {
              // All three queries run in one read over the same connection. The two loaders
              // complete the groups in place, and the first failure ends the read, so a partly
              // filled list is not passed on.
              auto groups = database.read([&](bilumo::framework::database::Connection& connection)
                                              -> Result<std::vector<models::ModifierGroup>> {
                  auto all = models::modifier_groups_of(connection, business_id);
                  if (!all) return all.error();
                  if (auto loaded = models::load_options(connection, *all); !loaded)
                      return loaded.error();
                  if (auto counted = models::load_items_count(connection, *all); !counted)
                      return counted.error();
                  return all;
              });
              return common::json_list(std::move(groups));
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

    // The validation result may be dereferenced only after the test above. A failure the rules
    // cannot detect comes back from the action and is answered below.
    auto added = actions::add_modifier_group(services::app(context).database,
                                             middleware::workspace_of(context).business.id,
                                             group_input(*valid));
    if (!added) return bootstrap::answer_failure(context, added.error());
    page::flash(context, "success",
                support::toast::message("menu:modifiers.created", {{"name", added->name}}));
    return page::back(context);
}

http::Response update(http::Context& context) {
    if (auto allowed = common::require(context, Permission::menu_manage); !allowed) {
        return bootstrap::answer_failure(context, allowed.error());
    }
    auto id = common::id_param(context, "group");
    if (!id) return bootstrap::answer_failure(context, id.error());
    // Only success or failure matters here; the group itself is not kept, and the action below
    // receives the id.
    if (auto found = resolve(context, *id); !found) {
        return bootstrap::answer_failure(context, found.error());
    }
    auto input = common::fields(context);
    if (!input) return bootstrap::answer_failure(context, input.error());
    auto valid = validated_input(std::move(*input));
    if (!valid) return common::back_with(context, valid.error());

    // The business id is passed again beside the group's id, so the action does not have to rely
    // on the earlier lookup for it.
    auto changed = actions::change_modifier_group(services::app(context).database,
                                                  middleware::workspace_of(context).business.id,
                                                  *id, group_input(*valid));
    if (!changed) return bootstrap::answer_failure(context, changed.error());
    page::flash(context, "success",
                support::toast::message("menu:modifiers.saved", {{"name", changed->name}}));
    return page::back(context);
}

http::Response destroy(http::Context& context) {
    if (auto allowed = common::require(context, Permission::menu_manage); !allowed) {
        return bootstrap::answer_failure(context, allowed.error());
    }
    auto id = common::id_param(context, "group");
    if (!id) return bootstrap::answer_failure(context, id.error());
    // There is no body to validate, so resolve is not needed first; a failure of the action is
    // answered directly.
    auto removed = actions::delete_modifier_group(
        services::app(context).database, middleware::workspace_of(context).business.id, *id);
    if (!removed) return bootstrap::answer_failure(context, removed.error());
    // The name comes from the action's result, as the group has been deleted by now.
    page::flash(context, "success",
                support::toast::message("menu:modifiers.deleted", {{"name", removed->name}}));
    return page::back(context);
}

} // namespace bilumo::app::handlers::modifiergroups
