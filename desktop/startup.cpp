#include "desktop/startup.hpp"

#include "app/bootstrap/application.hpp"
#include "desktop/files.hpp"
#include "desktop/lan.hpp"
#include "desktop/lifetime.hpp"
#include "desktop/network_interfaces.hpp"
#include "desktop/process_log.hpp"
#include "desktop/secrets.hpp"
#include "desktop/startup_lock.hpp"
#include "desktop/unpack.hpp"
#include "desktop/window.hpp"
#include "framework/broadcast/server.hpp"
#include "framework/http/client.hpp"
#include "framework/http/server.hpp"

#ifdef _WIN32
#include <windows.h>

#include <atomic>
#include <future>
#else
#include <csignal>
#include <pthread.h>
#endif
#include <thread>

namespace bilumo::desktop {

namespace fs = std::filesystem;
namespace http = framework::http;

namespace {

// The single-instance probe and the window's wait: GET /up answered 200 within a second.
bool is_up(unsigned short port) {
    auto answer = http::get("127.0.0.1", port, "/up", std::chrono::seconds(1));
    return answer && answer->status == 200;
}

#ifdef _WIN32

// Turns the requests to end into a cancellation of the run context. A console program hears of
// Ctrl+C, Ctrl+Break, the console closing, log-off and shutdown through its console handler; the
// windowless program has no console, so it keeps a hidden top-level window instead, which Windows
// sends WM_QUERYENDSESSION/WM_ENDSESSION at log-off and shutdown, and `taskkill` (without /F)
// WM_CLOSE. Both run on threads of their own, so nothing runs inside another thread's work.
class SignalWatch {
  public:
    explicit SignalWatch(RunContext& context) {
        ::ResetEvent(ended_);
        active_.store(&context);
        ::SetConsoleCtrlHandler(&SignalWatch::handle, TRUE);
        std::promise<HWND> created;
        auto window = created.get_future();
        window_thread_ = std::thread([&created] { run_window(created); });
        window_ = window.get();
    }
    ~SignalWatch() {
        // By now serving has stopped and the database is closed: a waiting handler may return.
        ::SetEvent(ended_);
        ::SetConsoleCtrlHandler(&SignalWatch::handle, FALSE);
        if (window_ != nullptr) ::PostMessageW(window_, kStopMessage, 0, 0);
        window_thread_.join();
        active_.store(nullptr);
    }
    SignalWatch(const SignalWatch&) = delete;
    SignalWatch& operator=(const SignalWatch&) = delete;

  private:
    static constexpr UINT kStopMessage = WM_APP + 1;

    static void end_requested() {
        if (RunContext* context = active_.load()) context->cancel();
    }
    // Windows ends the process as soon as the handler returns after the console closing, a
    // log-off or a shutdown: hold it until the program has ended in order (Windows grants about
    // five seconds).
    static void wait_for_the_end() { ::WaitForSingleObject(ended_, 4500); }

    static BOOL WINAPI handle(DWORD event) {
        if (active_.load() == nullptr) return FALSE;
        end_requested();
        if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT ||
            event == CTRL_SHUTDOWN_EVENT) {
            wait_for_the_end();
        }
        return TRUE;
    }

    static LRESULT CALLBACK on_message(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
        switch (message) {
        case WM_QUERYENDSESSION:
            return TRUE; // nothing to ask the user: the program ends in order
        case WM_ENDSESSION:
            if (wparam != FALSE) {
                end_requested();
                wait_for_the_end();
            }
            return 0;
        case WM_CLOSE:
            end_requested();
            return 0; // the window goes when the watch does
        case kStopMessage:
            ::DestroyWindow(window);
            return 0;
        case WM_DESTROY:
            ::PostQuitMessage(0);
            return 0;
        default:
            return ::DefWindowProcW(window, message, wparam, lparam);
        }
    }

    static void run_window(std::promise<HWND>& created) {
        const HINSTANCE instance = ::GetModuleHandleW(nullptr);
        WNDCLASSEXW type{};
        type.cbSize = sizeof type;
        type.lpfnWndProc = &SignalWatch::on_message;
        type.hInstance = instance;
        type.lpszClassName = L"BilumoServer";
        ::RegisterClassExW(&type); // fails harmlessly when a watch before this one registered it
        // Never shown, but top-level: Windows and taskkill only speak to top-level windows.
        HWND window = ::CreateWindowExW(0, type.lpszClassName, L"Bilumo", WS_OVERLAPPED, 0, 0, 0, 0,
                                        nullptr, nullptr, instance, nullptr);
        created.set_value(window);
        if (window == nullptr) return;
        MSG message;
        while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
            ::TranslateMessage(&message);
            ::DispatchMessageW(&message);
        }
    }

    HWND window_ = nullptr;
    std::thread window_thread_;
    inline static std::atomic<RunContext*> active_{nullptr};
    // Never closed: a handler may still wait on it while the process ends.
    inline static HANDLE ended_ = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
};

