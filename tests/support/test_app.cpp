/*
 * Builds a complete application inside the test process and serves it over a real loopback port.
 * The constructor lays out the data folder, binds the server, creates and migrates the application
 * with the port it got, and only then starts the serving thread. Server and application need each
 * other, so the server's callbacks reach the application through a member that is filled in later.
 * Shutting down stops the server first and then joins its thread.
 */
#include "tests/support/test_app.hpp"

#include "desktop/network_interfaces.hpp"

#include "desktop/configuration.hpp"
#include "framework/crypto/crypto.hpp"

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace bilumo::tests {

namespace fs = std::filesystem;
namespace http = framework::http;

namespace {

std::string read_file(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("test app: cannot read " + file.string());
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_whole_file(const fs::path& file, std::string_view content) {
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    // Open and write failures both leave the stream in a failed state, so this one check covers
    // them.
    if (!out) throw std::runtime_error("test app: cannot write " + file.string());
}

} // namespace

desktop::Secrets test_secrets() {
    // 32 bytes "bilumo-test-key-0123456789abcdef", Base64.
    return {"base64:YmlsdW1vLXRlc3Qta2V5LTAxMjM0NTY3ODlhYmNkZWY=", "ABCDEFGHIJKLMNOPQRSTUVWXYZ"};
}

// Login lists no stylesheet of its own: button-T3st0002.css is reached only by following its
// import of _button-T3st0001.js. Changing this text also changes asset_version(), which is a hash
// of it.
std::string test_manifest_json() {
    return R"({
  "_button-T3st0001.js": {
    "file": "assets/button-T3st0001.js",
    "name": "button",
    "css": ["assets/button-T3st0002.css"]
  },
  "resources/js/app.tsx": {
    "file": "assets/app-T3st0003.js",
    "name": "app",
    "src": "resources/js/app.tsx",
    "isEntry": true,
    "dynamicImports": ["resources/js/pages/Error.tsx", "resources/js/pages/Auth/Login.tsx"],
    "css": ["assets/app-T3st0004.css"]
  },
  "resources/js/pages/Error.tsx": {
    "file": "assets/Error-T3st0005.js",
    "name": "Error",
    "src": "resources/js/pages/Error.tsx",
    "isDynamicEntry": true,
    "imports": ["resources/js/app.tsx"]
  },
  "resources/js/pages/Auth/Login.tsx": {
    "file": "assets/Login-T3st0006.js",
    "name": "Login",
    "src": "resources/js/pages/Auth/Login.tsx",
    "isDynamicEntry": true,
    "imports": ["resources/js/app.tsx", "_button-T3st0001.js"]
  }
}
)";
}

TestApp::TestApp(TestAppOptions options)
    : folder_("bilumo-app"), clock_(options.start),
      template_html_(read_file(fs::path(BILUMO_SOURCE_DIR) / "views" / "app.html")),
      asset_version_(framework::crypto::sha256_hex(options.manifest_json)) {
    // These are the same bytes that were hashed for asset_version_, so the version tests see
    // matches the file on disk.
    write_file("public/build/.vite/manifest.json", options.manifest_json);
    fs::create_directories(data_folder() / "database");

    // The server binds first: the configuration names the port it got.
    http::ServerOptions server_options;
    server_options.address = "127.0.0.1";
    server_options.port = 0;
    server_options.confined = app::bootstrap::is_sign_in_attempt;
    server_options.error_sink = [this](std::string_view line) {
        // The server exists before the application, so a line reported in between has no log to go
        // to and is dropped.
        if (application_) application_->log().error(line);
    };
    // The handler uses application_ without a check. That holds because run() starts at the end of
    // the constructor, once application_ is set.
    server_ = std::make_unique<http::Server>(
        server_options, [this](http::Request& request) { return application_->handle(request); });
    if (auto listening = server_->listen(); !listening)
        throw std::runtime_error("test app: " + listening.error().message());

    app::bootstrap::ApplicationOptions application_options;
    application_options.configuration = desktop::desktop_configuration(
        data_folder(), test_secrets(), server_->port(), options.broadcast_port);
    // Set after the desktop values, so a test's value replaces the one under the same key. The
    // options were taken by value, so their strings can be moved out.
    for (auto& [key, value] : options.configuration)
        application_options.configuration.set(std::move(key), std::move(value));
    // Only the address is handed over. clock_ is declared before application_ and so is destroyed
    // after it, which keeps the pointer valid for the application's whole life.
    application_options.clock = &clock_;
    application_options.password_cost = options.password_cost;
    application_options.bare_routes = std::move(options.bare_routes);
    application_options.network_interfaces = options.network_interfaces
                                                 ? std::move(options.network_interfaces)
                                                 : desktop::network_interfaces;
    application_options.template_html = template_html_;

    auto created = app::bootstrap::Application::create(std::move(application_options));
    if (!created) throw std::runtime_error("test app: " + created.error().message());
    application_ = std::move(*created);
    auto migrated = application_->migrate({});
    if (!migrated) throw std::runtime_error("test app: migrating: " + migrated.error().message());

    // Started last because destroying a joinable std::thread ends the process: if an earlier step
    // throws, no thread is running yet. It also means requests are handled only after the
    // migration.
    serving_ = std::thread([this] { server_->run(); });
}

TestApp::~TestApp() {
    stop();
}

void TestApp::stop() {
    // The order matters: join waits for run() to return, so the server has to be told to stop
    // first. After the join the thread is no longer joinable, so the destructor does not join
    // again after an explicit stop().
    if (server_) server_->stop();
    if (serving_.joinable()) serving_.join();
}

std::uint16_t TestApp::port() const {
    return server_->port();
}

std::string TestApp::origin() const {
    return "http://127.0.0.1:" + std::to_string(port());
}

void TestApp::write_file(const fs::path& relative, std::string_view content) const {
    write_whole_file(data_folder() / relative, content);
}

} // namespace bilumo::tests
