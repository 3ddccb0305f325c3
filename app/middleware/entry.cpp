/*
 * Steers visitors arriving at the start pages or at registration, and passes every other request
 * straight on. Signed-in users go to /home; others go to /login once a business exists, and to
 * /register before that.
 */
#include "app/middleware/entry.hpp"

#include "app/bootstrap/failures.hpp"
#include "app/models/business_store.hpp"
#include "app/services/app_context.hpp"
#include "framework/page/middleware.hpp"

namespace bilumo::app::middleware {

namespace http = framework::http;

http::Response entry(http::Context& context, const http::Next& next) {
    const auto& request = context.request();
    const std::string& path = request.path;
    const bool read = request.method == "GET" || request.method == "HEAD";
    const bool start_page =
        read && (path == "/" || path == "/pricing" || path == "/download" || path == "/about");
    const bool registration = path == "/register";
    // Leaving here spares all other paths the business lookup below.
    if (!start_page && !registration) return next(context);

    if (services::current_user(context) != nullptr)
        return framework::page::redirect(context, "/home");
    const auto& app = services::app(context);
    auto exists = app.database.read([](bilumo::framework::database::Connection& connection) {
        return models::any_business(connection);
    });
    if (!exists) return bootstrap::answer_failure(context, exists.error());
    if (*exists) return framework::page::redirect(context, "/login");
    if (start_page) return framework::page::redirect(context, "/register");
    // Reached only for /register, with nobody signed in and no business yet. Any method gets this
    // far, so the form and its submission are treated alike.
    return next(context);
}

} // namespace bilumo::app::middleware
