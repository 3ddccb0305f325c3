#pragma once

#include "framework/http/context.hpp"

namespace bilumo::app::handlers::wifi {

// GET /settings/connect: the addresses (link and QR code) at which tablets and phones on the
// local network reach this program. 403 without device.manage; 404 NOT_FOUND outside the
// desktop program, which alone serves the network.
[[nodiscard]] framework::http::Response show(framework::http::Context& context);

} // namespace bilumo::app::handlers::wifi
