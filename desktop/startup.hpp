#pragma once

#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "desktop/configuration.hpp"
#include "desktop/embedded_files.hpp"
#include "desktop/platform.hpp"
#include "desktop/run_context.hpp"
#include "framework/time/clock.hpp"

namespace bilumo::desktop {

// Everything the start-up takes from outside. The program passes the real process environment,
// the embedded client and the fixed ports; tests pass their own.
struct StartOptions {
    platform::Environment environment = platform::process_environment();
    std::span<const EmbeddedFile> files;
    unsigned short web_port = kWebPort;
    unsigned short broadcast_port = kBroadcastPort;
    std::string bind_address = "0.0.0.0";
    // Cancelled by the caller (tests) or, with handle_signals, by SIGINT/SIGTERM.
    RunContext* context = nullptr;
    bool handle_signals = false;
    // Shows a fatal message to the user; defaults to the platform's message box.
    std::function<void(std::string_view)> alert;
    // Defaults to the system clock.
    const time::Clock* clock = nullptr;
    // Lower bcrypt cost for tests only; 0 keeps the shipped default.
    int password_cost = 0;
};

// The data folder, absolute: BILUMO_DATA_DIR when set and not empty, else "Bilumo" in the user's
// configuration folder. Not created here.
[[nodiscard]] Result<std::filesystem::path> data_folder(const platform::Environment& environment);

// Headless mode (no window) is selected by BILUMO_HEADLESS set to exactly "1".
[[nodiscard]] bool is_headless(const platform::Environment& environment);

// Runs the program from start-up to the end of serving and returns the process exit code:
// 0 after an orderly end (including a second copy that opened its window), 1 after a failure,
// which is logged as "bilumo: <message>" and shown with the alert.
[[nodiscard]] int run(StartOptions options);

} // namespace bilumo::desktop
