#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/services/backups.hpp"
#include "app/services/print_queue.hpp"
#include "app/support/connect/lan_addresses.hpp"
#include "framework/broadcast/publisher.hpp"
#include "framework/config/configuration.hpp"
#include "framework/database/database.hpp"
#include "framework/database/migrator.hpp"
#include "framework/http/context.hpp"
#include "framework/http/request.hpp"
#include "framework/http/response.hpp"
#include "framework/log/app_log.hpp"
#include "framework/result.hpp"
#include "framework/time/clock.hpp"

namespace bilumo::app::bootstrap {

inline constexpr int kPasswordCost = 12;

// A route outside every middleware stack, added by the program that hosts the application (the
// desktop shell's window routes).
struct BareRoute {
    std::string method;
    std::string path;
    std::function<framework::http::Response(framework::http::Request&)> handler;
};

// What the application is assembled from: the configuration table is its whole environment.
struct ApplicationOptions {
    framework::config::Configuration configuration;
    const time::Clock* clock = nullptr; // the system clock when null
    int password_cost = kPasswordCost;
    // The page template (views/app.html); the client manifest is read from the unpacked files.
    std::string template_html;
    std::vector<BareRoute> bare_routes;
    // The host's network interfaces, for the connect screen (the desktop shell lists them).
    std::function<support::connect::InterfaceList()> network_interfaces;
};

// Requests that check a password or PIN (sign-in, PIN sign-in, registration, accepting an
// invitation): the transport runs them on a pool of their own (ServerOptions::confined).
[[nodiscard]] bool is_sign_in_attempt(const framework::http::Request& request);

// The server application: database, logs, sessions, sign-in, pages and the route table. Built once
// at start-up; shared by every request thread.
class Application {
  public:
    // Fails when APP_BASE_PATH, APP_KEY or DATABASE_URL is missing or unusable, the database cannot
    // be opened, or the client build's manifest cannot be read.
    static Result<std::unique_ptr<Application>> create(ApplicationOptions options);
    ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // Applies every pending schema migration; `console` receives the run's output lines.
    [[nodiscard]] Result<void> migrate(const bilumo::framework::database::MigrationOutput& console);

    // Starts sending queued print jobs to network printers, once the schema is up to date. The
    // desktop program does; the console and most tests do not, so they never print.
    void start_print_queue(services::PrintQueueOptions options = {});

    // Answers one request. Runs on a worker thread; never throws.
    [[nodiscard]] framework::http::Response handle(framework::http::Request& request);

    [[nodiscard]] const framework::config::Configuration& configuration() const;
    [[nodiscard]] bilumo::framework::database::Database& database();
    // The database's own copies (backups folder of the data folder).
    [[nodiscard]] services::Backups& backups();
    [[nodiscard]] framework::log::AppLog& log();
    // Where order changes are announced; tests flush it to see what went out.
    [[nodiscard]] framework::broadcast::Publisher& publisher();
    [[nodiscard]] const std::filesystem::path& base_path() const;
    // Where the unpacked client files are served from.
    [[nodiscard]] std::filesystem::path public_folder() const;

  private:
    // Routing and static files, before compression.
    [[nodiscard]] framework::http::Response answer(framework::http::Request& request);
    struct State;
    explicit Application(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

} // namespace bilumo::app::bootstrap
