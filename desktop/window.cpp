/*
 * Opens the program's page in an installed browser as an app-like window, and offers a polling
 * wait for a condition such as a server coming up. The two are independent; a caller that needs
 * the page to answer first must wait before opening.
 */
#include "desktop/window.hpp"

#include <thread>

namespace bilumo::desktop {

std::string browser_missing_message() {
    return "Bilumo butuh Google Chrome atau Microsoft Edge untuk membuka jendelanya. Pasang Google "
           "Chrome dari "
           "https://www.google.com/chrome/, lalu buka Bilumo lagi.";
}

std::vector<std::string> window_arguments(std::string_view page_address,
                                          const std::filesystem::path& profile_folder) {
    return {
        "--app=" + std::string(page_address),
        "--user-data-dir=" + profile_folder.string(),
        "--no-first-run",
        "--no-default-browser-check",
        "--disable-features=Translate",
        "--window-size=1280,820",
    };
}

Result<void> open_window(std::string_view page_address, const std::filesystem::path& profile_folder,
                         const platform::Environment& environment,
                         const std::function<void(std::string_view)>& log) {
    auto browser = platform::find_browser(environment);
    if (!browser) return Failure::internal(browser_missing_message());
    // The callback holds its own copy of `log`, because it can run after this function has
    // returned, when the reference may no longer be valid.
    return platform::start_process(*browser, window_arguments(page_address, profile_folder),
                                   [log](const std::string& failure) {
                                       if (log) log("bilumo: window: " + failure);
                                   });
}

bool wait_until_up(const std::function<bool()>& probe, std::chrono::milliseconds limit,
                   const std::function<bool()>& stop) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (true) {
        // Stop is asked before the probe, and the deadline only after it, so even a limit of 0
        // gets one probe. With instant probes and a limit of 500 ms, the probes fall at about 0,
        // 200, 400 and 600 ms.
        if (stop && stop()) return false;
        if (probe()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
}

} // namespace bilumo::desktop
