/*
 * Creates a uniquely named temporary folder, deletes it on destruction, and reads a path's mode
 * bits.
 */
#include "tests/support/temp_folder.hpp"

#include <sys/stat.h>

#include <cstdlib>
#include <stdexcept>
#include <vector>

namespace bilumo::tests {

TempFolder::TempFolder(const std::string& label) {
    std::string pattern = (std::filesystem::temp_directory_path() / (label + "-XXXXXX")).string();
    // mkdtemp overwrites the six X characters in place, so it needs a writable, null-terminated
    // buffer.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (::mkdtemp(buffer.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = buffer.data();
}

TempFolder::~TempFolder() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

unsigned mode_of(const std::filesystem::path& path) {
    struct stat info {};
    // A path that cannot be read gives 0, the same as a file with no mode bits set.
    if (::stat(path.c_str(), &info) != 0) return 0;
    return info.st_mode & 07777;
}

} // namespace bilumo::tests
