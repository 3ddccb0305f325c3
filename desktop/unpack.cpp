/*
 * Writes the embedded client into the data folder, and only when the build has changed. The
 * SHA-256 of the manifest stands for the whole build: unpack_client compares it with the stored
 * .version, and on a difference deletes the public folder, writes the files again and stores the
 * new hash. The other embedded files are not hashed, so a change that leaves the manifest as it
 * was does not cause unpacking.
 */
#include "desktop/unpack.hpp"

#include "desktop/files.hpp"
#include "framework/crypto/crypto.hpp"

#include <system_error>

namespace bilumo::desktop {

namespace fs = std::filesystem;

namespace {

const EmbeddedFile* find(std::span<const EmbeddedFile> files, std::string_view path) {
    for (const auto& file : files) {
        if (file.path == path) return &file;
    }
    return nullptr;
}

std::string_view as_text(std::span<const unsigned char> bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// An embedded path must stay below "public/": the build controls it, but a bad glob should fail
// loudly rather than write elsewhere.
bool safe_relative(std::string_view path) {
    // Joining an absolute path to a folder drops the folder, so "public//x", which leaves "/x",
    // must be refused here. The loop compares whole parts: "a..b" passes, "build/../x" does not.
    if (path.empty() || path.front() == '/') return false;
    for (const auto& part : fs::path(std::string(path))) {
        if (part == ".." || part == ".") return false;
    }
    return true;
}

} // namespace

std::string_view page_template(std::span<const EmbeddedFile> files) {
    const EmbeddedFile* file = find(files, "views/app.html");
    return file == nullptr ? std::string_view() : as_text(file->bytes);
}

Result<std::string> client_build_hash(std::span<const EmbeddedFile> files) {
    const EmbeddedFile* manifest = find(files, "public/build/manifest.json");
    if (manifest == nullptr) manifest = find(files, "public/build/.vite/manifest.json");
    if (manifest == nullptr) return Failure::internal(kNoScreensMessage);
    return framework::crypto::sha256_hex(as_text(manifest->bytes));
}

Result<bool> unpack_client(std::span<const EmbeddedFile> files, const fs::path& data_folder) {
    auto hash = client_build_hash(files);
    // Checked before anything is deleted, so a build without a manifest leaves an existing folder
    // as it is.
    if (!hash) return hash.error();

    const fs::path public_folder = data_folder / "public";
    const fs::path version_file = public_folder / ".version";
    if (auto current = read_file(version_file); current && *current == *hash) return false;

    std::error_code error;
    // A folder that does not exist yet is no error for remove_all, so a first start passes through
    // here too.
    fs::remove_all(public_folder, error);
    if (error)
        return Failure::internal("remove " + public_folder.string() + ": " + error.message());
    if (auto made = make_folder(public_folder, 0755); !made) return made.error();

    for (const auto& file : files) {
        if (file.path.substr(0, 7) != "public/") continue;
        std::string_view relative = file.path.substr(7);
        if (!safe_relative(relative))
            return Failure::internal("embedded path " + std::string(file.path) + " is unsafe");
        fs::path target = public_folder / fs::path(std::string(relative));
        if (auto made = make_folder(target.parent_path(), 0755); !made) return made.error();
        if (auto written = write_file(target, as_text(file.bytes), 0644); !written)
            return written.error();
    }
    // Written last: an interrupted unpacking leaves no .version and is redone next start.
    if (auto written = write_file(version_file, *hash, 0644); !written) return written.error();
    return true;
}

} // namespace bilumo::desktop