#else

// Turns SIGINT and SIGTERM into a cancellation of the run context. The signals are blocked in
// every thread (threads inherit the mask) and taken by one waiting thread, so no handler runs at
// an arbitrary point of another thread. SIGUSR2 wakes that thread when the program ends by itself.
class SignalWatch {
  public:
    explicit SignalWatch(RunContext& context) {
        sigset_t signals;
        sigemptyset(&signals);
        sigaddset(&signals, SIGINT);
        sigaddset(&signals, SIGTERM);
        sigaddset(&signals, SIGUSR2);
        pthread_sigmask(SIG_BLOCK, &signals, nullptr);
        thread_ = std::thread([signals, &context] {
            while (true) {
                int received = 0;
                if (sigwait(&signals, &received) != 0) continue;
                if (received == SIGUSR2) return;
                context.cancel();
            }
        });
    }
    ~SignalWatch() {
        pthread_kill(thread_.native_handle(), SIGUSR2);
        thread_.join();
    }
    SignalWatch(const SignalWatch&) = delete;
    SignalWatch& operator=(const SignalWatch&) = delete;

  private:
    std::thread thread_;
};

#endif

class Startup {
  public:
    explicit Startup(StartOptions options) : options_(std::move(options)) {
        if (!options_.alert) {
            options_.alert = [this](std::string_view text) {
                if (auto shown = platform::show_message(text); !shown) {
                    log_.line("bilumo: showing a message: " + shown.error().message());
                }
            };
        }
        context_ = options_.context != nullptr ? options_.context : &own_context_;
    }

    int run() {
        auto result = start_and_serve();
        if (!result) {
            log_.line("bilumo: " + result.error().message());
            options_.alert(result.error().message());
            log_.close();
            return 1;
        }
        log_.close();
        return 0;
    }

  private:
    Result<void> start_and_serve() {
        // 1. The data folder, before anything else.
        auto folder = data_folder(options_.environment);
        if (!folder) return folder.error();
        data_ = *folder;
        if (auto made = make_folder(data_, 0700); !made) return made.error();

        // 2. The process log.
        if (auto opened = log_.open(data_ / "bilumo.log"); !opened) return opened.error();

        // 3. Another copy already serving: only open a window onto it. Asked under the start-up
        // lock, so a copy started at the same moment waits for this one to serve (or fail).
        auto lock = StartupLock::acquire(data_ / "startup.lock");
        if (!lock) return lock.error();
        startup_lock_.emplace(std::move(*lock));
        const std::string page = page_address(options_.web_port);
        if (is_up(options_.web_port)) {
            startup_lock_.reset();
            return open_window(page, data_ / "window", options_.environment,
                               [this](std::string_view line) { log_.line(line); });
        }

        // 4. Headless: exactly "1".
        headless_ = is_headless(options_.environment);

        // 5. The client files.
        if (auto unpacked = unpack_client(options_.files, data_); !unpacked)
            return unpacked.error();

        // 6. Secrets.
        auto secrets = load_or_create_secrets(data_ / "secrets.json");
        if (!secrets) return secrets.error();

        // 7. The database folder.
        if (auto made = make_folder(data_ / "database", 0700); !made) return made.error();

        // 8. Configuration and options.
        app::bootstrap::ApplicationOptions application_options;
        application_options.configuration =
            desktop_configuration(data_, *secrets, options_.web_port, options_.broadcast_port);
        application_options.clock = options_.clock;
        application_options.template_html = std::string(page_template(options_.files));
        application_options.network_interfaces = network_interfaces;
        if (options_.password_cost > 0) application_options.password_cost = options_.password_cost;

        // 9. Signals cancel the run context; so does the lifetime record once the window is gone.
        std::optional<SignalWatch> signals;
        if (options_.handle_signals) signals.emplace(*context_);
        const time::Clock& clock = options_.clock != nullptr ? *options_.clock : system_clock_;
        Lifetime lifetime(clock, [this] { context_->cancel(); });
        application_options.bare_routes = window_routes(lifetime);
        application_options.bare_routes.push_back(live_route("127.0.0.1", options_.broadcast_port));

        // 10. The application; released on every return below.
        auto application = app::bootstrap::Application::create(std::move(application_options));
        if (!application) return application.error();

        // 11. Migrations, their console to the log file only.
        auto migrated =
            (*application)->migrate([this](std::string_view line) { log_.file_only(line); });
        if (!migrated)
            return Failure::internal("setting up the database: " + migrated.error().message());
        (*application)->start_print_queue();

        // 12. Background tasks share the run context; each stops when it is cancelled.
        std::vector<std::jthread> tasks;
        const auto& configuration = (*application)->configuration();
        tasks.emplace_back([this, &configuration] { serve_live_updates(configuration); });
        tasks.emplace_back([this, page] { open_window_when_up(page); });
        tasks.emplace_back([this, &lifetime] { lifetime.watch(*context_); });
        tasks.emplace_back([this, &application] { keep_daily_backups((*application)->backups()); });

        // 13.
        log_.line(std::string("bilumo ") + kVersion + ": serving " + page + " (data in " +
                  data_.string() + ")");

        // 14. Serve until the run context is cancelled.
        auto result = serve(**application);
        context_->cancel();
        tasks.clear();
        return result;
    }

