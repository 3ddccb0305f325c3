// The business profile and logo through the real HTTP stack: the page, saving with its rules,
// uploading, replacing and removing the logo, and who may do it.
#include "tests/support/multipart.hpp"
#include "tests/support/shop.hpp"
#include "tests/support/test_app.hpp"
#include "tests/support/test_browser.hpp"

#include <gtest/gtest.h>

#include <boost/json.hpp>

#include <filesystem>
#include <string>

// Request options are written with designated initializers; the rest keep their defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace bilumo::tests {
namespace {

namespace json = boost::json;
using app::models::Role;

// The explicit lengths here and below cover just the signature bytes. What follows is plain text,
// so these uploads pass only as long as the server goes by the leading bytes and does not decode
// the image.
const std::string kPng = std::string("\x89PNG\r\n\x1A\n", 8) + "a tiny png";
const std::string kJpeg = std::string("\xFF\xD8\xFF\xE0", 4) + "a tiny jpeg";
// 4,194,304 bytes, or 4 MiB. It has to match the limit the server applies, as the tests below
// upload exactly this much and one byte more.
constexpr std::size_t kLogoLimit = 4096 * 1024;
// The logo form: one file part, possibly empty.
std::string logo_body(const std::string& file_name, const std::string& bytes) {
    // The part is declared as application/octet-stream whatever it holds, so the server gets no
    // hint of the image type from the form.
    return Multipart().file("logo", file_name, bytes, "application/octet-stream").body();
}

class BusinessSettingsTest : public ::testing::Test {
  protected:
    // By default the answer is the redirect itself, for checking its location; with `follow` it is
    // the page behind it, where the field errors are.
    BrowserResponse upload(const std::string& file_name, const std::string& bytes,
                           bool follow = false) {
        return shop_.owner().send("POST", "/settings/business/logo", logo_body(file_name, bytes),
                                  Multipart::content_type(), {.follow = follow});
    }
    json::object business_prop() {
        auto page = shop_.owner().visit("/settings/business");
        // EXPECT and not ASSERT, because ASSERT returns without a value and so cannot be used in a
        // function that returns one.
        EXPECT_EQ(page.component(), "Settings/Business") << page.describe();
        return page.prop("business").as_object();
    }
    std::string logo_url() {
        // The object is held in a local because `url` refers into it. A null URL, meaning no logo,
        // becomes an empty string.
        const auto business = business_prop();
        const auto& url = business.at("logo_url");
        return url.is_null() ? std::string() : std::string(url.as_string());
    }
    std::size_t logo_files() const {
        const auto folder = app_.data_folder() / "storage/app/public/logos";
        // A missing folder counts as no files; without this check directory_iterator would throw.
        if (!std::filesystem::exists(folder)) return 0;
        return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(folder),
                                                      std::filesystem::directory_iterator()));
    }

    TestApp app_;
    Shop shop_{app_};
};

