#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/result.hpp"

namespace bilumo::desktop::platform {

// Reads one variable of the process environment; unset and empty both give std::nullopt.
using Environment = std::function<std::optional<std::string>(std::string_view name)>;
[[nodiscard]] Environment process_environment();

// The user's configuration folder: the roaming application-data folder on Windows,
// $XDG_CONFIG_HOME or ~/.config elsewhere.
[[nodiscard]] Result<std::filesystem::path> user_config_folder(const Environment& environment);

// The Chromium-family browser that opens the application window, or none. On Windows the
// Chrome and Edge folders under ProgramFiles, ProgramFiles(x86) and LocalAppData, in that order;
// elsewhere the Chromium-family browsers found on PATH.
[[nodiscard]] std::optional<std::filesystem::path> find_browser(const Environment& environment);

// Candidate paths find_browser tries, in order, before checking which exist.
[[nodiscard]] std::vector<std::filesystem::path> browser_candidates(const Environment& environment);

// Starts a program with the arguments and returns at once. When the program ends with an error
// (non-zero status or a signal), `on_error` is called from a background thread with its message.
[[nodiscard]] Result<void> start_process(const std::filesystem::path& program,
                                         const std::vector<std::string>& arguments,
                                         std::function<void(std::string)> on_error);

// Shows a modal message box titled "Bilumo" and waits until it is closed. Fails when no box
// could be shown (on Linux without zenity, for example).
[[nodiscard]] Result<void> show_message(std::string_view text);

// The command that shows the message box: program and arguments (exposed so the quoting can be
// checked).
struct Command {
    std::string program;
    std::vector<std::string> arguments;
};
[[nodiscard]] Command message_box_command(std::string_view text);

// The Windows message-box script with every single quote doubled, so any text shows intact.
[[nodiscard]] std::string powershell_message_script(std::string_view text);

} // namespace bilumo::desktop::platform
