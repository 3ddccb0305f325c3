#pragma once

#include "app/support/connect/lan_addresses.hpp"
#include "framework/result.hpp"

#include <boost/json/array.hpp>

namespace bilumo::app::support::connect {

// Side of the square QR images, in pixels.
inline constexpr int kQrPixels = 512;

// The connect screen's list: for each LAN address of `interfaces` (in the order of
// lan_addresses), {"url": connect_url(address, port), "qr": PNG data URL of the QR code of url}.
// Fails (internal) when a QR code cannot be made.
[[nodiscard]] Result<boost::json::array> address_entries(const InterfaceList& interfaces,
                                                         unsigned short port);

} // namespace bilumo::app::support::connect
