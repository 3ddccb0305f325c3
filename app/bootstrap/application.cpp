/*
 * Assembles the server application from its configuration and answers requests with it. The create
 * step reads the settings, opens the log and the database, then builds the page renderer, sign-in
 * guard, middleware stack, router and publisher, returning the first failure it meets. The
 * resulting objects live in one State, which the callbacks and the request context point into. A
 * request passes through handle to answer, which tries a static file when no route claims the
 * path, then dispatches to the router; the reply is compressed on the way out. Migrations and the
 * print queue are started separately by the hosting program.
 */
#include "app/bootstrap/application.hpp"

#include "app/database/migrations/migrations.hpp"
#include "app/handlers/locales/locales.hpp"
#include "app/models/user_store.hpp"
#include "app/routes/routes.hpp"
#include "app/services/app_context.hpp"
#include "framework/storage/public_store.hpp"
#include "framework/auth/rate_limiter.hpp"
#include "framework/crypto/crypto.hpp"
#include "framework/csrf/protection.hpp"
#include "framework/http/compression.hpp"
#include "framework/database/transaction.hpp"
#include "framework/http/static_files.hpp"
#include "framework/page/middleware.hpp"
#include "framework/page/pages.hpp"
#include "framework/page/render.hpp"
#include "framework/session/middleware.hpp"

#include <boost/json.hpp>

#include <exception>
#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>

