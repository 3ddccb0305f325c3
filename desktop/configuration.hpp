#pragma once

#include <filesystem>
#include <string>

#include "desktop/secrets.hpp"
#include "framework/config/configuration.hpp"

namespace bilumo::desktop {

inline constexpr const char* kVersion = BILUMO_VERSION;
inline constexpr unsigned short kWebPort = 8787;
inline constexpr unsigned short kBroadcastPort = 8788;

// The page address the window opens and the single-instance probe asks.
[[nodiscard]] std::string page_address(unsigned short web_port);

// The table the start-up hands to the application as its whole environment.
[[nodiscard]] framework::config::Configuration
desktop_configuration(const std::filesystem::path& data_folder, const Secrets& secrets,
                      unsigned short web_port, unsigned short broadcast_port);

} // namespace bilumo::desktop
