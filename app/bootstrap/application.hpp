#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>
#include <memory>
#include <string_view>

#include "framework/config/configuration.hpp"
#include "framework/database/database.hpp"
#include "framework/database/migrator.hpp"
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
    std::vector<BareRoute> bare_routes;
};

// The server application: database, logs, file folders and the request handler. Built once at
// start-up; shared by every request thread.
class Application {
  public:
    // Fails when APP_BASE_PATH or DATABASE_URL is missing or the database cannot be opened.
    static Result<std::unique_ptr<Application>> create(ApplicationOptions options);
    ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // Applies every pending schema migration; `console` receives the run's output lines.
    [[nodiscard]] Result<void> migrate(const bilumo::database::MigrationOutput& console);

    // Answers one request. Runs on a worker thread; never throws.
    [[nodiscard]] framework::http::Response handle(framework::http::Request& request);

    [[nodiscard]] const framework::config::Configuration& configuration() const {
        return options_.configuration;
    }
    [[nodiscard]] bilumo::database::Database& database() { return *database_; }
    [[nodiscard]] framework::log::AppLog& log() { return log_; }
    [[nodiscard]] const std::filesystem::path& base_path() const { return base_path_; }
    // Where the unpacked client files are served from.
    [[nodiscard]] std::filesystem::path public_folder() const { return base_path_ / "public"; }
    [[nodiscard]] const std::vector<BareRoute>& bare_routes() const { return options_.bare_routes; }

  private:
    explicit Application(ApplicationOptions options);

    ApplicationOptions options_;
    time::SystemClock system_clock_;
    std::filesystem::path base_path_;
    framework::log::AppLog log_;
    std::unique_ptr<bilumo::database::Database> database_;
};

} // namespace bilumo::app::bootstrap