namespace bilumo::app::bootstrap {

namespace http = framework::http;
namespace page = framework::page;

// Members are destroyed in reverse order, so whatever holds a reference must stand below what it
// refers to: the guard's callbacks use the database, and the log outlives everything that may
// still write to it. State stays at one heap address for its whole life, which the raw pointers
// and references taken in create rely on.
struct Application::State {
    ApplicationOptions options;
    time::SystemClock system_clock;
    std::filesystem::path base_path;
    framework::log::AppLog log;
    std::unique_ptr<bilumo::framework::database::Database> database;
    services::Services services;
    std::optional<services::UserGuard> guard;
    std::unique_ptr<framework::auth::RateLimiter> rate_limiter;
    std::unique_ptr<framework::auth::HashingGate> hashing;
    std::shared_ptr<const page::Pages> pages;
    std::unique_ptr<http::Router> router;
    std::unique_ptr<framework::broadcast::Publisher> publisher;
    std::unique_ptr<services::Backups> backups;
    std::unique_ptr<services::AppContext> context;
    // Last, so it stops before the database and the publisher it uses go away.
    std::unique_ptr<services::PrintQueue> print_queue;
};

namespace {

// Gives nothing when the file cannot be opened, but an empty string when it opens and is empty.
// Binary mode keeps the bytes as they are on disk.
std::optional<std::string> read_text(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return std::move(bytes).str();
}

// APP_KEY is "base64:" + 32 random bytes; the signing code wants the bytes.
Result<std::string> application_key(const framework::config::Configuration& configuration) {
    // A missing APP_KEY becomes empty text here and is refused by the length check below.
    std::string text = configuration.get_or("APP_KEY", "");
    constexpr std::string_view kPrefix = "base64:";
    std::string key;
    if (text.rfind(kPrefix, 0) == 0) {
        if (!framework::crypto::base64_decode(std::string_view(text).substr(kPrefix.size()), key)) {
            return Failure::internal("APP_KEY is not valid Base64");
        }
    } else {
        // Without the prefix the text itself serves as the key bytes, so a plain 20-character
        // value gives a 20-byte key.
        key = text;
    }
    // The length is measured after decoding: "base64:" followed by 16 Base64 characters holds at
    // most 12 bytes and is refused, though the setting is 23 characters long.
    if (key.size() < 16) return Failure::internal("APP_KEY is missing or too short");
    return key;
}

page::Head head_defaults() {
    page::Head head;
    head.title = "Bilumo";
    head.description =
        "Kasir online untuk kafe, warung, dan resto di Indonesia: pesanan, dapur, struk "
        "WhatsApp, dan laporan harian.";
    head.type = "website";
    head.site_name = "Bilumo";
    head.card = "summary_large_image";
    // The width and height below describe this picture, so replacing it with one of another size
    // means changing them too.
    head.image = "/og-image.jpg";
    head.image_width = 1200;
    head.image_height = 630;
    head.image_alt = "Bilumo";
    return head;
}

// The props every page of the web stack carries.
void share_props(http::Context& context, const std::string& app_name) {
    page::share(context, "name", page::Prop(boost::json::value(app_name)));
    // Stays null when there is no session or nothing is stored under the key, so pages can count
    // on the prop being there.
    boost::json::value status = nullptr;
    if (auto* session = framework::session::current(context)) {
        if (auto stored = session->get("status")) status = *stored;
    }
    page::share(context, "status", page::Prop(std::move(status)));
    // A guest gets auth.user as null rather than a missing key. The object is built field by
    // field, which keeps the password hash and the tokens of the user model out of the page.
    boost::json::value user = nullptr;
    if (const models::User* signed_in = services::current_user(context)) {
        user = boost::json::object{
            {"id", signed_in->id},
            {"name", signed_in->name},
            {"email", signed_in->email ? boost::json::value(*signed_in->email) : nullptr},
            {"role", models::to_string(signed_in->role)},
            {"locale", signed_in->locale}};
    }
    page::share(context, "auth",
                page::Prop(boost::json::value(boost::json::object{{"user", std::move(user)}})));
    page::share(context, "locale",
                page::Prop(boost::json::value(handlers::locales::display_locale(context))));
}

} // namespace

Application::Application(std::unique_ptr<State> state) : state_(std::move(state)) {}
// Defined here, where State is a complete type: the header only declares it, and unique_ptr needs
// the full type to delete it.
Application::~Application() = default;

// The fixed paths must match exactly, while invitations match by prefix: POST "/invite/abc"
// counts, GET "/login" and POST "/login/" do not. A new route that checks a password or PIN has to
// be added here to join the confined pool.
bool is_sign_in_attempt(const framework::http::Request& request) {
    if (request.method != "POST") return false;
    const std::string& path = request.path;
    return path == "/login" || path == "/pin-login" || path == "/register" ||
           path.starts_with("/invite/");
}

Result<std::unique_ptr<Application>> Application::create(ApplicationOptions options) {
    auto state = std::make_unique<State>();
    state->options = std::move(options);
    // Must come before the clock reference below is taken. The fallback clock lives in State
    // itself, so the pointer stays good as long as the application does.
    if (state->options.clock == nullptr) state->options.clock = &state->system_clock;
    // Refers to the copy held in State, since the parameter has been moved from by now.
    const auto& configuration = state->options.configuration;
    const time::Clock& clock = *state->options.clock;

    auto base = configuration.get("APP_BASE_PATH");
    if (!base || base->empty()) return Failure::internal("APP_BASE_PATH is not set");
    state->base_path = *base;

    const std::string url = configuration.get_or("DATABASE_URL", "");
    constexpr std::string_view kScheme = "sqlite:";
    // The second test refuses the bare scheme: "sqlite:" is 7 characters, and a text of just that
    // length names no file. "sqlite:/data/shop.db" passes and opens "/data/shop.db".
    if (url.rfind(kScheme, 0) != 0 || url.size() == kScheme.size()) {
        return Failure::internal("DATABASE_URL must name an SQLite file (sqlite:<path>)");
    }
    auto key = application_key(configuration);
    if (!key) return key.error();

    int keep_days = 14;
    try {
        // Text that is no number, or one too large for int, throws and falls back to 14. Zero and
        // negative values are raised to 1, so "0" keeps one day.
        keep_days = std::max(1, std::stoi(configuration.get_or("LOG_DAILY_DAYS", "14")));
    } catch (const std::exception&) {
        keep_days = 14;
    }
    if (auto opened =
            state->log.open(state->base_path / "storage" / "logs", keep_days, clock.now());
        !opened) {
        return opened.error();
    }

    bilumo::framework::database::DatabaseOptions database_options;
    database_options.file = url.substr(kScheme.size());
    auto database = bilumo::framework::database::Database::open(std::move(database_options), clock);
    if (!database) return database.error();
    state->database = std::move(*database);
    state->services = services::services_from(configuration);
    // The desktop part of the services is optional; the interface lister is handed over only when
    // it is there.
    if (state->services.desktop)
        state->services.desktop->network_interfaces = state->options.network_interfaces;
    state->rate_limiter = std::make_unique<framework::auth::RateLimiter>(*state->database);
    // Two of the eight request workers may hash and three more wait (as many as one person's
    // attempts in a window, so none of those is turned away unchecked); the rest always serve.
    state->hashing = std::make_unique<framework::auth::HashingGate>(2, 3);

    // Pages: the template and the unpacked client build's manifest.
    const auto public_folder = state->base_path / "public";
    // Two places are tried, the build folder first and then its .vite subfolder. Start-up fails
    // when neither can be read.
    auto manifest = read_text(public_folder / "build" / "manifest.json");
    if (!manifest) manifest = read_text(public_folder / "build" / ".vite" / "manifest.json");
    if (!manifest)
        return Failure::internal("the client build's manifest is missing from " +
                                 public_folder.string());
    page::Options page_options;
    page_options.template_html = state->options.template_html;
    page_options.manifest_json = std::move(*manifest);
    page_options.head = head_defaults();
    page_options.base_url = configuration.get_or("APP_URL", "http://localhost:8787");
    page_options.encrypt_history = page_options.base_url.rfind("https://", 0) == 0;
    // The name is read once and copied into the callback, so a page request does not look it up
    // again.
    page_options.share = [name = configuration.get_or("APP_NAME", "Bilumo")](
                             http::Context& context) { share_props(context, name); };
    // The callbacks below are kept by objects that State owns, so they take a plain pointer. It
    // remains valid when the unique_ptr is moved into the Application, because State itself does
    // not move.
    State* raw_state = state.get();
    page_options.log_error = [raw_state](std::string_view line) { raw_state->log.error(line); };
    auto pages = page::Pages::create(std::move(page_options));
    if (!pages) return pages.error();
    state->pages = *pages;

    // Sign-in: users are found only while active.
    bilumo::framework::database::Database& db = *state->database;
    framework::auth::UserProvider<models::User> provider;
    provider.find = [&db](std::int64_t id) {
        return db.read([&](bilumo::framework::database::Connection& connection) {
            return models::find_active_user(connection, id);
        });
    };
    provider.id_of = [](const models::User& user) { return user.id; };
    provider.remember_token_of = [](const models::User& user) { return user.remember_token; };
    provider.store_remember_token = [&db](std::int64_t id,
                                          const std::optional<std::string>& hash) -> Result<void> {
        auto transaction = db.begin();
        if (!transaction) return transaction.error();
        // An error returns before the commit, so a token that failed to store is not committed.
        if (auto stored = models::store_remember_token(*transaction, id, hash); !stored)
            return stored.error();
        return transaction->commit();
    };
    framework::auth::GuardOptions guard_options;
    // The key is copied rather than moved because the session options need it again further down.
    guard_options.key = *key;
    guard_options.report = [raw_state](const Failure& failure) {
        raw_state->log.error(failure.message());
    };
    auto guard = services::UserGuard::create(std::move(provider), std::move(guard_options));
    if (!guard) return guard.error();
    state->guard.emplace(std::move(*guard));

    // The web stack, in order: session, CSRF (sparing the broadcast client's channel
    // authorisation), sign-in, page protocol, entry redirects. Any Host header is accepted: tablets
    // reach the computer by whatever address the network gives it.
    framework::session::Options session_options;
    session_options.key = *key;
    session_options.report = guard_options.report;
    auto session = framework::session::middleware(db, session_options);
    if (!session) return session.error();
    framework::csrf::Options csrf_options;
    csrf_options.except = {"broadcasting/auth"};
    // Holds its own share of the pages, so the refusal page can be rendered for as long as the
    // middleware exists.
    csrf_options.refuse = [pages = state->pages](http::Context& context) {
        return page::error_page(context, *pages, 419);
    };
    auto csrf = framework::csrf::middleware(std::move(csrf_options));
    if (!csrf) return csrf.error();

    routes::Stacks stacks;
    stacks.web = {*session, *csrf, state->guard->middleware(), page::middleware(state->pages)};
    stacks.bare = state->options.bare_routes;
    state->router = routes::build(std::move(stacks));
    // Checks the route table at start-up, so a bad table stops the program here instead of failing
    // during a request.
    if (auto checked = state->router->check(); !checked) return checked.error();

    // Live updates go to the local broadcast server through its signed Events API.
    framework::broadcast::PublisherOptions publisher_options;
    publisher_options.host = configuration.get_or("BROADCAST_HOST", "127.0.0.1");
    publisher_options.port = configuration.get_port("BROADCAST_PORT", 8788);
    publisher_options.application = {configuration.get_or("BROADCAST_APP_ID", "bilumo"),
                                     configuration.get_or("BROADCAST_APP_KEY", "bilumo"),
                                     configuration.get_or("BROADCAST_APP_SECRET", "")};
    publisher_options.log = [raw_state](std::string_view line) { raw_state->log.warning(line); };
    // Signing uses the wall clock whatever the application's clock says: the broadcast server
    // checks the timestamp against its own.
    publisher_options.clock = nullptr;
    state->publisher =
        std::make_unique<framework::broadcast::Publisher>(std::move(publisher_options));

    state->backups = std::make_unique<services::Backups>(
        *state->database, state->base_path, framework::storage::public_root(state->base_path),
        clock);
    // Comes after the guard, router, publisher and backups because it dereferences them all. The
    // values are matched by position, so their order must follow the fields of AppContext.
    state->context.reset(new services::AppContext{
        state->options.configuration, state->services, *state->database, clock, state->log,
        *state->guard, *state->rate_limiter, *state->hashing, *state->router, *state->publisher,
        state->options.password_cost, *state->backups});
    // The constructor is private, which puts it out of reach of make_unique.
    return std::unique_ptr<Application>(new Application(std::move(state)));
}

Result<void> Application::migrate(const bilumo::framework::database::MigrationOutput& console) {
    // A schema change is the riskiest moment in a database's life: keep a copy from before it.
    auto done = bilumo::framework::database::applied_migrations(*state_->database);
    if (!done) return done.error();
    // A set makes each name lookup below cheap and ignores the order in which migrations were
    // applied.
    const std::set<std::string> applied_names(done->begin(), done->end());
    const auto& migrations = database::migrations::all();
    const bool pending = std::any_of(migrations.begin(), migrations.end(), [&](const auto& m) {
        return !applied_names.contains(m.name);
    });
    // With a and b applied and a, b, c known, c is pending and a copy is taken. A new database has
    // nothing applied and nothing worth keeping, and an up-to-date one has nothing pending, so
    // both skip the copy.
    if (!done->empty() && pending) {
        auto copy = state_->backups->take(services::BackupKind::pre_migration);
        // Without a copy the migrations do not run, and the schema stays as it was.
        if (!copy) return copy.error();
        // The output callback may be empty, and calling an empty std::function would throw.
        if (console) console("Backed up the database to " + copy->name + ".");
    }
    auto applied = bilumo::framework::database::run_migrations(
        *state_->database, database::migrations::all(), console);
    if (!applied) return applied.error();
    return {};
}

http::Response Application::handle(http::Request& request) {
    auto response = answer(request);
    // Menus and pages are tens of kilobytes of JSON; the shop's Wi-Fi is the slow part.
    http::compress_answer(request, response);
    return response;
}

http::Response Application::answer(http::Request& request) {
    try {
        http::Context context(request);
        // Handlers find the context by its exact type, so the lookup must ask for a pointer to
        // const as well.
        context.set<const services::AppContext*>(state_->context.get());
        // Unpacked client files answer any GET that no route claims.
        const bool read = request.method == "GET" || request.method == "HEAD";
        if (read) {
            // The router is asked first, so a real route wins over a file of the same path. A
            // fallback match counts as unclaimed, otherwise the fallback route would hide every
            // file.
            auto kind = state_->router->find(request.method, request.path);
            if (kind == http::Router::MatchKind::fallback ||
                kind == http::Router::MatchKind::none) {
                http::StaticFileOptions file_options;
                if (request.path.rfind("/build/assets/", 0) == 0) {
                    // 31536000 seconds is 365 days, and immutable tells browsers not to ask again.
                    // That suits files whose name changes with their content; other files keep the
                    // default caching.
                    file_options.cache_control = "public, max-age=31536000, immutable";
                }
                auto file = http::serve_static_file(public_folder(), request.path, file_options);
                if (file) return std::move(*file);
                // Only an internal failure is logged. Any other, such as a path with no file
                // behind it, passes quietly to the router, whose fallback then answers.
                if (file.error().kind == Failure::Kind::internal)
                    state_->log.warning(file.error().message());
            }
        }
        return state_->router->dispatch(context);
    } catch (const std::exception& failure) {
        state_->log.error(std::string("request ") + request.method + " " + request.path + ": " +
                          failure.what());
    } catch (...) {
        state_->log.error("request " + request.method + " " + request.path + ": unknown failure");
    }
    // Reached only after one of the catches above: the client gets a plain text, and the details
    // stay in the log.
    return http::Response::text(500, "Server Error");
}

const framework::config::Configuration& Application::configuration() const {
    return state_->options.configuration;
}
bilumo::framework::database::Database& Application::database() {
    return *state_->database;
}
services::Backups& Application::backups() {
    return *state_->backups;
}
framework::broadcast::Publisher& Application::publisher() {
    return *state_->publisher;
}

void Application::start_print_queue(services::PrintQueueOptions options) {
    // A second call changes nothing: the running queue stays and the new options are dropped.
    if (state_->print_queue) return;
    state_->print_queue = std::make_unique<services::PrintQueue>(
        *state_->database, *state_->publisher, *state_->options.clock, state_->log,
        std::move(options));
}

framework::log::AppLog& Application::log() {
    return state_->log;
}
const std::filesystem::path& Application::base_path() const {
    return state_->base_path;
}
std::filesystem::path Application::public_folder() const {
    return state_->base_path / "public";
}

} // namespace bilumo::app::bootstrap
