/*
 * Changes the outlet a user works in and returns the browser to the section it came from. update
 * validates the submitted id, checks it against the outlets listed in the workspace and stores it
 * in the session. It then redirects through section_of, which cuts the previous address down to
 * its first path segment.
 */
#include "app/handlers/activeoutlet/activeoutlet.hpp"

#include "app/bootstrap/failures.hpp"
#include "app/handlers/common/forms.hpp"
#include "app/middleware/workspace.hpp"
#include "framework/page/middleware.hpp"
#include "framework/session/middleware.hpp"
#include "framework/validation/rules.hpp"

#include <boost/url/parse.hpp>

namespace bilumo::app::handlers::activeoutlet {

namespace http = framework::http;
namespace v = framework::validation;

std::string section_of(std::string_view referer) {
    std::string path = "/";
    // Kept encoded: decoding would turn "%5C%5Chost" into a path the browser reads as another site.
    if (auto url = boost::urls::parse_uri_reference(referer))
        path = std::string(url->encoded_path());
    // "/orders/15" loses its leading slash and is cut at the next one, giving "/orders". A path
    // that starts with two slashes is cut to nothing and gives "/", so the result never opens with
    // "//", which a browser would read as another host.
    std::string_view rest = path;
    if (!rest.empty() && rest.front() == '/') rest.remove_prefix(1);
    return "/" + std::string(rest.substr(0, rest.find('/')));
}

http::Response update(http::Context& context) {
    auto input = common::fields(context);
    if (!input) return bootstrap::answer_failure(context, input.error());
    v::RuleSet rules;
    rules.field("outlet_id", {v::required(), v::integer()});
    auto valid = v::validate(std::move(*input), rules);
    if (!valid) return common::back_with(context, valid.error());

    const auto& workspace = middleware::workspace_of(context);
    // Tested before the outlet list, so a shared terminal gets 403 whichever valid id it sends.
    if (workspace.device) return bootstrap::answer_failure(context, Failure::forbidden());
    const std::int64_t outlet_id = valid->int64("outlet_id");
    bool accessible = false;
    for (const auto& outlet : workspace.outlets) accessible = accessible || outlet.id == outlet_id;
    if (!accessible) return bootstrap::answer_failure(context, Failure::not_found());

    if (auto* session = framework::session::current(context)) {
        session->put(middleware::kOutletKey, boost::json::value(outlet_id));
    }
    // Only a page of this host counts, by the same rule as every other redirect back.
    return framework::page::redirect(context,
                                     section_of(framework::page::back_url(context.request())));
}

} // namespace bilumo::app::handlers::activeoutlet
