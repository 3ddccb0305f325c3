/*
 * Redirects to the first settings page the user's permissions open. The order of the tests
 * matters: someone holding both settings_manage and device_manage lands on /settings/business, and
 * someone with neither gets a forbidden failure.
 */
#include "app/handlers/settings/settings.hpp"

#include "app/bootstrap/failures.hpp"
#include "app/middleware/workspace.hpp"
#include "framework/page/middleware.hpp"

namespace bilumo::app::handlers::settings {

namespace http = framework::http;
using models::Permission;

http::Response index(http::Context& context) {
    if (middleware::can(context, Permission::settings_manage))
        return framework::page::redirect(context, "/settings/business");
    if (middleware::can(context, Permission::device_manage))
        return framework::page::redirect(context, "/settings/device");
    return bootstrap::answer_failure(context, Failure::forbidden());
}

} // namespace bilumo::app::handlers::settings
