/*
 * Shows the addresses at which other devices can reach this program. The handler checks the
 * permission, then needs the desktop record, and leaves listing the network interfaces to a prop.
 */
#include "app/handlers/wifi/wifi.hpp"

#include "app/bootstrap/failures.hpp"
#include "app/handlers/common/forms.hpp"
#include "app/services/app_context.hpp"
#include "app/support/connect/entries.hpp"
#include "app/support/errors/codes.hpp"
#include "framework/page/render.hpp"

#include <boost/json/value.hpp>

namespace bilumo::app::handlers::wifi {

namespace http = framework::http;
namespace page = framework::page;
using models::Permission;

http::Response show(http::Context& context) {
    if (auto allowed = common::require(context, Permission::device_manage); !allowed) {
        return bootstrap::answer_failure(context, allowed.error());
    }
    const auto& record = services::app(context).services.desktop;
    if (!record) {
        return bootstrap::answer_failure(
            context, Failure::not_found(std::string(support::errors::kNotFound)));
    }
    // The port is copied into the closure, but the interface function is held by reference, so the
    // services record must outlive the prop.
    const unsigned short port = record->port;
    const auto& list = record->network_interfaces;
    return page::render(context, "Settings/Connect",
                        {{"addresses", page::Prop([port, &list]() -> Result<boost::json::value> {
                              // The interfaces are listed when the prop runs. If no listing
                              // function is set, an empty list is used instead of calling it.
                              auto entries = support::connect::address_entries(
                                  list ? list() : support::connect::InterfaceList{}, port);
                              if (!entries) return entries.error();
                              return boost::json::value(std::move(*entries));
                          })}});
}

} // namespace bilumo::app::handlers::wifi
