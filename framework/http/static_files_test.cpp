/*
 * Runs path resolution, serving and media types against real files. The fixture builds a new tree
 * under the system's temporary folder for each test: a public root, files beside it that no
 * request may reach and, where the platform allows, links leading inside and outside. Resolved
 * paths are compared in canonical form, and refusals must come back as not_found. The media types
 * depend on the name alone, so their test runs without the fixture.
 */
#include "framework/http/static_files.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

namespace bilumo::framework::http {
namespace {

namespace fs = std::filesystem;

// A public folder with a secret file beside it, and links that lead inside and outside.
class StaticFilesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id keeps test programs running at the same time apart. Tests within one
        // process share the name, so the folder is emptied first in case an earlier run ended
        // before TearDown.
        base_ = fs::temp_directory_path() / ("bilumo-static-" + std::to_string(::getpid()));
        fs::remove_all(base_);
        root_ = base_ / "public";
        fs::create_directories(root_ / "build" / "assets");
        fs::create_directories(root_ / "empty-dir");
        fs::create_directories(base_ / "private");
        write(root_ / "index.html", "<!doctype html>");
        write(root_ / "build" / "assets" / "app-1a2b.js", "console.log(1)");
        write(root_ / "a b.txt", "spaced");
        write(base_ / "secret.txt", "secret");
        write(base_ / "private" / "key.pem", "key");
        // Windows lets only privileged users make symbolic links; there the link cases drop out.
        std::error_code no_links;
        // This link doubles as the probe: its error code decides links_, and the two links after
        // it use the throwing overloads, so a later failure stops the test.
        fs::create_symlink(root_ / "index.html", root_ / "home.html", no_links);
        links_ = !no_links;
        if (links_) {
            fs::create_symlink(base_ / "secret.txt", root_ / "leak.txt");
            fs::create_directory_symlink(base_ / "private", root_ / "private");
        }
    }
    void TearDown() override { fs::remove_all(base_); }

    // The temporary stream closes at the end of the statement, so the content is on disk before a
    // test reads it. The parent folder must exist, because ofstream creates none.
    static void write(const fs::path& path, std::string_view content) {
        std::ofstream(path) << content;
    }

    fs::path base_;
    bool links_ = false;
    fs::path root_;
};

TEST_F(StaticFilesTest, ResolvesFilesInsideTheRoot) {
    struct Case {
        std::string_view request;
        fs::path expected; // relative to the root
    };
    const Case cases[] = {
        {"index.html", "index.html"},
        {"/index.html", "index.html"},
        {"build/assets/app-1a2b.js", "build/assets/app-1a2b.js"},
        {"/build//assets/app-1a2b.js", "build/assets/app-1a2b.js"},
        {"a%20b.txt", "a b.txt"},
        {"home.html", "index.html"}, // a link that stays inside is followed
    };
    for (const auto& c : cases) {
        if (!links_ && c.request == "home.html") continue;
        auto resolved = resolve_static_file(root_, c.request);
        ASSERT_TRUE(resolved.has_value()) << c.request << ": " << resolved.error().message();
        // Both sides must be canonical: the temporary folder may itself sit behind a link, and
        // home.html resolves to the index.html it points to.
        EXPECT_EQ(*resolved, fs::canonical(root_ / c.expected)) << c.request;
    }
}

