/*
 * Stores byte strings as files below one root and finds them again by a relative path. Both put
 * and remove pass their path through resolve, which checks it segment by segment as text and then
 * once more after symbolic links are followed. put picks a random name, writes a partial file and
 * renames it; the returned string is what remove and resolve later take. The store keeps no state
 * besides the root.
 */
#include "framework/storage/public_store.hpp"

#include "framework/crypto/crypto.hpp"

#include <algorithm>
#include <fstream>
#include <system_error>

namespace bilumo::framework::storage {

namespace fs = std::filesystem;

namespace {

// A segment that cannot climb, name a drive or stream, or hide a separator.
bool plain_segment(std::string_view segment) {
    if (segment.empty() || segment == "." || segment == "..") return false;
    // The explicit length of 3 makes the NUL part of the searched set. A "/" is not refused here,
    // so a caller that has not already split on it must check for it.
    return segment.find_first_of(std::string_view("\\:\0", 3)) == std::string_view::npos;
}

// Compares whole path components, not characters, so /data/public-old does not count as inside
// /data/public, as a string prefix test would have it.
bool is_within(const fs::path& root, const fs::path& path) {
    auto [root_end, path_end] = std::mismatch(root.begin(), root.end(), path.begin(), path.end());
    return root_end == root.end();
}

} // namespace

fs::path public_root(const fs::path& base_path) {
    return base_path / "storage" / "app" / "public";
}

Result<fs::path> PublicStore::resolve(std::string_view stored_path) const {
    if (stored_path.empty()) return Failure::not_found();
    fs::path relative;
    std::size_t start = 0;
    while (true) {
        const std::size_t slash = stored_path.find('/', start);
        // For the last segment `slash` is npos, and substr clamps the huge count to the end of the
        // text. "menu/" gives "menu" and then an empty segment, which is refused.
        const std::string_view segment = stored_path.substr(start, slash - start);
        if (!plain_segment(segment)) return Failure::not_found();
        relative /= fs::path(std::string(segment));
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    std::error_code error;
    // The root is resolved too, so both sides of the later comparison have their links followed;
    // otherwise a root reached through a link would seem not to contain its own files. The weak
    // form accepts a tail that does not exist yet, which put relies on.
    const fs::path root = fs::weakly_canonical(root_, error);
    if (error) return Failure::internal("resolving " + root_.string() + ": " + error.message());
    const fs::path full = fs::weakly_canonical(root / relative, error);
    if (error) return Failure::not_found();
    if (full == root || !is_within(root, full)) return Failure::not_found();
    return full;
}

Result<std::string> PublicStore::put(std::string_view folder, std::string_view extension,
                                     std::string_view bytes) const {
    // resolve would split a "/" into further folders, so it is refused here. A dot is refused in
    // the extension, leaving one dot in the generated name.
    if (!plain_segment(folder) || folder.find('/') != std::string_view::npos ||
        !plain_segment(extension) || extension.find_first_of("/.") != std::string_view::npos) {
        return Failure::internal("storing a file: bad folder or extension");
    }
    const std::string stored =
        std::string(folder) + "/" + crypto::random_alphanumeric(40) + "." + std::string(extension);
    auto target = resolve(stored);
    if (!target) return Failure::internal("storing " + stored + ": path leaves the store");

    std::error_code error;
    fs::create_directories(target->parent_path(), error);
    if (error) {
        return Failure::internal("creating " + target->parent_path().string() + ": " +
                                 error.message());
    }
    // Written beside its final name and renamed, so a reader never sees half a file.
    fs::path partial = *target;
    partial += ".partial";
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Closing flushes the buffer, so a write error such as a full disk may show up just here;
        // testing the stream earlier could miss it.
        out.close();
        if (!out) {
            fs::remove(partial, error);
            return Failure::internal("writing " + partial.string());
        }
    }
    fs::rename(partial, *target, error);
    if (error) {
        // A separate code keeps the rename error intact for the message below.
        std::error_code ignored;
        fs::remove(partial, ignored);
        return Failure::internal("renaming " + partial.string() + ": " + error.message());
    }
    return stored;
}

Result<void> PublicStore::remove(std::string_view stored_path) const {
    auto target = resolve(stored_path);
    if (!target) return target.error();
    std::error_code error;
    // Only files: an empty folder of the store is not something a record points to.
    if (fs::is_directory(*target, error)) return Failure::not_found();
    fs::remove(*target, error);
    if (error && error != std::errc::no_such_file_or_directory) {
        return Failure::internal("deleting " + target->string() + ": " + error.message());
    }
    return {};
}

} // namespace bilumo::framework::storage
