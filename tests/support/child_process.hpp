#pragma once

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace bilumo::tests {

struct ProgramRun {
    int exit_code = -1;
    std::string output;
    std::string errors;
};

// Runs a program to its end with an empty stdin and returns its exit code, stdout and stderr
// (collected through files in `scratch`). `environment` is set on top of this process's own.
[[nodiscard]] ProgramRun
run_program(const std::filesystem::path& program, const std::vector<std::string>& arguments,
            const std::vector<std::pair<std::string, std::string>>& environment,
            const std::filesystem::path& scratch);

// A program built beside the running test binary (the console tool, the Windows test helpers).
[[nodiscard]] std::filesystem::path program_beside_tests(const std::string& name);

// A shell command of the machine (Linux's own /bin/sh, under Wine too: Wine starts Unix programs)
// run in the background from the source folder, stdout and stderr together, read line by line.
// Wine hands a Unix program neither its pipes nor its exit status back, so there the output and
// the status come through files.
class ShellCommand {
  public:
    explicit ShellCommand(const std::string& command);
    ~ShellCommand();
    ShellCommand(const ShellCommand&) = delete;
    ShellCommand& operator=(const ShellCommand&) = delete;

    // The next line of output with its line end; empty at the end.
    std::string line();
    // Reads to the end; the exit status, -1 when it is unknown.
    int finish();
    [[nodiscard]] const std::string& output() const { return output_; }

  private:
    std::string output_;
    bool ended_ = false;
    int status_ = -1;
#ifdef _WIN32
    bool read_more();
    std::filesystem::path folder_;
    std::size_t consumed_ = 0; // bytes of the output file taken into pending_
    std::string pending_;
#else
    std::FILE* pipe_ = nullptr;
#endif
};

// `node` with the arguments (shell words) from the source folder, ended after `limit`.
[[nodiscard]] std::string node_command(const std::string& arguments, std::chrono::seconds limit);
// Whether the machine has node at all (protocol peer tests skip without it).
[[nodiscard]] bool node_available();
// A text as one shell word.
[[nodiscard]] std::string shell_quote(const std::string& text);

} // namespace bilumo::tests
