/*
 * Checks when the secrets file is created, kept, repaired or refused. Each test puts a file in a
 * certain state in its own temporary folder, loads it, then compares the returned values with the
 * text and mode left on disk. Loading a second time shows that generated values were stored and
 * not merely returned.
 */
#include "desktop/secrets.hpp"

#include "desktop/files.hpp"
#include "tests/support/temp_folder.hpp"

#include <gtest/gtest.h>

namespace bilumo::desktop {
namespace {

using tests::mode_of;
using tests::TempFolder;

TEST(Secrets, NewFileHasBothMembersInOrderWithOwnerOnlyMode) {
    TempFolder folder;
    auto file = folder.path() / "secrets.json";
    auto secrets = load_or_create_secrets(file);
    ASSERT_TRUE(secrets) << secrets.error().message();
    // 32 bytes become 44 Base64 characters including padding, and the 7 characters of the prefix
    // make 51.
    EXPECT_EQ(secrets->app_key.size(), 51u);
    EXPECT_EQ(secrets->app_key.rfind("base64:", 0), 0u);
    EXPECT_EQ(secrets->broadcast_secret.size(), 26u);
    EXPECT_POSIX_MODE(file, 0600u);
    EXPECT_EQ(*read_file(file), "{\n  \"app_key\": \"" + secrets->app_key +
                                    "\",\n  \"broadcast_secret\": \"" + secrets->broadcast_secret +
                                    "\"\n}\n");
}

TEST(Secrets, CompleteFileIsUsedAsItIsAndNotRewritten) {
    TempFolder folder;
    auto file = folder.path() / "secrets.json";
    // Reversed members, no indentation and mode 0644 all differ from what a rewrite would produce,
    // so any rewrite would show in the text or the mode.
    const std::string text = R"({"broadcast_secret":"B","app_key":"A"})";
    ASSERT_TRUE(write_file(file, text, 0644));
    auto secrets = load_or_create_secrets(file);
    ASSERT_TRUE(secrets);
    EXPECT_EQ(secrets->app_key, "A");
    EXPECT_EQ(secrets->broadcast_secret, "B");
    EXPECT_EQ(*read_file(file), text);
    EXPECT_POSIX_MODE(file, 0644u);
}

TEST(Secrets, OnlyTheMissingMemberIsRegeneratedAndOrderRestored) {
    TempFolder folder;
    auto file = folder.path() / "secrets.json";
    // An empty string counts as missing, so only app_key is generated. That one change rewrites
    // the whole file, which also restores the member order and tightens the mode from 0644 to
    // 0600.
    ASSERT_TRUE(write_file(file, R"({"broadcast_secret": "KEEPTHISSECRET", "app_key": ""})", 0644));
    auto secrets = load_or_create_secrets(file);
    ASSERT_TRUE(secrets);
    EXPECT_EQ(secrets->broadcast_secret, "KEEPTHISSECRET");
    EXPECT_EQ(secrets->app_key.size(), 51u);
    std::string written = *read_file(file);
    EXPECT_LT(written.find("\"app_key\""), written.find("\"broadcast_secret\""));
    EXPECT_NE(written.find("\"broadcast_secret\": \"KEEPTHISSECRET\""), std::string::npos);
    EXPECT_POSIX_MODE(file, 0600u);
    // The next start reads back exactly what was written.
    auto again = load_or_create_secrets(file);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->app_key, secrets->app_key);
}

TEST(Secrets, CorruptFileIsReplacedWithNewValues) {
    TempFolder folder;
    auto file = folder.path() / "secrets.json";
    ASSERT_TRUE(write_file(file, "{not json", 0600));
    auto secrets = load_or_create_secrets(file);
    ASSERT_TRUE(secrets);
    EXPECT_EQ(secrets->broadcast_secret.size(), 26u);
    // Were the corrupt file left in place, this second load would generate another secret and the
    // two would differ.
    EXPECT_EQ(load_or_create_secrets(file)->broadcast_secret, secrets->broadcast_secret);
}

TEST(Secrets, UnwritableFolderFails) {
    TempFolder folder;
    // The parent folder does not exist and is not created by the load. The missing file alone
    // would be no failure; the write that follows is what fails.
    auto file = folder.path() / "missing" / "secrets.json";
    EXPECT_FALSE(load_or_create_secrets(file));
}

} // namespace
} // namespace bilumo::desktop
