#pragma once

#include "framework/result.hpp"

#include <filesystem>
#include <string>
#include <string_view>

namespace bilumo::framework::storage {

// The public file store of a data folder: the folder served under /storage/.
[[nodiscard]] std::filesystem::path public_root(const std::filesystem::path& base_path);

// Files written under generated names, named afterwards by their stored path ("menu/Ab3....jpg":
// folder, slash, name). Paths handed to it are never trusted: each is checked to stay inside the
// root before any file is touched.
class PublicStore {
  public:
    explicit PublicStore(std::filesystem::path root) : root_(std::move(root)) {}

    [[nodiscard]] const std::filesystem::path& root() const { return root_; }

    // Writes `bytes` as `folder`/<40 random letters and digits>.<extension> and returns that
    // stored path. The file appears complete or not at all. Fails (internal) when it cannot be
    // written, or for a folder or extension that is not a plain name.
    [[nodiscard]] Result<std::string> put(std::string_view folder, std::string_view extension,
                                          std::string_view bytes) const;

    // Deletes the file; a file already gone counts as deleted. Fails with not_found for a path
    // the store refuses, internal for a file-system error.
    [[nodiscard]] Result<void> remove(std::string_view stored_path) const;

    // Where the stored path lives below the root (the file need not exist). Refused with
    // not_found: an empty path or segment, "." or "..", a "\", ":" or NUL, and a path whose
    // resolved form leaves the root (a symbolic link pointing outside included).
    [[nodiscard]] Result<std::filesystem::path> resolve(std::string_view stored_path) const;

  private:
    std::filesystem::path root_;
};

} // namespace bilumo::framework::storage
