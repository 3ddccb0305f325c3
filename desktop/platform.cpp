/*
 * Connects the desktop program to the operating system: environment variables, the user's
 * configuration folder, the search for a browser, child processes and a message box. The Windows
 * and POSIX branches are chosen at compile time; each has its own spawn and wait_for, on which
 * start_process and show_message are built. The first leaves the waiting to a detached thread, the
 * second waits itself. On Windows, text is UTF-8 inside the program and is converted at the system
 * calls. Folder and browser lookups read variables through the function they are given, so callers
 * can supply other values.
 */
#include "desktop/platform.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#else
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
// POSIX leaves this declaration to the program; spawn passes it on so that children get this
// process's environment.
extern char** environ;
#endif

namespace bilumo::desktop::platform {

namespace fs = std::filesystem;

#ifdef _WIN32
namespace {

// Converts UTF-8 to UTF-16 in two calls: the first measures, the second fills a string of that
// size. The explicit input length keeps a terminator out of the count. Empty text returns early
// because the system call treats a length of zero as an error.
std::wstring widen(std::string_view text) {
    if (text.empty()) return {};
    int length =
        ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(),
                          length);
    return wide;
}

// The way back from widen, with the same measuring call and the same early return for empty text.
std::string narrow(std::wstring_view text) {
    if (text.empty()) return {};
    int length = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                       nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(length), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), utf8.data(),
                          length, nullptr, nullptr);
    return utf8;
}

std::string last_error_text() {
    // Read before anything else, since the calls below can replace the thread's error code.
    DWORD code = ::GetLastError();
    wchar_t* text = nullptr;
    // The system allocates the buffer and stores its address in text, hence the cast and the
    // LocalFree below. Inserts are ignored because no arguments are supplied for placeholders such
    // as %1.
    DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string message =
        length > 0 ? narrow(std::wstring_view(text, length)) : "error " + std::to_string(code);
    if (text != nullptr) ::LocalFree(text);
    // System messages end in a line break, which would otherwise land inside the failure text.
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r'))
        message.pop_back();
    return message;
}

// One argument as CommandLineToArgvW reads it back: quotes and the backslashes before them escaped.
std::wstring quote_argument(const std::wstring& argument) {
    // An empty argument has to be quoted too, or it would vanish from the command line.
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos)
        return argument;
    std::wstring quoted = L"\"";
    for (auto it = argument.begin();; ++it) {
        std::size_t backslashes = 0;
        while (it != argument.end() && *it == L'\\') {
            ++it;
            ++backslashes;
        }
        if (it == argument.end()) {
            quoted.append(backslashes * 2, L'\\');
            break;
        }
        if (*it == L'"') {
            // Doubles the backslashes and adds one for the quote itself, so one backslash before a
            // quote becomes three.
            quoted.append(backslashes * 2 + 1, L'\\');
        } else {
            // Backslashes before any other character are literal and stay as they are.
            quoted.append(backslashes, L'\\');
        }
        quoted.push_back(*it);
    }
    quoted.push_back(L'"');
    return quoted;
}

// Starts the program (a full path, or a name searched on PATH when `search` is set) and returns its
// process handle.
Result<HANDLE> spawn(const std::string& program, const std::vector<std::string>& arguments,
                     bool search, bool hidden) {
    std::wstring command_line = quote_argument(widen(program));
    for (const auto& argument : arguments) command_line += L" " + quote_argument(widen(argument));
    std::wstring application = widen(program);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    DWORD flags = hidden ? CREATE_NO_WINDOW : 0;
    // Without an application name, Windows takes the program from the start of the command line
    // and searches for it. The command line is passed through data() because CreateProcessW may
    // write to that buffer.
    if (!::CreateProcessW(search ? nullptr : application.c_str(), command_line.data(), nullptr,
                          nullptr, FALSE, flags, nullptr, nullptr, &startup, &process)) {
        return Failure::internal("start " + program + ": " + last_error_text());
    }
    ::CloseHandle(process.hThread);
    // The caller now owns this handle; wait_for closes it.
    return process.hProcess;
}

// Waits for the process and describes a failed end, or returns an empty text for success.
std::string wait_for(HANDLE process) {
    ::WaitForSingleObject(process, INFINITE);
    DWORD code = 0;
    ::GetExitCodeProcess(process, &code);
    ::CloseHandle(process);
    return code == 0 ? std::string() : "exit status " + std::to_string(code);
}

} // namespace
#endif

