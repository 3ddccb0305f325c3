#include "app/bootstrap/application.hpp"

#include "app/database/migrations/migrations.hpp"
#include "app/routes/routes.hpp"

#include <exception>

namespace bilumo::app::bootstrap {

namespace http = framework::http;

Application::Application(ApplicationOptions options) : options_(std::move(options)) {
    if (options_.clock == nullptr) options_.clock = &system_clock_;
}

Application::~Application() = default;

Result<std::unique_ptr<Application>> Application::create(ApplicationOptions options) {
    std::unique_ptr<Application> application(new Application(std::move(options)));
    const auto& configuration = application->options_.configuration;

    auto base = configuration.get("APP_BASE_PATH");
    if (!base || base->empty()) return Failure::internal("APP_BASE_PATH is not set");
    application->base_path_ = *base;

    auto url = configuration.get_or("DATABASE_URL", "");
    constexpr std::string_view kScheme = "sqlite:";
    if (url.rfind(kScheme, 0) != 0 || url.size() == kScheme.size()) {
        return Failure::internal("DATABASE_URL must name an SQLite file (sqlite:<path>)");
    }

    int keep_days = 14;
    if (auto days = configuration.get("LOG_DAILY_DAYS")) {
        try {
            keep_days = std::max(1, std::stoi(*days));
        } catch (const std::exception&) {
            keep_days = 14;
        }
    }
    auto opened_log = application->log_.open(application->base_path_ / "storage" / "logs",
                                             keep_days, application->options_.clock->now());
    if (!opened_log) return opened_log.error();

    bilumo::database::DatabaseOptions database_options;
    database_options.file = url.substr(kScheme.size());
    auto database =
        bilumo::database::Database::open(std::move(database_options), *application->options_.clock);
    if (!database) return database.error();
    application->database_ = std::move(*database);
    return application;
}

Result<void> Application::migrate(const bilumo::database::MigrationOutput& console) {
    auto applied =
        bilumo::database::run_migrations(*database_, database::migrations::all(), console);
    if (!applied) return applied.error();
    return {};
}

http::Response Application::handle(http::Request& request) {
    try {
        return routes::dispatch(*this, request);
    } catch (const std::exception& failure) {
        log_.error(std::string("request ") + request.method + " " + request.path + ": " +
                   failure.what());
    } catch (...) {
        log_.error("request " + request.method + " " + request.path + ": unknown failure");
    }
    return http::Response::text(500, "Server Error");
}

} // namespace bilumo::app::bootstrap
