/*
 * Reads and stores the display language, which can live in the session and on the signed-in user.
 * Reading prefers the user, so a change has to reach both places: with the session alone, a
 * signed-in user would keep the old language. The session value serves visitors who are not signed
 * in.
 */
#include "app/handlers/locales/locales.hpp"

#include "app/bootstrap/failures.hpp"
#include "app/handlers/common/forms.hpp"
#include "app/models/user_store.hpp"
#include "app/services/app_context.hpp"
#include "framework/page/middleware.hpp"
#include "framework/session/middleware.hpp"
#include "framework/validation/rules.hpp"

namespace bilumo::app::handlers::locales {

namespace http = framework::http;
namespace v = framework::validation;

std::string display_locale(const http::Context& context) {
    if (const models::User* user = services::current_user(context)) return user->locale;
    if (auto* session = framework::session::current(context)) {
        // A session value that is not a string is passed over, as as_string would throw on it, and
        // the default below applies.
        if (auto locale = session->get("locale"); locale && locale->is_string()) {
            return std::string(locale->as_string());
        }
    }
    return "id";
}

http::Response update(http::Context& context) {
    const auto& app = services::app(context);
    auto input = common::fields(context);
    if (!input) return bootstrap::answer_failure(context, input.error());
    v::RuleSet rules;
    rules.field("locale", {v::required(), v::string(), v::one_of({"id", "en"})});
    auto valid = v::validate(std::move(*input), rules);
    if (!valid) return common::back_with(context, valid.error());

    const std::string locale = valid->string("locale");
    if (auto* session = framework::session::current(context))
        session->put("locale", boost::json::value(locale));
    if (const models::User* user = services::current_user(context)) {
        // Only the commit makes the new language last; the returns before it leave the transaction
        // uncommitted.
        auto transaction = app.database.begin();
        if (!transaction) return bootstrap::answer_failure(context, transaction.error());
        if (auto saved = models::update_user_locale(*transaction, user->id, locale); !saved) {
            return bootstrap::answer_failure(context, saved.error());
        }
        if (auto committed = transaction->commit(); !committed) {
            return bootstrap::answer_failure(context, committed.error());
        }
    }
    return framework::page::back(context);
}

} // namespace bilumo::app::handlers::locales
