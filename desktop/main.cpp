/*
 * Starts the desktop program with its embedded files and signal handling on.
 */
#include "desktop/startup.hpp"

int main() {
    bilumo::desktop::StartOptions options;
    options.files = bilumo::desktop::embedded_files();
    options.handle_signals = true;
    return bilumo::desktop::run(std::move(options));
}
