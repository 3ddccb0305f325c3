#pragma once

#include "app/services/backups.hpp"
#include <optional>
#include <string>

#include "app/models/user.hpp"
#include "app/support/connect/lan_addresses.hpp"
#include "framework/auth/guard.hpp"
#include "framework/broadcast/publisher.hpp"
#include "framework/auth/hashing_gate.hpp"
#include "framework/auth/rate_limiter.hpp"
#include "framework/config/configuration.hpp"
#include "framework/database/database.hpp"
#include "framework/http/context.hpp"
#include "framework/http/router.hpp"
#include "framework/log/app_log.hpp"
#include "framework/time/clock.hpp"

namespace bilumo::app::services {

using UserGuard = framework::auth::Guard<models::User>;

// Present only in the desktop program: registration and the connect screen read it.
struct DesktopRecord {
    unsigned short port = 8787;
    // Lists this computer's network interfaces; none when it cannot (or nobody told us how).
    std::function<support::connect::InterfaceList()> network_interfaces;
};

// Built once from the configuration table.
struct Services {
    struct {
        std::string whatsapp;
        std::string email;
    } contact;
    struct {
        std::string windows;
        std::string macos;
        std::string android;
    } downloads;
    std::optional<DesktopRecord> desktop;
};

[[nodiscard]] Services services_from(const framework::config::Configuration& configuration);

// The long-lived services a handler may use: references only, owned by the application.
struct AppContext {
    const framework::config::Configuration& configuration;
    const Services& services;
    bilumo::framework::database::Database& database;
    const time::Clock& clock;
    framework::log::AppLog& log;
    const UserGuard& guard;
    framework::auth::RateLimiter& rate_limiter;
    // Where sign-in checks hash: a flood of attempts can never hold every request worker.
    framework::auth::HashingGate& hashing;
    const framework::http::Router& router;
    framework::broadcast::Publisher& publisher;
    int password_cost;
    // The database's own copies in the data folder.
    Backups& backups;
};

// The application's services for this request (set before routing).
[[nodiscard]] const AppContext& app(const framework::http::Context& context);

// The signed-in user, or null.
[[nodiscard]] const models::User* current_user(const framework::http::Context& context);

} // namespace bilumo::app::services