    // The broadcast server on the loopback interface. Its failure costs the live updates, not the
    // serving: screens still work, they only stop refreshing by themselves.
    void serve_live_updates(const framework::config::Configuration& configuration) {
        framework::broadcast::ServerOptions broadcast_options;
        broadcast_options.host = configuration.get_or("BROADCAST_SERVER_HOST", "127.0.0.1");
        broadcast_options.port = configuration.get_port("BROADCAST_SERVER_PORT", kBroadcastPort);
        broadcast_options.application = {configuration.get_or("BROADCAST_APP_ID", "bilumo"),
                                         configuration.get_or("BROADCAST_APP_KEY", "bilumo"),
                                         configuration.get_or("BROADCAST_APP_SECRET", "")};
        broadcast_options.log = [this](std::string_view line) { log_.file_only(line); };
        framework::broadcast::Server server(std::move(broadcast_options));
        if (auto listening = server.listen(); !listening) {
            if (!context_->cancelled())
                log_.line("bilumo: live updates stopped: " + listening.error().message());
            return;
        }
        auto stopping = context_->on_cancel_scoped([&server] { server.stop(); });
        server.run();
        if (!context_->cancelled())
            log_.line("bilumo: live updates stopped: the broadcast server ended");
    }

    // The daily copy, looked for once a minute: it is taken at the first look after the quiet
    // hour of the shop's day, also when the computer was off at that hour.
    void keep_daily_backups(app::services::Backups& backups) {
        do {
            auto taken = backups.take_daily_if_due();
            if (!taken) {
                log_.line("bilumo: daily backup: " + taken.error().message());
            } else if (*taken) {
                log_.file_only("bilumo: backed up the database to " + (*taken)->name);
            }
        } while (!context_->wait_for(std::chrono::minutes(1)));
    }

    // The window opener: nothing in headless mode; otherwise waits for our own server and opens the
    // window, and a window that cannot be opened ends the program.
    void open_window_when_up(const std::string& page) {
        if (headless_) return;
        bool up = wait_until_up([this] { return is_up(options_.web_port); },
                                std::chrono::seconds(30), [this] { return context_->cancelled(); });
        if (!up) return;
        auto opened = open_window(page, data_ / "window", options_.environment,
                                  [this](std::string_view line) { log_.line(line); });
        if (!opened) {
            log_.line("bilumo: " + opened.error().message());
            options_.alert(opened.error().message());
            context_->cancel();
        }
    }

    Result<void> serve(app::bootstrap::Application& application) {
        http::ServerOptions server_options;
        server_options.address = options_.bind_address;
        server_options.port = options_.web_port;
        server_options.confined = app::bootstrap::is_sign_in_attempt;
        server_options.error_sink = [&application](std::string_view line) {
            application.log().error(line);
        };
        http::Server server(server_options, [&application](http::Request& request) {
            return application.handle(request);
        });
        if (auto listening = server.listen(); !listening) return listening.error();
        // Serving from here on: a copy waiting to start will find this one.
        startup_lock_.reset();
        auto stopping = context_->on_cancel_scoped([&server] { server.stop(); });
        server.run();
        // Everything else ends with serving.
        context_->cancel();
        return {};
    }

    StartOptions options_;
    RunContext own_context_;
    RunContext* context_ = nullptr;
    ProcessLog log_;
    std::optional<StartupLock> startup_lock_;
    time::SystemClock system_clock_;
    fs::path data_;
    bool headless_ = false;
};

} // namespace

Result<fs::path> data_folder(const platform::Environment& environment) {
    if (auto folder = environment("BILUMO_DATA_DIR")) {
        // Made absolute once, here: the browser gets its profile folder from it, and a relative
        // path would mean something else to any code that changes the working folder.
        std::error_code error;
        auto absolute = fs::absolute(fs::path(*folder), error);
        if (error) return Failure::internal("BILUMO_DATA_DIR: " + error.message());
        return absolute.lexically_normal();
    }
    auto config = platform::user_config_folder(environment);
    if (!config) return config.error();
    return *config / "Bilumo";
}

bool is_headless(const platform::Environment& environment) {
    return environment("BILUMO_HEADLESS").value_or("") == "1";
}

int run(StartOptions options) {
    Startup startup(std::move(options));
    return startup.run();
}

} // namespace bilumo::desktop