TEST_F(BusinessSettingsTest, SavingTheProfileAppliesEachRuleAndGoesBackWithAToast) {
    auto& owner = shop_.owner();
    // A body that passes every rule. Each case replaces one field of a copy, so an error can only
    // come from that field.
    const json::object valid{{"name", "Kopi Senja Baru"},
                             {"address", "Jl. Melati 3"},
                             {"whatsapp", "0812-3456-7890"},
                             {"locale", "en"}};
    struct Case {
        const char* name;
        const char* field;
        json::value value;
        const char* error_field; // nullptr: accepted
        const char* message;
    };
    // The name is tried on both sides of its limit, at 80 and 81 characters, and spaces alone
    // count as empty. 620812345678 has the right prefix and a plausible length and is still
    // refused, with a 0 after the 62; 6281234 has only seven digits.
    const Case cases[] = {
        {"empty name", "name", "   ", "name", "NAME_REQUIRED"},
        {"81-character name", "name", json::string(81, 'n'), "name",
         "The name field must not be greater than 80 characters."},
        {"80-character name", "name", json::string(80, 'n'), nullptr, nullptr},
        {"long address", "address", json::string(201, 'a'), "address",
         "The address field must not be greater than 200 characters."},
        {"invalid number", "whatsapp", "620812345678", "whatsapp", "INVALID_PHONE"},
        {"too short a number", "whatsapp", "6281234", "whatsapp", "INVALID_PHONE"},
        {"no locale", "locale", nullptr, "locale", "The locale field is required."},
        {"unknown locale", "locale", "fr", "locale", "The selected locale is invalid."},
    };
    for (const auto& c : cases) {
        // Read again for each case, since the accepted 80-character name changes what is stored.
        // The visit also makes this page the one that the save goes back to.
        const std::string before(
            owner.visit("/settings/business").prop("business").at("name").as_string());
        json::object body = valid;
        body[c.field] = c.value;
        auto answer = owner.put("/settings/business", body, {.follow = true});
        ASSERT_EQ(answer.component(), "Settings/Business") << c.name << " " << answer.describe();
        if (c.error_field == nullptr) {
            EXPECT_TRUE(answer.errors().empty())
                << c.name << " " << json::serialize(answer.errors());
            continue;
        }
        ASSERT_TRUE(answer.errors().contains(c.error_field))
            << c.name << " " << json::serialize(answer.errors());
        EXPECT_EQ(answer.errors().at(c.error_field).as_string(), c.message) << c.name;
        EXPECT_EQ(answer.prop("business").at("name").as_string(), before)
            << c.name << ": a refused save changes nothing";
    }

    owner.visit("/settings/business");
    // The redirect is not followed here, so that its status and location can be checked. 303 makes
    // the browser fetch the page with GET after the PUT.
    auto saved = owner.put("/settings/business", valid);
    EXPECT_EQ(saved.status, 303) << saved.describe();
    EXPECT_EQ(saved.location(), "/settings/business") << "back where the form was";
    auto page = owner.visit("/settings/business");
    EXPECT_EQ(page.flash().at("success").as_string(), "settings:business.saved");
    const auto& business = page.prop("business");
    EXPECT_EQ(business.at("name").as_string(), "Kopi Senja Baru");
    EXPECT_EQ(business.at("address").as_string(), "Jl. Melati 3");
    // The separators are dropped and the leading 0 becomes the country code: 0812-3456-7890 is
    // stored as 6281234567890.
    EXPECT_EQ(business.at("whatsapp").as_string(), "6281234567890");
    EXPECT_EQ(business.at("locale").as_string(), "en");

    // An empty or null number clears it.
    for (const json::value& cleared : {json::value(""), json::value(nullptr)}) {
        json::object body = valid;
        body["whatsapp"] = cleared;
        ASSERT_TRUE(owner.put("/settings/business", body).is_redirect());
        EXPECT_TRUE(business_prop().at("whatsapp").is_null()) << json::serialize(cleared);
        // Puts the number back, so the second round has something to clear. Without it null would
        // pass merely because the empty string had already done the work.
        ASSERT_TRUE(owner.put("/settings/business", valid).is_redirect());
    }
}

TEST_F(BusinessSettingsTest, ASecondLogoReplacesTheFirstWhoseFileIsThenGone) {
    auto first = upload("logo.png", kPng);
    EXPECT_EQ(first.location(), "/settings/business") << first.describe();
    auto page = shop_.owner().visit("/settings/business");
    EXPECT_EQ(page.flash().at("success").as_string(), "settings:business.logoSaved");
    // Copied out of the page, because `page` is assigned again below while this URL is still
    // needed.
    const std::string first_url(page.prop("business").at("logo_url").as_string());
    ASSERT_TRUE(first_url.starts_with("/storage/logos/")) << first_url;
    EXPECT_TRUE(first_url.ends_with(".png"));
    TestBrowser guest(app_.port());
    EXPECT_EQ(guest.plain_get(first_url).body, kPng) << "logos are served without sign-in";

    // Sent under a misleading name: the stored name follows the content.
    ASSERT_TRUE(upload("logo.png", kJpeg).is_redirect());
    // A new upload gets a new URL, so a browser that cached the first logo does not go on showing
    // it. The .jpg ending comes from the bytes, as the file was sent as logo.png.
    const std::string second_url = logo_url();
    EXPECT_NE(second_url, first_url);
    EXPECT_TRUE(second_url.ends_with(".jpg")) << second_url;
    EXPECT_EQ(guest.plain_get(second_url).status, 200);
    auto old = guest.plain_get(first_url);
    EXPECT_EQ(old.status, 404);
    EXPECT_NE(old.body.find("PHOTO_NOT_FOUND"), std::string::npos) << old.body;
    // Counted on disk as well, since a 404 alone would not show that the replaced file was
    // deleted.
    EXPECT_EQ(logo_files(), 1u);

    auto removed = shop_.owner().delete_("/settings/business/logo");
    EXPECT_EQ(removed.location(), "/settings/business") << removed.describe();
    page = shop_.owner().visit("/settings/business");
    EXPECT_EQ(page.flash().at("success").as_string(), "settings:business.logoRemoved");
    EXPECT_TRUE(page.prop("business").at("logo_url").is_null());
    EXPECT_EQ(guest.plain_get(second_url).status, 404);
    EXPECT_EQ(shop_.owner().delete_("/settings/business/logo").location(), "/settings/business")
        << "removing no logo succeeds the same way";
}

