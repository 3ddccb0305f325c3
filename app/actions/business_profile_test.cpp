/*
 * Checks that the logo path in the database and the files on disk stay in step when a profile is
 * saved and a logo is replaced, removed or fails to be written. The tests call the actions on a
 * seeded business and a store in a temporary folder, then read the business back and look at the
 * files. Failures are provoked with a trigger that aborts updates, a store root that is a plain
 * file, and an id that was not seeded.
 */
#include "app/actions/business_profile.hpp"

#include "app/models/store_test_fixture.hpp"
#include "tests/support/temp_folder.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace bilumo::app::actions {
namespace {

namespace fs = std::filesystem;
using models::store_fixture::must;

// Header bytes followed by plain text are enough, since replace_logo passes the extension and the
// bytes on without decoding an image.
const PhotoUpload kPng{"png", std::string("\x89PNG\r\n\x1A\n", 8) + "png body"};
const PhotoUpload kJpeg{"jpg", std::string("\xFF\xD8\xFF\xE0", 4) + "jpeg body"};

// GoogleTest builds a new fixture object for each test, so the folder, the store and the business
// id are not carried from one test to the next.
class BusinessProfileTest : public models::store_fixture::StoreTest {
  protected:
    // Seeding happens in the constructor, so the base class must have its database ready by the
    // end of its own constructor, not first in SetUp.
    BusinessProfileTest() { business_ = seed_business().id; }

