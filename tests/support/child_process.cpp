/*
 * Starts other programs for the tests and collects what they print. run_program starts one
 * directly, sends its output and errors to two files in the scratch folder, waits for it to end
 * and reads the files back. ShellCommand runs a shell text in the source folder and hands out its
 * merged output line by line while it is still running. Its exit status is known only once the
 * output has been read to the end, so finish() reads the rest before returning it, and the
 * destructor does the same. On Windows the shell is the Linux one reached through Wine.
 */
#include "tests/support/child_process.hpp"

#include "framework/crypto/crypto.hpp"

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
// POSIX leaves it to the program to declare this variable.
extern char** environ;
#endif

namespace bilumo::tests {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// A file that cannot be opened gives an empty string. read_more() relies on this while the script
// has not created its output yet. Binary mode keeps line ends as they were written.
std::string slurp(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

#ifdef _WIN32
std::wstring widen(const std::string& text) {
    // The conversion call reports an error for a length of zero, so empty text is answered here.
    if (text.empty()) return {};
    // The first call only measures and the second fills the buffer. As the source length is given
    // explicitly, no terminator is counted.
    const int length =
        ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(),
                          length);
    return wide;
}

// One argument as the C runtime splits the command line again.
std::wstring quoted(const std::wstring& argument) {
    if (!argument.empty() && argument.find_first_of(L" \t\"") == std::wstring::npos)
        return argument;
    std::wstring out = L"\"";
    // Backslashes are special only in front of a quote, so they are counted until the next
    // character is known. Before a quote they are doubled and one more escapes the quote: one
    // backslash and a quote become three backslashes and a quote. Before other characters they
    // stay as they are.
    std::size_t backslashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        out.push_back(c);
    }
    // Those at the end stand before the closing quote and are doubled, or the last one would
    // escape it.
    out.append(backslashes * 2, L'\\');
    return out + L"\"";
}

// The TRUE marks the handle as inheritable, without which the child could not use it as a standard
// stream.
HANDLE inheritable_file(const fs::path& path, bool write) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    return ::CreateFileW(path.c_str(), write ? GENERIC_WRITE : GENERIC_READ,
                         FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                         write ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}
#endif

} // namespace

// Blocks until the program ends, and throws if it cannot be started. The scratch folder must
// exist, and another run with the same folder overwrites both files. Writing to files means the
// child cannot stall on a full pipe that nobody reads.
ProgramRun run_program(const fs::path& program, const std::vector<std::string>& arguments,
                       const std::vector<std::pair<std::string, std::string>>& environment,
                       const fs::path& scratch) {
    const fs::path out_file = scratch / "stdout.txt";
    const fs::path err_file = scratch / "stderr.txt";
    ProgramRun run;
#ifdef _WIN32
    // The environment block: the given variables first, then this process's others.
    std::wstring block;
    for (const auto& [name, value] : environment) block += widen(name + "=" + value) + L'\0';
    if (wchar_t* own = ::GetEnvironmentStringsW()) {
        // The entries lie one behind the other, each closed by a null character, and an empty one
        // marks the end.
        for (const wchar_t* entry = own; *entry != L'\0'; entry += std::wcslen(entry) + 1) {
            const std::wstring_view text(entry);
            bool replaced = false;
            // The "=" is part of the comparison, so a given PATH replaces PATH but leaves PATHEXT
            // alone.
            for (const auto& variable : environment)
                replaced = replaced || text.starts_with(widen(variable.first + "="));
            if (!replaced) block += std::wstring(text) + L'\0';
        }
        ::FreeEnvironmentStringsW(own);
    }
    // The second null in a row ends the block.
    block += L'\0';
    std::wstring command_line = quoted(program.wstring());
    for (const auto& argument : arguments) command_line += L" " + quoted(widen(argument));

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = inheritable_file("NUL", false);
    startup.hStdOutput = inheritable_file(out_file, true);
    startup.hStdError = inheritable_file(err_file, true);
    PROCESS_INFORMATION process{};
    // CreateProcessW may write into the command line, so it gets the string's own buffer and not a
    // constant one.
    const BOOL started = ::CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr,
                                          TRUE, CREATE_UNICODE_ENVIRONMENT | CREATE_NO_WINDOW,
                                          block.data(), nullptr, &startup, &process);
    // The child has its own copies by now. These are closed before the result is looked at, so
    // they are not left open when the start failed.
    for (HANDLE handle : {startup.hStdInput, startup.hStdOutput, startup.hStdError})
        ::CloseHandle(handle);
    if (!started) throw std::runtime_error("could not start " + program.string());
    ::WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    ::GetExitCodeProcess(process.hProcess, &code);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    run.exit_code = static_cast<int>(code);
#else
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addopen(&actions, 2, err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    std::vector<std::string> variables;
    for (const auto& [name, value] : environment) variables.push_back(name + "=" + value);
    // The inherited variables follow, except those the caller has given, so no name is passed
    // twice through this list.
    for (char** entry = environ; *entry != nullptr; ++entry) {
        bool replaced = false;
        for (const auto& variable : environment)
            replaced = replaced || std::string_view(*entry).starts_with(variable.first + "=");
        if (!replaced) variables.emplace_back(*entry);
    }
    // The pointers are taken only when the list of strings is complete. Adding another string
    // could move them and leave the pointers dangling.
    std::vector<char*> envp;
    for (std::string& entry : variables) envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::vector<std::string> argv_text{program.string()};
    argv_text.insert(argv_text.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& argument : argv_text) argv.push_back(argument.data());
    argv.push_back(nullptr);

    pid_t child = 0;
    // Uses the path as given, without searching PATH, and returns an error number instead of
    // setting errno.
    const int spawned =
        posix_spawn(&child, argv_text[0].c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) throw std::runtime_error("could not start " + program.string());
    int status = 0;
    // A signal can interrupt the wait before the child has ended, so it is simply started again.
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // A child ended by a signal has no exit code and is reported as -1.
    run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#endif
    run.output = slurp(out_file);
    run.errors = slurp(err_file);
    return run;
}

