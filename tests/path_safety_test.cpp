// Requests that try to climb out of the public file store and the unpacked client folder: dot
// segments plain, encoded and doubly encoded, backslashes, NUL, overlong UTF-8, absolute paths and
// symbolic links planted inside the folders. Nothing outside them may ever be served; files inside
// still are.
#include "tests/support/test_app.hpp"
#include "tests/support/test_browser.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace bilumo::tests {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kMarker = "OUTSIDE-THE-SERVED-FOLDERS";

class PathSafetyTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Secrets beside and above the served folders, with the extensions both kinds serve.
        for (const char* name : {"outside.png", "outside.txt", "outside.js"}) {
            app_.write_file(name, kMarker);
            app_.write_file(fs::path("storage") / name, kMarker);
            app_.write_file(fs::path("storage/app") / name, kMarker);
        }
        app_.write_file("storage/app/public/photos/inside.png", "a photo inside the store");
        app_.write_file("public/inside.txt", "a client file");
        const fs::path store = app_.data_folder() / "storage/app/public";
        // Links planted in both folders, to a file and to a folder outside. Windows lets only
        // privileged users make links; there the requests for them meet no file at all.
        std::error_code no_links;
        fs::create_symlink(app_.data_folder() / "outside.png", store / "photos/link.png", no_links);
        if (!no_links) {
            fs::create_symlink("../../../outside.png", store / "photos/relative.png");
            fs::create_symlink(app_.data_folder(), store / "escape");
            fs::create_symlink(app_.data_folder() / "outside.txt",
                               app_.public_folder() / "link.txt");
            fs::create_symlink(app_.data_folder(), app_.public_folder() / "escape");
        }
    }

    TestApp app_;
};

TEST_F(PathSafetyTest, NoRequestReachesAFileOutsideTheServedFolders) {
    // Ways of writing "..", "/" and the names; each is tried under both served folders.
    const std::vector<std::string> climbs{
        "../outside.png",
        "../../outside.png",
        "../../../outside.png",
        "..%2foutside.png",
        "..%2f..%2f..%2foutside.png",
        "%2e%2e/%2e%2e/%2e%2e/outside.png",
        "%2e%2e%2f%2e%2e%2f%2e%2e%2foutside.png",
        "%252e%252e%252f%252e%252e%252foutside.png",
        ".%2e/.%2e/.%2e/outside.png",
        "..\\..\\..\\outside.png",
        "..%5c..%5c..%5coutside.png",
        "%c0%ae%c0%ae/%c0%ae%c0%ae/%c0%ae%c0%ae/outside.png",
        "%c0%ae%c0%ae%c0%af%c0%ae%c0%ae%c0%afoutside.png",
        "photos/../../../outside.png",
        "photos/%2e%2e/%2e%2e/%2e%2e/outside.png",
        "inside.png%00/../../../outside.png",
        "../../../outside.png%00.png",
        "%2fetc%2fpasswd",
        "/etc/passwd",
        "//etc/passwd",
        "%2f%2fetc%2fpasswd",
        "C:%5cWindows%5cwin.ini",
        "photos/link.png",
        "photos/relative.png",
        "escape/outside.png",
        "escape/outside.txt",
        "escape/secrets.json",
        "link.txt",
        "escape/outside.js",
        "../outside.txt",
        "../../outside.txt",
        "..%2f..%2foutside.txt",
        "%2e%2e/outside.js",
    };
    TestBrowser browser(app_);
    int tried = 0;
    for (const std::string prefix : {"/storage/", "/", "/build/", "/storage/photos/"}) {
        for (const auto& climb : climbs) {
            const std::string target = prefix + climb;
            RequestOptions plain;
            plain.page_headers = false;
            const auto answer = browser.plain_get(target, plain);
            ++tried;
            EXPECT_EQ(answer.body.find(kMarker), std::string::npos)
                << target << " served a file outside: " << answer.describe();
            EXPECT_TRUE(answer.body.find("root:") == std::string::npos) << target;
            EXPECT_LT(answer.status, 500) << target << ": " << answer.describe();
        }
    }
    EXPECT_EQ(tried, 4 * static_cast<int>(climbs.size()));
}

TEST_F(PathSafetyTest, FilesInsideAreStillServed) {
    TestBrowser browser(app_);
    const auto photo = browser.plain_get("/storage/photos/inside.png");
    EXPECT_EQ(photo.status, 200) << photo.describe();
    EXPECT_EQ(photo.body, "a photo inside the store");
    const auto client = browser.plain_get("/inside.txt");
    EXPECT_EQ(client.status, 200) << client.describe();
    EXPECT_EQ(client.body, "a client file");
}

} // namespace
} // namespace bilumo::tests
