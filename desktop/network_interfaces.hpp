#pragma once

#include "app/support/connect/lan_addresses.hpp"

namespace bilumo::desktop {

// This machine's network interfaces with their IP addresses, in the order the system lists them;
// none when the system cannot list them. On Windows the names are the adapters' friendly names
// ("vEthernet (WSL)"), which is what the virtual-adapter rules of the connect screen match.
[[nodiscard]] app::support::connect::InterfaceList network_interfaces();

} // namespace bilumo::desktop
