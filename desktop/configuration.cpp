/*
 * Builds the settings table that the desktop program and its console tool start the application
 * with. Most values are fixed; the ports, the secrets and the data folder come from the caller.
 * The page address is made in one function, so the table's APP_URL cannot differ from what other
 * callers get for the same port.
 */
#include "desktop/configuration.hpp"

namespace bilumo::desktop {

std::string page_address(unsigned short web_port) {
    return "http://localhost:" + std::to_string(web_port);
}

framework::config::Configuration desktop_configuration(const std::filesystem::path& data_folder,
                                                       const Secrets& secrets,
                                                       unsigned short web_port,
                                                       unsigned short broadcast_port) {
    // One string fills both BROADCAST_PORT and BROADCAST_SERVER_PORT, so the publishing side and
    // the listening side cannot be configured with different ports.
    const std::string broadcast = std::to_string(broadcast_port);
    return framework::config::Configuration({
        {"BILUMO_DESKTOP", "true"},
        {"APP_NAME", "Bilumo"},
        {"APP_ENV", "production"},
        {"APP_DEBUG", "false"},
        {"LOG_CHANNEL", "daily"},
        {"LOG_DAILY_DAYS", "14"},
        {"SESSION_DRIVER", "database"},
        {"CACHE_STORE", "database"},
        {"QUEUE_CONNECTION", "sync"},
        {"BROADCAST_CONNECTION", "bilumo"},
        {"BROADCAST_APP_ID", "bilumo"},
        {"BROADCAST_APP_KEY", "bilumo"},
        {"BROADCAST_HOST", "127.0.0.1"},
        {"BROADCAST_SCHEME", "http"},
        {"BROADCAST_SERVER_HOST", "127.0.0.1"},
        {"BILUMO_PORT", std::to_string(web_port)},
        {"BILUMO_VERSION", kVersion},
        {"APP_URL", page_address(web_port)},
        {"APP_KEY", secrets.app_key},
        {"APP_BASE_PATH", data_folder.string()},
        {"DATABASE_URL", "sqlite:" + (data_folder / "database" / "bilumo.sqlite").string()},
        {"BROADCAST_APP_SECRET", secrets.broadcast_secret},
        {"BROADCAST_PORT", broadcast},
        {"BROADCAST_SERVER_PORT", broadcast},
    });
}

} // namespace bilumo::desktop
