#pragma once

#include "framework/http/context.hpp"

namespace bilumo::app::handlers::devices {

// GET /settings/device: this browser as a shared terminal (`terminal`, or null when it is not a
// device of the business). Needs device.manage.
[[nodiscard]] framework::http::Response show(framework::http::Context& context);
// POST /settings/device: pairs this browser as a device of one of the user's outlets, replacing
// its earlier device, and sets the device cookie. Field errors: `name` NAME_REQUIRED or the
// standard maximum length; `outlet_id` OUTLET_REQUIRED, OUTLET_FORBIDDEN.
[[nodiscard]] framework::http::Response store(framework::http::Context& context);
// DELETE /settings/device: unpairs this browser; its cookie is cleared and the session is no
// longer bound to a device.
[[nodiscard]] framework::http::Response destroy(framework::http::Context& context);

} // namespace bilumo::app::handlers::devices