    // Reads the row again, so that a test sees what the database holds and not what an action
    // returned. It throws because GoogleTest's ASSERT macros need a function returning void.
    models::Business stored() {
        auto connection = read();
        auto business = must(models::find_business(*connection, business_));
        if (!business) throw std::runtime_error("business gone");
        return *business;
    }
    fs::path file_of(const std::string& stored_path) const { return store_.root() / stored_path; }
    std::size_t logo_files() const {
        const fs::path folder = store_.root() / kLogoFolder;
        // The folder may not exist before the first logo is written, and directory_iterator would
        // throw on a missing one.
        if (!fs::exists(folder)) return 0;
        return static_cast<std::size_t>(
            std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
    }
    // Makes every later write to the business fail, as a full disk or a broken file would.
    void break_business_writes() {
        // Only updates are refused, so reading still works. Setting a logo is an update too, so a
        // test must store its first logo before calling this.
        exec("CREATE TRIGGER refuse_business_writes BEFORE UPDATE ON businesses"
             " BEGIN SELECT RAISE(ABORT, 'refused by test'); END");
    }

    // Declared before `store_`, whose initialiser uses its path; members are initialised in the
    // order of declaration.
    tests::TempFolder folder_{"business-profile"};
    framework::storage::PublicStore store_{framework::storage::public_root(folder_.path())};
    std::int64_t business_ = 0;
};

TEST_F(BusinessProfileTest, SavingTheProfileNormalisesTheNumberAndLeavesTheLogoAlone) {
    const auto logo = must(replace_logo(*database_, store_, business_, kPng));
    struct Case {
        std::optional<std::string> whatsapp;
        std::optional<std::string> stored;
    };
    // The first two spellings must end as the same 13 digits: the leading 0 becomes 62, and
    // separators and the plus sign go. Empty text and no value both store none.
    const Case cases[] = {
        {"0812-3456-7890", "6281234567890"},
        {"+62 812 3456 7890", "6281234567890"},
        {"", std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        // The cases share one business, so the third also shows that empty text clears the number
        // the second one stored.
        auto saved = save_profile(*database_, business_,
                                  {"Kopi Senja Baru", "Jl. Melati 3", c.whatsapp, "en"});
        ASSERT_TRUE(saved) << saved.error().message();
        const auto business = stored();
        EXPECT_EQ(business.whatsapp, c.stored) << c.whatsapp.value_or("(none)");
        EXPECT_EQ(business.name, "Kopi Senja Baru");
        EXPECT_EQ(business.address, "Jl. Melati 3");
        EXPECT_EQ(business.locale, "en");
        EXPECT_EQ(business.logo_path, logo.logo_path);
        EXPECT_EQ(business.timezone, "Asia/Jakarta");
    }
    EXPECT_TRUE(fs::exists(file_of(*logo.logo_path)));
    EXPECT_EQ(save_profile(*database_, 9999, {"X", "", std::nullopt, "id"}).error().kind,
              Failure::Kind::not_found);
}

TEST_F(BusinessProfileTest, ReplacingTheLogoDeletesThePreviousFileAndRemovingClearsIt) {
    const auto first = must(replace_logo(*database_, store_, business_, kPng));
    ASSERT_TRUE(first.logo_path);
    const std::string first_path = *first.logo_path;
    // logos/ + 40 letters and digits + .png
    ASSERT_EQ(first_path.size(), std::string("logos/").size() + 40 + 4) << first_path;
    EXPECT_TRUE(first_path.starts_with("logos/"));
    EXPECT_TRUE(first_path.ends_with(".png"));

    // A different extension and different bytes show that the new upload is stored, not the old
    // file kept under a new name.
    const auto second = must(replace_logo(*database_, store_, business_, kJpeg));
    ASSERT_TRUE(second.logo_path);
    EXPECT_TRUE(second.logo_path->ends_with(".jpg"));
    EXPECT_EQ(stored().logo_path, second.logo_path);
    EXPECT_FALSE(fs::exists(file_of(first_path))) << "the replaced logo's file is deleted";
    {
        // Closed again before the removal: Windows deletes no file that is still open.
        std::ifstream kept(file_of(*second.logo_path), std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), kJpeg.bytes);
    }

    auto removed = remove_logo(*database_, store_, business_);
    ASSERT_TRUE(removed) << removed.error().message();
    EXPECT_FALSE(stored().logo_path);
    EXPECT_EQ(logo_files(), 0u);
    // There is no previous path this time, so no file deletion is registered.
    EXPECT_TRUE(remove_logo(*database_, store_, business_)) << "removing no logo succeeds";
}

TEST_F(BusinessProfileTest, AFailedDatabaseWriteKeepsTheOldLogoAndLeavesNoNewFile) {
    const auto old = must(replace_logo(*database_, store_, business_, kPng));
    break_business_writes();

    auto replaced = replace_logo(*database_, store_, business_, kJpeg);
    ASSERT_FALSE(replaced);
    EXPECT_EQ(replaced.error().kind, Failure::Kind::internal);
    // Removal fails at the same update, before the deletion of the old file is registered, so that
    // file must survive this as well.
    auto removed = remove_logo(*database_, store_, business_);
    ASSERT_FALSE(removed);

    EXPECT_EQ(stored().logo_path, old.logo_path);
    EXPECT_TRUE(fs::exists(file_of(*old.logo_path)));
    // The failed result carries no path for the new file, so counting the folder is what shows
    // that it is gone.
    EXPECT_EQ(logo_files(), 1u) << "the new file is removed again";
}

TEST_F(BusinessProfileTest, AStoreThatCannotWriteChangesNothing) {
    const auto old = must(replace_logo(*database_, store_, business_, kPng));
    // A store whose root is a plain file can write nothing below it.
    const fs::path blocked = folder_.path() / "blocked";
    // The temporary stream closes at the end of the statement, so the file is on disk before the
    // store is used.
    std::ofstream(blocked) << "not a folder";
    const framework::storage::PublicStore broken(blocked);

    // This fails while the file is being stored, before a transaction begins.
    auto replaced = replace_logo(*database_, broken, business_, kJpeg);
    ASSERT_FALSE(replaced);
    EXPECT_EQ(replaced.error().kind, Failure::Kind::internal);
    EXPECT_EQ(stored().logo_path, old.logo_path);
    EXPECT_TRUE(fs::exists(file_of(*old.logo_path)));
}

TEST_F(BusinessProfileTest, ALogoForAMissingBusinessIsNotFoundAndLeavesNoFile) {
    auto replaced = replace_logo(*database_, store_, 9999, kPng);
    ASSERT_FALSE(replaced);
    EXPECT_EQ(replaced.error().kind, Failure::Kind::not_found);
    // The file is written before the business is looked up, so zero files means it was removed
    // again.
    EXPECT_EQ(logo_files(), 0u);
}

} // namespace
} // namespace bilumo::app::actions
