/*
 * Gives a test a uniquely named folder that lives as long as its TempFolder object, and reads
 * permission bits back for mode checks. Construction throws when no folder can be made, while
 * clean-up drops its errors.
 */
#include "tests/support/temp_folder.hpp"

#include "framework/crypto/crypto.hpp"

#include <sys/stat.h>

#include <cstdlib>
#include <stdexcept>
#include <vector>

namespace bilumo::tests {

TempFolder::TempFolder(const std::string& label) {
#ifdef _WIN32
    // No mkdtemp: a random name, created only if it is new.
    for (int attempt = 0; attempt < 16; ++attempt) {
        auto candidate = std::filesystem::temp_directory_path() /
                         (label + "-" + framework::crypto::random_alphanumeric(12));
        std::error_code error;
        // A name already taken returns false without an error, which leads to the next attempt.
        if (std::filesystem::create_directory(candidate, error) && !error) {
            path_ = candidate;
            return;
        }
    }
    throw std::runtime_error("cannot create a temporary folder");
#else
    std::string pattern = (std::filesystem::temp_directory_path() / (label + "-XXXXXX")).string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    // mkdtemp writes the chosen name over the X characters, so it needs a writable,
    // null-terminated copy.
    buffer.push_back('\0');
    if (::mkdtemp(buffer.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = buffer.data();
#endif
}

TempFolder::~TempFolder() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

unsigned mode_of(const std::filesystem::path& path) {
#ifdef _WIN32
    struct _stat64 info {};
    if (::_wstat64(path.c_str(), &info) != 0) return 0;
#else
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return 0;
#endif
    // Drops the file type bits: a regular file's 0100600 becomes 0600.
    return info.st_mode & 07777;
}

} // namespace bilumo::tests