fs::path program_beside_tests(const std::string& name) {
#ifdef _WIN32
    std::wstring own(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            ::GetModuleFileNameW(nullptr, own.data(), static_cast<DWORD>(own.size()));
        // A path that does not fit is cut off and the full buffer size returned, so only a smaller
        // length means the whole path is there. Otherwise the buffer is doubled and the call
        // repeated.
        if (length < own.size()) {
            own.resize(length);
            break;
        }
        own.resize(own.size() * 2);
    }
    return fs::path(own).parent_path() / name;
#else
    return fs::read_symlink("/proc/self/exe").parent_path() / name;
#endif
}

std::string shell_quote(const std::string& text) {
    std::string out = "'";
    // Nothing can be escaped inside single quotes, so they are closed, a quote is added with a
    // backslash, and they are opened again: it's becomes 'it'\''s'.
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

#ifdef _WIN32

ShellCommand::ShellCommand(const std::string& command) {
    // A folder both sides can name: /tmp on the Linux side is Z:\tmp on Wine's.
    const std::string name = "bilumo-sh-" + framework::crypto::random_alphanumeric(12);
    const std::string unix_folder = "/tmp/" + name;
    folder_ = fs::path("Z:\\tmp") / name;
    fs::create_directories(folder_);
    {
        std::ofstream script(folder_ / "run.sh", std::ios::binary);
        // The line break before the brace ends the command even if its last line is a comment. The
        // status is written under another name and then moved, so a reader that finds the status
        // file finds it complete.
        script << "cd " << shell_quote(BILUMO_SOURCE_DIR) << " && { " << command << "\n} > "
               << unix_folder << "/out 2>&1\necho $? > " << unix_folder << "/status.part && mv "
               << unix_folder << "/status.part " << unix_folder << "/status\n";
    }
    std::wstring command_line = L"Z:\\bin\\sh " + widen(unix_folder + "/run.sh");
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!::CreateProcessW(nullptr, command_line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                          nullptr, &startup, &process)) {
        ended_ = true;
        output_ = "could not start /bin/sh through Wine\n";
        return;
    }
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
}

ShellCommand::~ShellCommand() {
    // Waits for the script first, so that it is not still writing into the folder while that is
    // removed.
    finish();
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
}

// Waits for more output or the end. The command's own time limit ends it; the guard only keeps
// a shell that never started from hanging the test.
bool ShellCommand::read_more() {
    const auto guard = std::chrono::steady_clock::now() + 300s;
    while (std::chrono::steady_clock::now() < guard) {
        // Looked up before the output is read. The other way round, lines written between the two
        // steps could be missed although the command already counts as done.
        const bool done = fs::exists(folder_ / "status");
        // Read afresh each time: a stream that once met the end of the file does not see what
        // the writer adds later.
        const std::string all = slurp(folder_ / "out");
        if (all.size() > consumed_) {
            pending_ += all.substr(consumed_);
            consumed_ = all.size();
            return true;
        }
        // Reached only when there was nothing new to read, so all output is handed on before the
        // end is reported.
        if (done) {
            status_ = std::stoi(slurp(folder_ / "status"));
            return false;
        }
        std::this_thread::sleep_for(20ms);
    }
    return false;
}

// A line keeps its line break, so a blank line is "\n" and an empty string means the end. Text
// after the last line break is returned as a final piece. Everything returned is also gathered in
// output_.
std::string ShellCommand::line() {
    while (!ended_) {
        if (const auto end = pending_.find('\n'); end != std::string::npos) {
            std::string piece = pending_.substr(0, end + 1);
            pending_.erase(0, end + 1);
            output_ += piece;
            return piece;
        }
        if (!read_more()) ended_ = true;
    }
    std::string rest = std::exchange(pending_, {});
    output_ += rest;
    return rest;
}

#else

ShellCommand::ShellCommand(const std::string& command) {
    pipe_ = ::popen(
        ("cd " + shell_quote(BILUMO_SOURCE_DIR) + " && { " + command + "\n} 2>&1").c_str(), "r");
    if (pipe_ == nullptr) ended_ = true;
}

ShellCommand::~ShellCommand() {
    finish();
}

std::string ShellCommand::line() {
    char buffer[4096];
    // A line longer than 4095 characters comes back in several pieces, with the line break only on
    // the last.
    if (ended_ || std::fgets(buffer, sizeof buffer, pipe_) == nullptr) {
        if (!ended_) {
            // pclose waits for the shell and frees the pipe, so it may be called only once.
            // Setting ended_ keeps later calls away from the closed pipe.
            const int status = ::pclose(pipe_);
            pipe_ = nullptr;
            status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            ended_ = true;
        }
        return {};
    }
    output_ += buffer;
    return buffer;
}

#endif

int ShellCommand::finish() {
    // Stops at the end and not at a blank line, which still holds its line break. A second call
    // finds the command ended and returns the same status.
    while (!line().empty()) {
    }
    return status_;
}

std::string node_command(const std::string& arguments, std::chrono::seconds limit) {
    // The arguments go into the shell text unchanged, so a caller has to quote paths with special
    // characters, for example with shell_quote.
    return "timeout " + std::to_string(limit.count()) + " node " + arguments;
}

bool node_available() {
    // The shell is asked once per test process and the answer kept for later calls.
    static const bool available = ShellCommand("command -v node >/dev/null").finish() == 0;
    return available;
}

} // namespace bilumo::tests
