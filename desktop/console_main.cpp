/*
 * Connects the console commands to the real process: its arguments, its standard streams and the
 * embedded client files. Exceptions that escape a command are reported on the error stream and end
 * in exit code 1.
 */
#include "desktop/console.hpp"

#include <exception>
#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    try {
        // Skips the program name, so the first element is the command.
        const std::vector<std::string> arguments(argv + 1, argv + argc);
        bilumo::desktop::ConsoleOptions options;
        options.files = bilumo::desktop::embedded_files();
        options.input = &std::cin;
        options.output = &std::cout;
        options.errors = &std::cerr;
        return bilumo::desktop::run_console(arguments, std::move(options));
    } catch (const std::exception& failure) {
        std::cerr << "bilumo-console: " << failure.what() << "\n";
    } catch (...) {
        std::cerr << "bilumo-console: unknown failure\n";
    }
    return 1;
}
