/*
 * Lists, adds and changes the outlets of a business from the settings screen. Both writes run the
 * same path: read_settings normalises and validates the body, bind lays the sent fields over a
 * base, and an action stores the result. Only the base differs: store starts from a default
 * OutletSettings, update from the outlet's current values taken by settings_of. Permission is
 * checked before anything else, and the business id comes from the workspace, not from the
 * request.
 */
#include "app/handlers/outlets/outlets.hpp"

#include "app/actions/outlets.hpp"
#include "app/bootstrap/failures.hpp"
#include "app/handlers/common/forms.hpp"
#include "app/handlers/common/props.hpp"
#include "app/middleware/workspace.hpp"
#include "app/models/outlet_store.hpp"
#include "app/services/app_context.hpp"
#include "app/support/errors/codes.hpp"
#include "app/support/phone/phone.hpp"
#include "app/support/toast/toast.hpp"
#include "framework/page/middleware.hpp"
#include "framework/page/render.hpp"
#include "framework/validation/prepare.hpp"
#include "framework/validation/rules.hpp"

#include <boost/json.hpp>

namespace bilumo::app::handlers::outlets {

namespace http = framework::http;
namespace page = framework::page;
namespace v = framework::validation;
namespace errors = support::errors;
using models::Permission;

namespace {

// Rates are in basis points, hundredths of a percent: 1,100 is 11% and the ceiling of 10,000 is
// 100%.
constexpr std::int64_t kMaxRateBps = 10'000;
constexpr std::int64_t kMaxFirstOrderNumber = 9'999;

// Used for both the tax and the service charge rate. The rate is required even while its switch is
// off, and bind relies on that by reading it without a presence check. Both 0 and 10,000 are
// accepted.
std::vector<v::Rule> rate_rules() {
    return {v::required(errors::kInvalidRate), v::integer(errors::kInvalidRate),
            v::between(0, kMaxRateBps, errors::kInvalidRate)};
}

// Builds the rules for one particular body, because whether tax_name is required depends on the
// tax_enabled value sent with it. It must therefore run before the input is moved into the
// validator.
v::RuleSet settings_rules(const boost::json::object& input) {
    std::vector<v::Rule> tax_name = {v::string(), v::max_chars(20)};
    // Without tax the name is never printed, so it may be left empty.
    const auto* tax_enabled = input.if_contains("tax_enabled");
    // The raw value is examined before its own boolean rule has run, so it may be missing or
    // malformed; both count as "off" here. With tax_enabled true an empty tax_name gives
    // kTaxNameRequired, with false it passes, though the 20 character limit holds either way.
    if (tax_enabled != nullptr && v::as_boolean(*tax_enabled).value_or(false)) {
        tax_name.insert(tax_name.begin(), v::required(errors::kTaxNameRequired));
    }
    v::RuleSet rules;
    rules
        .field("name", {v::required(errors::kNameRequired), v::string(errors::kNameRequired),
                        v::max_chars(60)})
        .field("address", {v::string(), v::max_chars(200)})
        .field("phone", {support::phone::indonesian_phone()})
        .field("receipt_footer", {v::string(), v::max_chars(200)})
        .field("tax_name", std::move(tax_name))
        .field("tax_rate_bps", rate_rules())
        .field("service_charge_rate_bps", rate_rules())
        .field("first_order_number",
               {v::required(errors::kInvalidFirstOrderNumber),
                v::integer(errors::kInvalidFirstOrderNumber),
                v::between(1, kMaxFirstOrderNumber, errors::kInvalidFirstOrderNumber)});
    // The switches have no required rule, so a body may leave them out; bind then keeps the base
    // value.
    for (const char* flag :
         {"tax_enabled", "service_charge_enabled", "kitchen_enabled", "checker_enabled",
          "random_order_numbers", "receipt_payment_details"}) {
        rules.field(flag, {v::boolean()});
    }
    return rules;
}

// Copies an outlet's stored values into the shape the actions take, to serve as the base for
// update. The list is positional, so its order must match the members of OutletSettings; swapping
// two neighbours of the same type, such as kitchen_enabled and checker_enabled, would compile and
// silently exchange them.
actions::OutletSettings settings_of(const models::Outlet& outlet) {
    return {outlet.name,
            outlet.address,
            outlet.phone,
            outlet.receipt_footer,
            outlet.tax_enabled,
            outlet.tax_name,
            outlet.tax_rate_bps,
            outlet.service_charge_enabled,
            outlet.service_charge_rate_bps,
            outlet.kitchen_enabled,
            outlet.checker_enabled,
            outlet.random_order_numbers,
            outlet.first_order_number,
            outlet.receipt_payment_details};
}

// The body trimmed (an empty phone is none) and checked; an unreadable body is a failure.
Result<v::Validation> read_settings(http::Context& context) {
    // The result has two layers that callers must test in turn: the outer one fails when the body
    // cannot be read, the inner one when fields break the rules. That is why store and update
    // check `!valid` and then `!*valid`, and reach the values with `**valid`.
    auto input = common::fields(context);
    if (!input) return input.error();
    v::trim_all(*input);
    // Works on the trimmed text, so a phone of blanks first becomes "" and then null. In the other
    // order the blanks would not yet be empty and would reach the phone rule.
    v::null_if_empty_at(*input, "phone");
    v::RuleSet rules = settings_rules(*input);
    return v::validate(std::move(*input), rules);
}

// The form's settings over `unsent`. The screen sends every field; one left out of the body keeps
// the value it would have had (the defaults of a new outlet, the current ones of an existing
// outlet) instead of being blanked.
actions::OutletSettings bind(const v::Validated& valid, actions::OutletSettings unsent) {
    // Presence is judged by the key in the validated fields, not by the value, so an empty address
    // that was sent clears the old one while a missing address keeps it.
    const auto& sent = valid.fields();
    auto text = [&](const char* key, std::string& into) {
        if (sent.contains(key)) into = valid.string(key);
    };
    auto flag = [&](const char* key, bool& into) {
        if (sent.contains(key)) into = valid.boolean(key, into);
    };
    actions::OutletSettings settings = std::move(unsent);
    // The name, both rates and the first order number are read without a presence check, because
    // their rules are required and validation has already refused a body lacking them.
    settings.name = valid.string("name");
    text("address", settings.address);
    // The phone is optional: sent as null, which is also what an empty input became, it removes
    // the stored number; left out, it keeps it.
    if (sent.contains("phone")) settings.phone = valid.optional_string("phone");
    text("receipt_footer", settings.receipt_footer);
    flag("tax_enabled", settings.tax_enabled);
    text("tax_name", settings.tax_name);
    settings.tax_rate_bps = valid.int64("tax_rate_bps");
    flag("service_charge_enabled", settings.service_charge_enabled);
    settings.service_charge_rate_bps = valid.int64("service_charge_rate_bps");
    flag("kitchen_enabled", settings.kitchen_enabled);
    flag("checker_enabled", settings.checker_enabled);
    flag("random_order_numbers", settings.random_order_numbers);
    // Narrowing to 32 bits loses nothing, since the rules have limited the value to 1 through
    // 9,999.
    settings.first_order_number = static_cast<std::int32_t>(valid.int64("first_order_number"));
    flag("receipt_payment_details", settings.receipt_payment_details);
    return settings;
}

// Shared ending of store and update: flashes the toast, then redirects to the outlet list by its
// route name, so the path is not repeated here.
http::Response to_outlets(http::Context& context, boost::json::value toast) {
    page::flash(context, "success", std::move(toast));
    auto url = services::app(context).router.url("settings.outlets");
    if (!url) return bootstrap::answer_failure(context, url.error());
    return page::redirect(context, *url);
}

} // namespace

http::Response index(http::Context& context) {
    if (auto allowed = common::require(context, Permission::settings_manage); !allowed) {
        return bootstrap::answer_failure(context, allowed.error());
    }
    // The id is copied so that the closure below does not refer back to the workspace.
    const std::int64_t business_id = middleware::workspace_of(context).business.id;
    auto& database = services::app(context).database;
    return page::render(
        context, "Settings/Outlets",
        {{"allOutlets", page::Prop([&database, business_id]() -> Result<boost::json::value> {
              return common::json_list(
                  database.read([&](bilumo::framework::database::Connection& connection) {
                      return models::outlets_of_business(connection, business_id);
                  }));
          })}});
}

http::Response store(http::Context& context) {
    if (auto allowed = common::require(context, Permission::settings_manage); !allowed) {
        return bootstrap::answer_failure(context, allowed.error());
    }
    auto valid = read_settings(context);
    if (!valid) return bootstrap::answer_failure(context, valid.error());
    if (!*valid) return common::back_with(context, valid->error());

    auto created = actions::create_outlet(services::app(context).database,
                                          middleware::workspace_of(context).business.id,
                                          bind(**valid, actions::OutletSettings{}));
    if (!created) return bootstrap::answer_failure(context, created.error());
    return to_outlets(
        context, support::toast::message("settings:outlets.created", {{"name", created->name}}));
}

http::Response update(http::Context& context) {
    if (auto allowed = common::require(context, Permission::settings_manage); !allowed) {
        return bootstrap::answer_failure(context, allowed.error());
    }
    auto id = common::id_param(context, "outlet");
    if (!id) return bootstrap::answer_failure(context, id.error());
    // Another business's outlet is not found even when the form is faulty too.
    const std::int64_t business_id = middleware::workspace_of(context).business.id;
    // The lookup is limited to this business, so an id belonging to another one comes back empty.
    // The loaded outlet is also needed later as the base for bind.
    auto found = services::app(context).database.read(
        [&](bilumo::framework::database::Connection& connection) {
            return models::find_outlet_of_business(connection, business_id, *id);
        });
    if (!found) return bootstrap::answer_failure(context, found.error());
    // An empty result is not a failed read: the query worked but matched nothing, so it is turned
    // into a not-found failure here.
    if (!*found) return bootstrap::answer_failure(context, Failure::not_found());
    auto valid = read_settings(context);
    if (!valid) return bootstrap::answer_failure(context, valid.error());
    if (!*valid) return common::back_with(context, valid->error());

    // Fields left out of the body keep the values loaded above. An outlet with kitchen_enabled
    // true still has it true after a body without that key.
    auto changed = actions::change_outlet(services::app(context).database, business_id, *id,
                                          bind(**valid, settings_of(**found)));
    if (!changed) return bootstrap::answer_failure(context, changed.error());
    return to_outlets(context, support::toast::message("settings:outlets.saved"));
}

} // namespace bilumo::app::handlers::outlets
