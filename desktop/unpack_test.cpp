/*
 * Checks how the embedded client gets into the public folder of a data folder and when that work
 * is skipped. Files stands in for the embedded set, and each test changes it or the folder between
 * two calls of unpack_client. The decision rests on .version, which holds the hash of the
 * manifest, so the tests vary the manifest or that file and look at the returned flag and at what
 * is left on disk.
 */
#include "desktop/unpack.hpp"

#include "desktop/files.hpp"
#include "framework/crypto/crypto.hpp"
#include "tests/support/temp_folder.hpp"

#include <gtest/gtest.h>

#include <map>

namespace bilumo::desktop {
namespace {

namespace fs = std::filesystem;
using tests::mode_of;
using tests::TempFolder;

// An embedded file set made of strings the test owns.
class Files {
  public:
    // An existing path gets the new bytes, which is how a test swaps the manifest.
    void add(std::string path, std::string bytes) { contents_[std::move(path)] = std::move(bytes); }
    void remove(const std::string& path) { contents_.erase(path); }
    // Rebuilds the list on each call. The result points into this object, so it must be fetched
    // again after add or remove and must not outlive the object.
    std::span<const EmbeddedFile> view() {
        files_.clear();
        for (const auto& [path, bytes] : contents_) {
            files_.push_back(
                {path, {reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()}});
        }
        return files_;
    }

  private:
    std::map<std::string, std::string> contents_;
    std::vector<EmbeddedFile> files_;
};

Files client_build() {
    Files files;
    files.add("public/build/.vite/manifest.json",
              R"({"resources/js/app.tsx":{"file":"assets/app-1.js"}})");
    files.add("public/build/assets/app-1.js", "console.log(1)");
    files.add("public/favicon.ico", "icon");
    return files;
}

TEST(Unpack, WithoutManifestTheBuildHasNoScreens) {
    TempFolder data;
    Files files;
    // A set with files but no manifest, so the failure comes from the missing manifest and not
    // from an empty set.
    files.add("public/favicon.ico", "icon");
    auto result = unpack_client(files.view(), data.path());
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message(),
              "this build of Bilumo has no screens: build it with desktop/build.sh");
}

TEST(Unpack, FirstStartWritesEveryFileWithModesAndVersionLast) {
    TempFolder data;
    Files files = client_build();
    auto result = unpack_client(files.view(), data.path());
    ASSERT_TRUE(result) << result.error().message();
    EXPECT_TRUE(*result);
    const fs::path public_folder = data.path() / "public";
    EXPECT_EQ(*read_file(public_folder / "build/assets/app-1.js"), "console.log(1)");
    EXPECT_POSIX_MODE(public_folder / "build/assets/app-1.js", 0644u);
    EXPECT_POSIX_MODE(public_folder / "build/assets", 0755u);
    // The hash covers the exact bytes of the manifest, so even a change of spacing there would
    // count as a new build.
    EXPECT_EQ(
        *read_file(public_folder / ".version"),
        framework::crypto::sha256_hex(R"({"resources/js/app.tsx":{"file":"assets/app-1.js"}})"));
    EXPECT_EQ(read_file(public_folder / ".version")->size(), 64u);
}

TEST(Unpack, UnchangedBuildLeavesTheFolderUntouched) {
    TempFolder data;
    Files files = client_build();
    ASSERT_TRUE(unpack_client(files.view(), data.path()));
    // A file the user (or nobody) added survives, which shows nothing was rewritten.
    ASSERT_TRUE(write_file(data.path() / "public/extra.txt", "mine", 0644));
    auto again = unpack_client(files.view(), data.path());
    ASSERT_TRUE(again);
    // False means that the version matched and nothing was unpacked; it is a success, not a
    // failure.
    EXPECT_FALSE(*again);
    EXPECT_TRUE(fs::exists(data.path() / "public/extra.txt"));
}

TEST(Unpack, ChangedManifestReplacesTheWholeFolder) {
    TempFolder data;
    Files files = client_build();
    ASSERT_TRUE(unpack_client(files.view(), data.path()));
    // The new build drops app-1.js, adds app-2.js and replaces the manifest. Only the last of
    // these changes the hash; the old script must then vanish, since leftovers are not merged with
    // the new files.
    files.remove("public/build/assets/app-1.js");
    files.add("public/build/assets/app-2.js", "console.log(2)");
    files.add("public/build/.vite/manifest.json",
              R"({"resources/js/app.tsx":{"file":"assets/app-2.js"}})");
    auto again = unpack_client(files.view(), data.path());
    ASSERT_TRUE(again);
    EXPECT_TRUE(*again);
    EXPECT_FALSE(fs::exists(data.path() / "public/build/assets/app-1.js"));
    EXPECT_TRUE(fs::exists(data.path() / "public/build/assets/app-2.js"));
}

TEST(Unpack, VersionThatDiffersOnlyByALineEndCausesUnpacking) {
    TempFolder data;
    Files files = client_build();
    ASSERT_TRUE(unpack_client(files.view(), data.path()));
    auto version = *read_file(data.path() / "public/.version");
    // The stored text grows from 64 to 65 characters. It must match exactly, without trimming, so
    // the same build is unpacked again and the file is restored.
    ASSERT_TRUE(write_file(data.path() / "public/.version", version + "\n", 0644));
    auto again = unpack_client(files.view(), data.path());
    ASSERT_TRUE(again);
    EXPECT_TRUE(*again);
    EXPECT_EQ(*read_file(data.path() / "public/.version"), version);
}

TEST(Unpack, PlainManifestLocationIsPreferred) {
    Files files = client_build();
    // Both locations now hold a manifest with different bytes, so the hash tells which one was
    // read.
    files.add("public/build/manifest.json", "{}");
    auto hash = client_build_hash(files.view());
    ASSERT_TRUE(hash);
    EXPECT_EQ(*hash, framework::crypto::sha256_hex("{}"));
}

} // namespace
} // namespace bilumo::desktop