TEST_F(StaticFilesTest, RefusesEverythingThatLeavesTheRootOrIsNoFile) {
    // Kept in a named string because the table holds only views. Joining an absolute path to the
    // root with the path operator "/" would drop the root, which this case and "/etc/passwd" guard
    // against.
    const std::string absolute = (base_ / "secret.txt").string();
    // The encoded cases check that the rules apply after decoding: "..%2fsecret.txt" is one
    // segment as sent but holds "../secret.txt" once decoded. "index.html%00.png" would open
    // index.html if a C function cut the name at the NUL.
    const std::string_view cases[] = {
        "../secret.txt",
        "/../secret.txt",
        "build/../../secret.txt",
        "build/../index.html", // ".." is refused even when it would stay inside
        "./index.html",
        "%2e%2e/secret.txt",
        "%2E%2E/secret.txt",
        "..%2fsecret.txt",
        "build%2f..%2f..%2fsecret.txt",
        "..%5csecret.txt",
        "c:%5cwindows",
        "index.html%00.png",
        "/etc/passwd",
        "//etc/passwd",
        absolute,
        "leak.txt",
        "private/key.pem",
        "build",
        "empty-dir",
        "",
        "/",
        "missing.js",
        "index.html/more",
        "bad%zzescape",
    };
    // Without links, leak.txt and private/key.pem are simply missing below the root, so they give
    // the same answer and need no skip.
    for (const auto& request : cases) {
        auto resolved = resolve_static_file(root_, request);
        ASSERT_FALSE(resolved.has_value()) << request << " resolved to " << resolved.value();
        EXPECT_EQ(resolved.error().kind, Failure::Kind::not_found) << request;
    }
}

TEST_F(StaticFilesTest, ServesWithTypeLengthAndOptionalCaching) {
    auto plain = serve_static_file(root_, "build/assets/app-1a2b.js");
    ASSERT_TRUE(plain.has_value());
    EXPECT_EQ(plain->status, 200);
    EXPECT_EQ(plain->headers.get("Content-Type"), "text/javascript; charset=utf-8");
    EXPECT_EQ(plain->headers.get("Cache-Control"), std::nullopt);
    // The body holds a path and a size rather than the content, so the length is known before the
    // file is read; here it is 14 bytes.
    const auto* file = std::get_if<FileBody>(&plain->body);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->size, std::string_view("console.log(1)").size());
    EXPECT_EQ(file->path, fs::canonical(root_ / "build/assets/app-1a2b.js"));

    auto cached =
        serve_static_file(root_, "index.html", {.cache_control = "public, max-age=604800"});
    ASSERT_TRUE(cached.has_value());
    EXPECT_EQ(cached->headers.get("Cache-Control"), "public, max-age=604800");
    EXPECT_EQ(cached->headers.get("Content-Type"), "text/html; charset=utf-8");

    EXPECT_FALSE(serve_static_file(root_, "../secret.txt").has_value());
    // A root that does not exist is reported as a failed result, not as an exception.
    EXPECT_FALSE(serve_static_file(base_ / "no-such-root", "index.html").has_value());
}

TEST(ContentTypeTest, FollowsTheLastExtensionOfTheLastSegment) {
    struct Case {
        std::string_view name;
        std::string_view type;
    };
    // "app.js.map" counts as map, not js. The dot in "v1.2/README" belongs to a folder and must
    // not count, and "trailing." has an empty extension, so both fall back to the default.
    const Case cases[] = {
        {"app.mjs", "text/javascript; charset=utf-8"},
        {"APP.JS", "text/javascript; charset=utf-8"},
        {"style.css", "text/css; charset=utf-8"},
        {"app.js.map", "application/json"},
        {"manifest.json", "application/json"},
        {"icon.svg", "image/svg+xml"},
        {"photo.JPEG", "image/jpeg"},
        {"photo.jpg", "image/jpeg"},
        {"photo.webp", "image/webp"},
        {"favicon.ico", "image/x-icon"},
        {"font.woff2", "font/woff2"},
        {"site.webmanifest", "application/manifest+json"},
        {"robots.txt", "text/plain; charset=utf-8"},
        {"archive.tar.gz", "application/octet-stream"},
        {"README", "application/octet-stream"},
        {"v1.2/README", "application/octet-stream"},
        {"trailing.", "application/octet-stream"},
    };
    for (const auto& c : cases) EXPECT_EQ(content_type_for(c.name), c.type) << c.name;
}

} // namespace
} // namespace bilumo::framework::http