// Variables are looked up at each call, not captured here. One that is set but empty counts as
// missing, so callers move on to their fallback.
Environment process_environment() {
    return [](std::string_view name) -> std::optional<std::string> {
#ifdef _WIN32
        const wchar_t* value = ::_wgetenv(widen(name).c_str());
        if (value == nullptr || *value == L'\0') return std::nullopt;
        return narrow(value);
#else
        // getenv needs a terminated string, which a string_view does not promise, hence the copy.
        const char* value = std::getenv(std::string(name).c_str());
        if (value == nullptr || *value == '\0') return std::nullopt;
        return std::string(value);
#endif
    };
}

Result<fs::path> user_config_folder(const Environment& environment) {
#ifdef _WIN32
    if (auto appdata = environment("AppData")) return fs::path(*appdata);
    return Failure::internal("%AppData% is not defined");
#else
    if (auto xdg = environment("XDG_CONFIG_HOME")) {
        // Relative values are to be ignored.
        if (fs::path(*xdg).is_absolute()) return fs::path(*xdg);
    }
    // Also reached when XDG_CONFIG_HOME is relative: with HOME=/home/u the result is then
    // /home/u/.config.
    if (auto home = environment("HOME")) return fs::path(*home) / ".config";
    return Failure::internal("neither $XDG_CONFIG_HOME nor $HOME are defined");
#endif
}

// Lists possible paths in order of preference without looking at the disk; find_browser does the
// checking.
std::vector<fs::path> browser_candidates(const Environment& environment) {
    std::vector<fs::path> candidates;
#ifdef _WIN32
    // The base folder outranks the browser here: Edge under the first folder comes before Chrome
    // under the second.
    for (const char* variable : {"ProgramFiles", "ProgramFiles(x86)", "LocalAppData"}) {
        auto base = environment(variable);
        if (!base) continue;
        candidates.push_back(fs::path(*base) / "Google" / "Chrome" / "Application" / "chrome.exe");
        candidates.push_back(fs::path(*base) / "Microsoft" / "Edge" / "Application" / "msedge.exe");
    }
#else
    auto path = environment("PATH");
    if (!path) return candidates;
    static constexpr const char* kNames[] = {"google-chrome",  "google-chrome-stable",
                                             "chromium",       "chromium-browser",
                                             "microsoft-edge", "microsoft-edge-stable"};
    std::vector<fs::path> folders;
    std::string_view rest = *path;
    while (!rest.empty()) {
        auto colon = rest.find(':');
        // For the last entry colon is npos, so substr takes all that remains.
        std::string_view folder = rest.substr(0, colon);
        // Empty entries are dropped: /a::/b yields /a and /b.
        if (!folder.empty()) folders.emplace_back(folder);
        if (colon == std::string_view::npos) break;
        rest.remove_prefix(colon + 1);
    }
    // The name outranks the folder: with two PATH folders, google-chrome is tried in both before
    // google-chrome-stable, giving 12 candidates in all.
    for (const char* name : kNames) {
        for (const auto& folder : folders) candidates.push_back(folder / name);
    }
#endif
    return candidates;
}

std::optional<fs::path> find_browser(const Environment& environment) {
    for (const auto& candidate : browser_candidates(environment)) {
        std::error_code error;
        // Follows symbolic links, so a link to a browser counts. The error_code form makes an
        // unreadable folder skip a candidate instead of throwing.
        auto status = fs::status(candidate, error);
        if (error || !fs::exists(status) || fs::is_directory(status)) continue;
#ifndef _WIN32
        if (::access(candidate.c_str(), X_OK) != 0) continue;
#endif
        return candidate;
    }
    return std::nullopt;
}

#ifndef _WIN32
namespace {

Result<pid_t> spawn(const fs::path& program, const std::vector<std::string>& arguments,
                    bool search_path) {
    std::vector<char*> argv;
    std::string program_text = program.string();
    argv.push_back(program_text.data());
    // posix_spawn wants non-const pointers, so the arguments are copied. The copies must not be
    // resized or destroyed before the call, since argv points into them.
    std::vector<std::string> copies = arguments;
    for (auto& argument : copies) argv.push_back(argument.data());
    argv.push_back(nullptr);
    // The server blocks its stop signals in every thread; a child must not inherit that, or the
    // browser and the message box could not be interrupted or ended.
    posix_spawnattr_t attributes;
    ::posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    ::posix_spawnattr_setsigmask(&attributes, &none);
    // An ignored signal stays ignored across exec, so these are put back to their default action.
    // The mask and this set take effect only through the flags set below.
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int signal : {SIGINT, SIGTERM, SIGUSR2, SIGPIPE}) sigaddset(&defaults, signal);
    ::posix_spawnattr_setsigdefault(&attributes, &defaults);
    ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    int status =
        search_path
            ? ::posix_spawnp(&pid, program_text.c_str(), nullptr, &attributes, argv.data(), environ)
            : ::posix_spawn(&pid, program_text.c_str(), nullptr, &attributes, argv.data(), environ);
    ::posix_spawnattr_destroy(&attributes);
    // The posix_spawn functions return the error number instead of setting errno.
    if (status != 0)
        return Failure::internal("start " + program_text + ": " + std::strerror(status));
    return pid;
}

