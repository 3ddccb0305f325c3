/*
 * Saves corrections to an order's customer and delivery details. Both handlers follow one path:
 * check the permission, load the order from the route, validate the fields, run the action, then
 * flash a message and go back. The action receives a callback that saves the session with that
 * message in its own transaction. No resend key is read here, so a form sent twice runs the change
 * twice.
 */
#include "app/handlers/orderdetails/orderdetails.hpp"

#include "app/actions/order_details.hpp"
#include "app/bootstrap/failures.hpp"
#include "app/handlers/common/forms.hpp"
#include "app/handlers/common/resend.hpp"
#include "app/handlers/orders/order_input.hpp"
#include "app/middleware/workspace.hpp"
#include "app/services/app_context.hpp"
#include "app/support/errors/codes.hpp"
#include "app/support/phone/phone.hpp"
#include "app/support/toast/toast.hpp"
#include "framework/page/middleware.hpp"
#include "framework/validation/rules.hpp"

namespace bilumo::app::handlers::orderdetails {

namespace http = framework::http;
namespace page = framework::page;
namespace v = framework::validation;
namespace errors = support::errors;
using models::Permission;

namespace {

// The register corrects details while taking orders, the kitchen and order screens while moving
// them: either permission will do.
Result<void> may_edit_details(const http::Context& context) {
    // Checked by hand because common::require takes a single permission and would turn away users
    // who hold only the other one.
    if (middleware::can(context, Permission::pos_use) ||
        middleware::can(context, Permission::orders_update_status)) {
        return {};
    }
    return Failure::forbidden();
}

// A text field limited to `max` characters as typed; normalising comes after.
std::vector<v::Rule> text_rules(std::size_t max, std::string_view code) {
    // Both rules carry the same code, so a value that is not text is reported like one that is too
    // long. With a maximum of 60, a name of 61 characters is refused even if normalising would
    // have shortened it.
    return {v::string(code), v::max_chars(max, code)};
}

} // namespace

// Changes the name and WhatsApp number together in one action, so both come from the same form and
// are saved or refused as one.
http::Response update_customer(http::Context& context) {
    if (auto allowed = may_edit_details(context); !allowed) {
        return bootstrap::answer_failure(context, allowed.error());
    }
    auto order = orders::route_order(context);
    if (!order) return bootstrap::answer_failure(context, order.error());
    auto fields = common::fields(context);
    if (!fields) return bootstrap::answer_failure(context, fields.error());
    v::RuleSet rules;
    rules.field("name", text_rules(60, errors::kNameTooLong))
        .field("whatsapp", {v::string(errors::kInvalidPhone), support::phone::indonesian_phone()});
    auto valid = v::validate(std::move(*fields), rules);
    if (!valid) return common::back_with(context, valid.error());

    // Ignores the order because the message has no values to fill in. It is called once inside the
    // transaction and once for the answer, and both must give the same values for the saved
    // session to match what is flashed.
    const common::Outcome outcome = [](const models::Order&) {
        return boost::json::object{
            {"success", support::toast::message("orders:toast.customerSaved")}};
    };
    auto saved = actions::change_customer(
        services::app(context).database, events::listeners_of(context), *order,
        {valid->string("name"), valid->optional_string("whatsapp")},
        common::with_session(context, outcome));
    if (!saved) return bootstrap::answer_failure(context, saved.error());
    return common::answer_outcome(context, outcome(*saved));
}

// Takes the same steps as update_customer for the three delivery fields, with the same either-or
// permission.
http::Response update_delivery(http::Context& context) {
    if (auto allowed = may_edit_details(context); !allowed) {
        return bootstrap::answer_failure(context, allowed.error());
    }
    auto order = orders::route_order(context);
    if (!order) return bootstrap::answer_failure(context, order.error());
    auto fields = common::fields(context);
    if (!fields) return bootstrap::answer_failure(context, fields.error());
    v::RuleSet rules;
    // Each field has its own limit and code, so the form can mark the one at fault: a plate of 13
    // characters fails while a driver name of that length passes.
    rules.field("ref", text_rules(40, errors::kDeliveryRefTooLong))
        .field("driver_name", text_rules(60, errors::kDriverNameTooLong))
        .field("driver_plate", text_rules(12, errors::kDriverPlateTooLong));
    auto valid = v::validate(std::move(*fields), rules);
    if (!valid) return common::back_with(context, valid.error());

    const common::Outcome outcome = [](const models::Order&) {
        return boost::json::object{
            {"success", support::toast::message("orders:toast.deliverySaved")}};
    };
    auto saved = actions::change_delivery(
        services::app(context).database, events::listeners_of(context), *order,
        {valid->string("ref"), valid->string("driver_name"), valid->string("driver_plate")},
        common::with_session(context, outcome));
    // With no key there is no earlier outcome to look for, so the failure is answered directly
    // instead of through Resend::answer_failure.
    if (!saved) return bootstrap::answer_failure(context, saved.error());
    return common::answer_outcome(context, outcome(*saved));
}

} // namespace bilumo::app::handlers::orderdetails
