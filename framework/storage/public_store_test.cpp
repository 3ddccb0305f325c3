/*
 * Exercises PublicStore against real files in a temporary folder: writing and deleting, refusing
 * names that are not plain, and keeping resolved paths inside the root. Each test gets its own
 * fixture, so files from one test are not seen by another.
 */
#include "framework/storage/public_store.hpp"

#include "tests/support/temp_folder.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>

namespace bilumo::framework::storage {
namespace {

namespace fs = std::filesystem;

std::string read_file(const fs::path& path) {
    // Binary mode keeps Windows from translating line ends; a file that cannot be opened reads as
    // empty text.
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class PublicStoreTest : public ::testing::Test {
  protected:
    // Must be declared before store_, whose root is built from this folder's path.
    tests::TempFolder folder_{"public-store"};
    PublicStore store_{public_root(folder_.path())};
};

TEST_F(PublicStoreTest, PutWritesUnderAFreshRandomNameAndRemoveDeletes) {
    // The literal is split because a, b and c are hex digits and would be read as part of the \xFF
    // escape; 6 counts three bytes and three letters.
    auto first = store_.put("menu", "jpg",
                            std::string("\xFF\xD8\xFF"
                                        "abc",
                                        6));
    // This second file is also one of the two directory entries counted below.
    auto second = store_.put("menu", "jpg", "x");
    ASSERT_TRUE(first) << first.error().message();
    ASSERT_TRUE(second);
    EXPECT_TRUE(std::regex_match(*first, std::regex("menu/[A-Za-z0-9]{40}\\.jpg")));
    EXPECT_NE(*first, *second);
    const fs::path file = folder_.path() / "storage/app/public" / *first;
    EXPECT_EQ(read_file(file), std::string("\xFF\xD8\xFF"
                                           "abc",
                                           6));
    // Nothing half-written is left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator()),
              2);

    ASSERT_TRUE(store_.remove(*first));
    EXPECT_FALSE(fs::exists(file));
    EXPECT_TRUE(store_.remove(*first)) << "a file already gone counts as deleted";
}

TEST_F(PublicStoreTest, PutRefusesFoldersAndExtensionsThatAreNotPlainNames) {
    for (const char* folder : {"", "..", "a/b", "a\\b"}) {
        EXPECT_FALSE(store_.put(folder, "jpg", "x")) << folder;
    }
    for (const char* extension : {"", "x/y", "tar.gz"}) {
        EXPECT_FALSE(store_.put("menu", extension, "x")) << extension;
    }
}

TEST_F(PublicStoreTest, ResolveRefusesEveryWayOutOfTheRoot) {
    fs::create_directories(store_.root() / "menu");
    fs::create_directories(folder_.path() / "secret");
    // A real file outside the root, so a refusal cannot be explained by a missing target.
    std::ofstream(folder_.path() / "secret" / "key.txt") << "k";
    // Windows lets only privileged users make symbolic links; there the link cases drop out.
    std::error_code no_links;
    // The error_code overload reports failure instead of throwing, and a set no_links skips the
    // link cases below.
    fs::create_symlink(folder_.path() / "secret", store_.root() / "menu" / "link", no_links);

    // "menu/../../x" climbs two levels from a depth of one, and "menu/" ends in an empty segment.
    // "menu/link/key.txt" has only plain segments, so just following the link shows that it leaves
    // the root.
    const char* refused[] = {
        "",         "/",           "../secret/key.txt", "menu/../../x", "menu//a.jpg",
        "menu/./a", "menu\\a.jpg", "c:a.jpg",           "menu/",        "menu/link/key.txt"};
    for (const char* path : refused) {
        if (no_links && std::string_view(path) == "menu/link/key.txt") continue;
        auto resolved = store_.resolve(path);
        EXPECT_FALSE(resolved) << path;
        if (!resolved) {
            EXPECT_EQ(resolved.error().kind, Failure::Kind::not_found) << path;
        }
    }
    // The explicit length 8 keeps the NUL and the b; without it the string would end at "menu/a",
    // an ordinary path.
    EXPECT_FALSE(store_.resolve(std::string("menu/a\0b", 8)));
    if (!no_links) {
        EXPECT_FALSE(store_.remove("menu/link/key.txt"));
    }
    EXPECT_TRUE(fs::exists(folder_.path() / "secret" / "key.txt"));

    // Guards against a resolve() that refuses everything; a.jpg was never created, so this also
    // shows that the file need not exist.
    auto inside = store_.resolve("menu/a.jpg");
    ASSERT_TRUE(inside);
    EXPECT_EQ(inside->filename(), "a.jpg");
}

} // namespace
} // namespace bilumo::framework::storage
