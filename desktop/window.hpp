#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/platform.hpp"
#include "framework/result.hpp"

namespace bilumo::desktop {

// Shown when neither Chrome nor Edge (nor, on Linux, a Chromium-family browser) is installed.
[[nodiscard]] std::string browser_missing_message();

// The six arguments that open the page in an app-mode window with its own profile.
[[nodiscard]] std::vector<std::string>
window_arguments(std::string_view page_address, const std::filesystem::path& profile_folder);

// Starts the browser on the page and returns at once; `log` receives "bilumo: window: ..." when the
// browser later ends with an error. Fails with the browser-missing message, or when it cannot
// start.
[[nodiscard]] Result<void> open_window(std::string_view page_address,
                                       const std::filesystem::path& profile_folder,
                                       const platform::Environment& environment,
                                       const std::function<void(std::string_view)>& log);

// Asks until `probe` says yes (true) or `limit` has passed (false), sleeping 200 ms after each no.
// `stop` ends the wait early (false).
[[nodiscard]] bool wait_until_up(const std::function<bool()>& probe,
                                 std::chrono::milliseconds limit,
                                 const std::function<bool()>& stop = {});

} // namespace bilumo::desktop
