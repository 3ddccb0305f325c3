#pragma once

#include "app/bootstrap/application.hpp"
#include "desktop/secrets.hpp"
#include "framework/database/database.hpp"
#include "framework/http/server.hpp"
#include "framework/time/clock.hpp"
#include "tests/support/temp_folder.hpp"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace bilumo::tests {

// 2025-01-15 03:00:00 UTC, 10:00 in Jakarta: a weekday morning, well inside business hours.
inline constexpr time::TimePoint kTestStart{std::chrono::seconds(1'736'910'000)};

// The secrets every test application runs with, so signed values are reproducible.
[[nodiscard]] desktop::Secrets test_secrets();

// A small client build manifest: the entry with a stylesheet, an Error page chunk and a page
// chunk importing a shared chunk, enough for the first-load tags to have something to list.
[[nodiscard]] std::string test_manifest_json();

struct TestAppOptions {
    time::TimePoint start = kTestStart;
    // Where the application believes the broadcast server listens; nothing listens on the default,
    // so a publish fails fast instead of reaching a real installation.
    std::uint16_t broadcast_port = 9;
    // Applied over the desktop configuration, in order (e.g. {"APP_DEBUG", "true"}).
    std::vector<std::pair<std::string, std::string>> configuration;
    std::vector<app::bootstrap::BareRoute> bare_routes;
    // Cheap hashing keeps sign-in tests fast; the shipped cost is never lowered elsewhere.
    int password_cost = 4;
    std::string manifest_json = test_manifest_json();
    // This computer's network interfaces as the application sees them; empty: the real ones.
    std::function<app::support::connect::InterfaceList()> network_interfaces;
};

// The whole web application in this process: a temporary data folder with a client manifest,
// the page template of the source tree, a clock the test moves, a migrated database, and the
// HTTP server on an ephemeral 127.0.0.1 port, serving in a background thread until destroyed.
// Throws std::runtime_error when any of that cannot be set up, which fails the test at once.
class TestApp {
  public:
    explicit TestApp(TestAppOptions options = {});
    ~TestApp();
    TestApp(const TestApp&) = delete;
    TestApp& operator=(const TestApp&) = delete;

    [[nodiscard]] std::uint16_t port() const;
    // "http://127.0.0.1:<port>": the origin a browser of these tests sees.
    [[nodiscard]] std::string origin() const;
    [[nodiscard]] app::bootstrap::Application& application() { return *application_; }
    [[nodiscard]] framework::database::Database& database() { return application_->database(); }
    [[nodiscard]] time::ManualClock& clock() { return clock_; }
    [[nodiscard]] const std::filesystem::path& data_folder() const { return folder_.path(); }
    [[nodiscard]] std::filesystem::path public_folder() const { return data_folder() / "public"; }
    // SHA-256 (hex) of the manifest: what pages carry as their version.
    [[nodiscard]] const std::string& asset_version() const { return asset_version_; }
    [[nodiscard]] const std::string& template_html() const { return template_html_; }

    // Writes a file below the data folder (folders created as needed), e.g. a static file under
    // "public/".
    void write_file(const std::filesystem::path& relative, std::string_view content) const;

    // Stops serving and waits for the server thread; the destructor does it too.
    void stop();

  private:
    TempFolder folder_;
    time::ManualClock clock_;
    std::string template_html_;
    std::string asset_version_;
    std::unique_ptr<app::bootstrap::Application> application_;
    std::unique_ptr<framework::http::Server> server_;
    std::thread serving_;
};

} // namespace bilumo::tests