TEST_F(BusinessSettingsTest, ALogoThatIsMissingNotAnImageOrTooLargeIsRefused) {
    // A good logo is in place first, so the checks after the loop can tell that the refused
    // uploads neither replaced nor removed it.
    ASSERT_TRUE(upload("logo.png", kPng).is_redirect());
    const std::string kept = logo_url();
    // The filler makes up the difference: 15 bytes of kJpeg and 4,194,289 of 'x' give exactly
    // 4,194,304.
    const std::string at_limit = kJpeg + std::string(kLogoLimit - kJpeg.size(), 'x');
    struct Case {
        const char* name;
        std::string file_name;
        std::string bytes;
        const char* code;
    };
    // The oversized files begin with a valid JPEG signature, so size is the only reason to refuse
    // them, and the PDF is small, so its content is.
    const Case cases[] = {
        {"no file chosen", "", "", "INVALID_PHOTO"},
        {"a pdf named png", "logo.png", "%PDF-1.4\n" + std::string(100, 'x'), "INVALID_PHOTO"},
        {"one byte over the limit", "big.jpg", at_limit + "x", "PHOTO_TOO_LARGE"},
        // A phone camera's photo, past what the body reader keeps of one file: still the field's
        // error, not an error page that loses the form.
        {"a 30 MiB phone photo", "camera.jpg", kJpeg + std::string(30 * 1024 * 1024, 'x'),
         "PHOTO_TOO_LARGE"},
    };
    for (const auto& c : cases) {
        // Opens the form before each upload, so that the refusal leads back to it and the error
        // can be read there.
        shop_.owner().visit("/settings/business");
        auto answer = upload(c.file_name, c.bytes, true);
        ASSERT_EQ(answer.component(), "Settings/Business") << c.name << " " << answer.describe();
        EXPECT_EQ(json::serialize(answer.errors()), json::serialize(json::object{{"logo", c.code}}))
            << c.name;
    }
    // A JSON post without any file is refused the same way.
    shop_.owner().visit("/settings/business");
    auto without = shop_.owner().post("/settings/business/logo", json::object{}, {.follow = true});
    EXPECT_EQ(without.errors().at("logo").as_string(), "INVALID_PHOTO") << without.describe();
    EXPECT_EQ(logo_url(), kept);
    EXPECT_EQ(logo_files(), 1u) << "a refused logo is never stored";

    // Comes last because it succeeds and replaces the logo that the checks above compare with.
    ASSERT_TRUE(upload("big.jpg", at_limit).is_redirect()) << "exactly at the limit passes";
    EXPECT_TRUE(logo_url().ends_with(".jpg"));
}

TEST_F(BusinessSettingsTest, OnlyOwnersMayChangeTheBusiness) {
    ASSERT_TRUE(upload("logo.png", kPng).is_redirect());
    const std::string kept = logo_url();
    auto manager = shop_.staff(Role::manager, "Budi");
    // The name differs from the stored one, so a save that went through in spite of the 403 would
    // show in the checks at the end.
    const json::object body{{"name", "Diambil"}, {"address", ""}, {"locale", "id"}};
    EXPECT_EQ(manager->visit("/settings/business").status, 403);
    EXPECT_EQ(manager->put("/settings/business", body).status, 403);
    EXPECT_EQ(manager
                  ->send("POST", "/settings/business/logo", logo_body("logo.jpg", kJpeg),
                         Multipart::content_type())
                  .status,
              403);
    EXPECT_EQ(manager->delete_("/settings/business/logo").status, 403);
    // Read as the owner, since the manager cannot open the page. Name, logo URL and file count
    // together show that none of the refused requests had an effect.
    const auto business = business_prop();
    EXPECT_EQ(business.at("name").as_string(), "Kopi Senja");
    EXPECT_EQ(business.at("logo_url").as_string(), kept);
    EXPECT_EQ(logo_files(), 1u);
}

} // namespace
} // namespace bilumo::tests