// Waits for the child and describes a failed end, or returns an empty text for success.
std::string wait_for(pid_t pid) {
    int status = 0;
    // A signal can interrupt the wait, which then starts again. A successful wait also reaps the
    // child, so no zombie is left.
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return std::string("wait: ") + std::strerror(errno);
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return {};
    if (WIFEXITED(status)) return "exit status " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) return std::string("signal: ") + ::strsignal(WTERMSIG(status));
    return "ended abnormally";
}

// Looks at the process's own PATH, the one posix_spawnp searches, so a missing program can be
// reported by name before starting it.
bool on_path(std::string_view name) {
    const char* path = std::getenv("PATH");
    if (path == nullptr) return false;
    std::string_view rest = path;
    while (!rest.empty()) {
        auto colon = rest.find(':');
        fs::path candidate = fs::path(std::string(rest.substr(0, colon))) / std::string(name);
        if (::access(candidate.c_str(), X_OK) == 0) return true;
        if (colon == std::string_view::npos) break;
        rest.remove_prefix(colon + 1);
    }
    return false;
}

} // namespace
#endif

// Returns as soon as the program has started. A failed start comes back in the result; a failed
// end goes to on_error, on another thread and possibly long after this call, so whatever the
// callback captures must live that long. An empty callback is accepted.
Result<void> start_process(const fs::path& program, const std::vector<std::string>& arguments,
                           std::function<void(std::string)> on_error) {
#ifdef _WIN32
    auto process = spawn(program.string(), arguments, false, false);
    if (!process) return process.error();
    std::thread([handle = *process, on_error = std::move(on_error)] {
        std::string failure = wait_for(handle);
        if (!failure.empty() && on_error) on_error(failure);
    }).detach();
    return {};
#else
    auto pid = spawn(program, arguments, false);
    if (!pid) return pid.error();
    std::thread([pid = *pid, on_error = std::move(on_error)] {
        std::string failure = wait_for(pid);
        if (!failure.empty() && on_error) on_error(failure);
    }).detach();
    return {};
#endif
}

std::string powershell_message_script(std::string_view text) {
    std::string quoted;
    for (char c : text) {
        quoted.push_back(c);
        // Inside a single-quoted PowerShell string an apostrophe is written twice: can't becomes
        // can''t.
        if (c == '\'') quoted.push_back('\'');
    }
    return "Add-Type -AssemblyName PresentationFramework; [System.Windows.MessageBox]::Show('" +
           quoted + "', 'Bilumo')";
}

Command message_box_command(std::string_view text) {
#ifdef _WIN32
    return {"powershell",
            {"-NoProfile", "-WindowStyle", "Hidden", "-Command", powershell_message_script(text)}};
#else
    // zenity takes the text as one argument; --no-markup keeps <, > and & as they are.
    return {"zenity", {"--error", "--title=Bilumo", "--no-markup", "--text=" + std::string(text)}};
#endif
}

// Blocks until the box is closed, unlike start_process.
Result<void> show_message(std::string_view text) {
    Command command = message_box_command(text);
#ifdef _WIN32
    auto process = spawn(command.program, command.arguments, true, true);
    if (!process) return process.error();
    // The box's own answer (which button) is no failure; only a script that did not run is.
    std::string failure = wait_for(*process);
    if (!failure.empty()) return Failure::internal(command.program + ": " + failure);
    return {};
#else
    if (!on_path(command.program)) return Failure::internal(command.program + " is not installed");
    auto pid = spawn(command.program, command.arguments, true);
    if (!pid) return pid.error();
    std::string failure = wait_for(*pid);
    // zenity answers 1 when the box was closed without its button: still shown.
    if (!failure.empty() && failure != "exit status 1")
        return Failure::internal(command.program + ": " + failure);
    return {};
#endif
}

} // namespace bilumo::desktop::platform
