/*
 * Shows the registration form and turns a valid one into a business whose owner is signed in at
 * once. The handler cleans the input, validates it, hashes the password, registers the business
 * and only then logs the owner in; each step returns early on failure, so nothing is stored for a
 * form that does not pass. Field errors lead back to the form, while a conflict while registering
 * leads to the sign-in page.
 */
#include "app/handlers/registrations/registrations.hpp"

#include "app/actions/register_business.hpp"
#include "app/bootstrap/failures.hpp"
#include "app/handlers/common/forms.hpp"
#include "app/handlers/locales/locales.hpp"
#include "app/models/user_store.hpp"
#include "app/services/app_context.hpp"
#include "app/support/errors/codes.hpp"
#include "framework/auth/password.hpp"
#include "framework/page/middleware.hpp"
#include "framework/page/render.hpp"
#include "framework/validation/prepare.hpp"
#include "framework/validation/rules.hpp"

namespace bilumo::app::handlers::registrations {

namespace http = framework::http;
namespace page = framework::page;
namespace v = framework::validation;
namespace errors = support::errors;

http::Response create(http::Context& context) {
    return page::render(context, "Auth/Register", {});
}

http::Response store(http::Context& context) {
    const auto& app = services::app(context);
    auto input = common::fields(context);
    if (!input) return bootstrap::answer_failure(context, input.error());
    v::trim_at(*input, "business_name");
    v::trim_at(*input, "name");
    v::trim_at(*input, "email");
    v::lower_case_at(*input, "email");

    // The result has two layers: the outer one is empty when the read failed, the inner one when
    // no user has the address.
    auto email_free = [&app](const boost::json::value& value) {
        auto found = app.database.read([&](bilumo::framework::database::Connection& connection) {
            return models::find_user_by_email(connection, std::string(value.as_string()));
        });
        // A failed look-up lets the form pass; the insert's unique key still refuses a duplicate.
        return !found || !*found;
    };
    // The password has a minimum in characters and a maximum in bytes, because bcrypt takes in no
    // more than 72 bytes. Forty characters of two bytes each make 80 bytes and are refused.
    v::RuleSet rules;
    rules
        .field("business_name", {v::required(errors::kNameRequired),
                                 v::string(errors::kNameRequired), v::max_chars(80)})
        .field("name", {v::required(errors::kNameRequired), v::string(errors::kNameRequired),
                        v::max_chars(60)})
        .field("email",
               {v::required(errors::kInvalidEmail), v::string(errors::kInvalidEmail),
                v::email(errors::kInvalidEmail), v::satisfies(email_free, errors::kEmailTaken)})
        .field("password",
               {v::required(errors::kPasswordTooShort), v::string(errors::kPasswordTooShort),
                v::min_chars(8, errors::kPasswordTooShort), v::max_bytes(72)});
    auto valid = v::validate(std::move(*input), rules);
    if (!valid) return common::back_with(context, valid.error());

    auto hash = framework::auth::hash_password(valid->string("password"), app.password_cost);
    if (!hash) return bootstrap::answer_failure(context, hash.error());

    actions::Registration registration;
    registration.business_name = valid->string("business_name");
    registration.owner_name = valid->string("name");
    registration.email = valid->string("email");
    registration.password_hash = std::move(*hash);
    registration.locale = locales::display_locale(context);
    // A desktop installation starts with the kitchen off, any other with it on.
    registration.kitchen_enabled = !app.services.desktop.has_value();
    auto owner = actions::register_business(app.database, registration);
    if (!owner && owner.error().kind == Failure::Kind::conflict) {
        // Someone registered first: this installation is theirs, as the entry redirect says.
        return page::redirect(context, "/login");
    }
    if (!owner) return bootstrap::answer_failure(context, owner.error());

    // The business is already stored here. If this login fails, the error is answered but the
    // account stays, so the owner can still sign in at /login.
    if (auto signed_in = app.guard.login(context, *owner, false); !signed_in) {
        return bootstrap::answer_failure(context, signed_in.error());
    }
    return page::redirect(context, "/home");
}

} // namespace bilumo::app::handlers::registrations
