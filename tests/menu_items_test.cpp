// Menu items through the real HTTP stack: the list and editor pages, multipart create and update
// with their validation, delete, sold-out marks, and photos served from the public store.
#include "app/models/business_store.hpp"
#include "app/models/category_store.hpp"
#include "app/models/item_store.hpp"
#include "app/models/modifier_group_store.hpp"
#include "app/models/user_store.hpp"
#include "framework/auth/password.hpp"
#include "framework/database/transaction.hpp"
#include "tests/support/multipart.hpp"
#include "tests/support/test_app.hpp"
#include "tests/support/test_browser.hpp"

#include <gtest/gtest.h>

#include <boost/json.hpp>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// Request options are written with designated initializers; the rest keep their defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace bilumo::tests {
namespace {

namespace json = boost::json;
using app::models::Role;

// The prefix is a literal of its own because a hex escape takes every hex digit that follows: in
// one literal, \xE0 would swallow the "a" of "a tiny jpeg". Only the four leading bytes look like
// a JPEG, so uploads made from this string pass on their first bytes and not on being decodable
// images.
const std::string kJpeg = std::string("\xFF\xD8\xFF\xE0", 4) + "a tiny jpeg";
// 4,194,304 bytes. The validation cases expect a photo of exactly this size to be accepted and one
// a single byte larger to be refused.
constexpr std::size_t kPhotoLimit = 4096 * 1024;

// GoogleTest builds a new fixture for each test, so every test starts with its own app, a freshly
// registered owner and two categories. The add_ helpers write through the stores and skip the HTTP
// validation, while owner_ and send() go through real requests.
class MenuItemsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        owner_.visit("/register");
        auto registered = owner_.post("/register", json::object{{"business_name", "Kopi Senja"},
                                                                {"name", "Sari"},
                                                                {"email", "sari@example.com"},
                                                                {"password", "rahasia123"}});
        // A fatal failure in SetUp keeps the test body from running, so no test goes on without a
        // signed-in owner.
        ASSERT_TRUE(registered.is_redirect()) << registered.describe();
        // Registration has just created the only business and outlet, so these queries need no
        // WHERE. business_ must be set before the add_category calls below, which fall back to it.
        business_ = number("SELECT id FROM businesses");
        outlet_ = number("SELECT id FROM outlets");
        // Drinks are created first but sort after food (1 against 0), so a list ordered by id and
        // one ordered by sort_order come out differently.
        drinks_ = add_category("Minuman", 1);
        food_ = add_category("Makanan", 0);
    }

    // Reads the first column of the first row. The query has to yield a row, as COUNT and MAX
    // without grouping do. The checks are EXPECT because ASSERT cannot be used in a function that
    // returns a value.
    std::int64_t number(const std::string& sql) {
        auto lease = app_.database().connection();
        auto statement = lease->get().query(sql);
        EXPECT_TRUE(statement);
        EXPECT_TRUE(statement->step());
        return statement->column_int64(0);
    }

    // Runs work in a transaction of its own and commits before returning, so the row is there for
    // the next HTTP request. Work must return a result that converts to bool and has
    // error().message(). The plain auto return type hands back a copy, which does not depend on
    // the local result.
    template <class Work> auto write(Work work) {
        auto transaction = app_.database().begin();
        auto value = work(*transaction);
        EXPECT_TRUE(value) << value.error().message();
        EXPECT_TRUE(transaction->commit());
        return *value;
    }

    // A default argument cannot name a data member, so 0 stands for the fixture's own business
    // here and in the helpers below.
    std::int64_t add_category(const std::string& name, int sort_order, std::int64_t business = 0) {
        app::models::Category category;
        category.business_id = business != 0 ? business : business_;
        category.name = name;
        category.sort_order = sort_order;
        return write([&](auto& tx) { return app::models::insert_category(tx, category); }).id;
    }
    std::int64_t add_group(const std::string& name, std::int64_t business = 0) {
        app::models::ModifierGroup group;
        group.business_id = business != 0 ? business : business_;
        group.name = name;
        return write([&](auto& tx) { return app::models::insert_modifier_group(tx, group); }).id;
    }
    // Category and business are passed separately and not checked against each other. For an item
    // of another business, pass both, with a category created under that same business.
    std::int64_t add_item(const std::string& name, std::int64_t category, bool active = true,
                          std::int64_t business = 0) {
        app::models::Item item;
        item.business_id = business != 0 ? business : business_;
        item.category_id = category;
        item.name = name;
        item.price = 5000;
        item.is_active = active;
        return write([&](auto& tx) { return app::models::insert_item(tx, item); }).id;
    }
    // Adds a bare business without a user or an outlet. The validation test finds it again as
    // MAX(id).
    std::int64_t other_business() {
        app::models::Business business;
        business.name = "Warung Lain";
        return write([&](auto& tx) { return app::models::insert_business(tx, business); }).id;
    }
    // Creates the cashier directly in the database, then logs in over HTTP with the same password
    // that was hashed. The ASSERT checks leave only this helper, so after a failure the calling
    // test still runs on.
    void sign_in_cashier(TestBrowser& browser) {
        app::models::User user;
        user.business_id = business_;
        user.name = "Kasir";
        user.email = "kasir@example.com";
        user.password_hash = *framework::auth::hash_password("rahasia123", 4);
        user.role = Role::cashier;
        auto stored = write([&](auto& tx) { return app::models::insert_user(tx, user); });
        {
            // The link to the outlet is committed, and the transaction object gone, before the
            // login requests start.
            auto transaction = app_.database().begin();
            ASSERT_TRUE(transaction->connection().run(
                "INSERT INTO outlet_user (outlet_id, user_id) VALUES (?, ?)", outlet_, stored.id));
            ASSERT_TRUE(transaction->commit());
        }
        browser.visit("/login");
        ASSERT_TRUE(browser
                        .post("/login", json::object{{"email", "kasir@example.com"},
                                                     {"password", "rahasia123"}})
                        .is_redirect());
    }

    // The editor's usual fields; `extra` is appended after them.
    Multipart form(const std::string& name = "Es Teh") const {
        // These fields make a valid item without variants, modifier groups or photo. Cases that
        // add a field again, such as price "-1" after "5000", count on the later value deciding.
        Multipart body;
        body.field("category_id", std::to_string(drinks_))
            .field("name", name)
            .field("description", "")
            .field("price", "5000")
            .field("is_active", "1");
        return body;
    }
    // Posts as the owner. Redirects are not followed by default, so a test can check location().
    // With follow set, the answer is the page the redirect leads to, which is where the validation
    // test reads its errors.
    BrowserResponse send(const std::string& target, const Multipart& body, bool follow = false) {
        return owner_.send("POST", target, body.body(), Multipart::content_type(),
                           {.follow = follow});
    }

    // Must be declared before owner_, which is built from it. Members are destroyed in reverse
    // order, so the browser goes before the app it talks to.
    TestApp app_;
    TestBrowser owner_{app_};
    std::int64_t business_ = 0, outlet_ = 0, drinks_ = 0, food_ = 0;
};

TEST_F(MenuItemsTest, ListPageGroupsByCategoryOrderAndShowsThisOutletsSoldOutMarks) {
    const auto tea = add_item("Es Teh", drinks_);
    const auto rice = add_item("Nasi Goreng", food_);
    const auto old = add_item("Kopi Lama", drinks_, false);
    const auto group = add_group("Gula");
    {
        auto transaction = app_.database().begin();
        // The item is linked to its group with plain SQL, so the list page is tested without going
        // through the editor's save.
        ASSERT_TRUE(transaction->connection().run(
            "INSERT INTO item_modifier_group (item_id, modifier_group_id) VALUES (?, ?)", tea,
            group));
        ASSERT_TRUE(transaction->commit());
    }

    // The referer carries the full origin, while the redirect is expected to name only the path.
    auto marked = owner_.post("/menu/items/" + std::to_string(tea) + "/sold-out", {},
                              {.referer = app_.origin() + "/menu"});
    EXPECT_EQ(marked.location(), "/menu") << marked.describe();

    auto page = owner_.visit("/menu");
    ASSERT_EQ(page.component(), "Menu/Items") << page.describe();
    EXPECT_TRUE(page.prop("canSetAvailability").as_bool());
    EXPECT_TRUE(page.props().contains("menuCounts"));
    const auto& categories = page.prop("categories").as_array();
    ASSERT_EQ(categories.size(), 2u);
    // Food comes first through its sort order 0, although its row was added after drinks.
    EXPECT_EQ(categories[0].at("id").as_int64(), food_);
    EXPECT_FALSE(categories[0].as_object().contains("items_count"));

    const auto& items = page.prop("items").as_array();
    ASSERT_EQ(items.size(), 3u);
    // Items follow their category's order before their own: they were inserted as tea, rice, old,
    // but rice is in food and so leads. The two drinks keep their insertion order.
    EXPECT_EQ(items[0].at("id").as_int64(), rice);
    EXPECT_EQ(items[1].at("id").as_int64(), tea);
    EXPECT_EQ(items[2].at("id").as_int64(), old) << "inactive items are listed too";
    EXPECT_TRUE(items[1].at("sold_out").as_bool());
    EXPECT_FALSE(items[0].at("sold_out").as_bool());
    EXPECT_TRUE(items[0].at("variants").as_array().empty());
    const auto& groups = items[1].at("modifier_groups").as_array();
    ASSERT_EQ(groups.size(), 1u);
    // The list carries groups without their options; the editor page, checked in the create test,
    // includes them.
    EXPECT_FALSE(groups[0].as_object().contains("options"));

    // Marking twice leaves one row; unmarking twice succeeds.
    ASSERT_TRUE(owner_.post("/menu/items/" + std::to_string(tea) + "/sold-out").is_redirect());
    EXPECT_EQ(number("SELECT COUNT(*) FROM sold_out_items"), 1);
    // The first pass removes the row. The second finds nothing to remove and must still answer
    // with a redirect.
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(
            owner_.delete_("/menu/items/" + std::to_string(tea) + "/sold-out").is_redirect());
    }
    EXPECT_EQ(number("SELECT COUNT(*) FROM sold_out_items"), 0);
}

// The two halves separate the two refusals. The cashier asks for an item of their own business, so
// 403 can only come from the permission. The owner has the permission, so 404 comes from the item
// belonging to another business.
TEST_F(MenuItemsTest, EveryRouteChecksItsPermissionAndTheItemsBusiness) {
    const auto tea = add_item("Es Teh", drinks_);
    const auto elsewhere = other_business();
    const auto foreign = add_item("Asing", add_category("Lain", 0, elsewhere), true, elsewhere);

    TestBrowser cashier(app_);
    sign_in_cashier(cashier);
    const std::string own = "/menu/items/" + std::to_string(tea);
    EXPECT_EQ(cashier.visit("/menu").status, 403);
    EXPECT_EQ(cashier.visit("/menu/items/create").status, 403);
    EXPECT_EQ(cashier.visit(own + "/edit").status, 403);
    // The form is valid, so the refusal cannot be a validation error.
    EXPECT_EQ(cashier.send("POST", "/menu/items", form().body(), Multipart::content_type()).status,
              403);
    EXPECT_EQ(cashier.delete_(own).status, 403);
    EXPECT_EQ(cashier.post(own + "/sold-out").status, 403);
    EXPECT_EQ(cashier.delete_(own + "/sold-out").status, 403);

    const std::string other = "/menu/items/" + std::to_string(foreign);
    EXPECT_EQ(owner_.visit(other + "/edit").status, 404);
    // The request is a POST, and the _method field turns it into an update. With an empty name,
    // the next request would fail validation, so its 404 shows that the item is looked up first.
    EXPECT_EQ(send(other, form().field("_method", "put")).status, 404);
    EXPECT_EQ(send(other, form("").field("_method", "put")).status, 404) << "before validation";
    EXPECT_EQ(owner_.delete_(other).status, 404);
    EXPECT_EQ(owner_.post(other + "/sold-out").status, 404);
    // An id that is not a number gets the same 404 as an unknown item.
    EXPECT_EQ(owner_.visit("/menu/items/abc/edit").status, 404);
    // Catches a delete and an update alike: the refused form carried the name "Es Teh", so a row
    // still called "Asing" was not overwritten. The second count covers the cashier's attempt as
    // well as the owner's.
    EXPECT_EQ(number("SELECT COUNT(*) FROM items WHERE name = 'Asing'"), 1);
    EXPECT_EQ(number("SELECT COUNT(*) FROM sold_out_items"), 0);
}

// One item is followed from creation to deletion. Each step uses values read from an earlier
// answer (item id, photo URL, variant id), so the order of the steps matters.
TEST_F(MenuItemsTest, CreateEditUpdateAndDeleteWithAPhoto) {
    const auto sugar = add_group("Gula");
    const auto ice = add_group("Es");
    auto editor = owner_.visit("/menu/items/create");
    ASSERT_EQ(editor.component(), "Menu/ItemEditor") << editor.describe();
    EXPECT_TRUE(editor.prop("item").is_null());
    EXPECT_EQ(editor.prop("modifierGroups").as_array().size(), 2u);
    EXPECT_TRUE(editor.prop("modifierGroups").as_array()[0].as_object().contains("options"));

    // The empty variant ids mark new variants. The groups are sent as ice, then sugar, the reverse
    // of their creation, so the check on the list below can tell submitted order from id order.
    auto created = send("/menu/items", form("Es Kopi")
                                           .field("variants[0][id]", "")
                                           .field("variants[0][name]", "Regular")
                                           .field("variants[0][price]", "18000")
                                           .field("variants[1][id]", "")
                                           .field("variants[1][name]", "Small")
                                           .field("variants[1][price]", "15000")
                                           .field("modifier_group_ids[]", std::to_string(ice))
                                           .field("modifier_group_ids[]", std::to_string(sugar))
                                           .file("photo", "kopi.jpg", kJpeg));
    ASSERT_EQ(created.location(), "/menu") << created.describe();
    auto list = owner_.visit("/menu");
    EXPECT_EQ(list.flash().at("success").at("key").as_string(), "menu:editor.created");
    EXPECT_EQ(list.flash().at("success").at("params").at("name").as_string(), "Es Kopi");
    const auto& item = list.prop("items").as_array().at(0).as_object();
    // With variants, the item takes the lowest variant price: 15000 out of 18000 and 15000, and
    // not the 5000 sent in the price field.
    EXPECT_EQ(item.at("price").as_int64(), 15000);
    EXPECT_EQ(item.at("modifier_groups").as_array()[0].at("id").as_int64(), ice);
    const std::string photo_url(item.at("photo_url").as_string());
    // Finding the prefix at position 0 means the URL starts with it. A failure stops the test
    // here, because the requests below use this URL.
    ASSERT_EQ(photo_url.rfind("/storage/menu/", 0), 0u) << photo_url;
    EXPECT_TRUE(photo_url.ends_with(".jpg"));

    auto photo = owner_.plain_get(photo_url);
    EXPECT_EQ(photo.status, 200);
    EXPECT_EQ(photo.body, kJpeg);
    EXPECT_EQ(photo.header("Content-Type").value_or(""), "image/jpeg");
    // 604800 seconds are seven days.
    EXPECT_EQ(photo.header("Cache-Control").value_or(""), "public, max-age=604800");
    EXPECT_FALSE(photo.header("ETag"));
    EXPECT_EQ(photo.header("X-Content-Type-Options").value_or(""), "nosniff");

    // The editor shows the saved variants; re-saving them by id keeps the ids.
    const std::int64_t id = item.at("id").as_int64();
    const std::string path = "/menu/items/" + std::to_string(id);
    auto edit = owner_.visit(path + "/edit");
    ASSERT_EQ(edit.component(), "Menu/ItemEditor") << edit.describe();
    const auto& variants = edit.prop("item").at("variants").as_array();
    ASSERT_EQ(variants.size(), 2u);
    EXPECT_FALSE(edit.prop("item").at("sold_out").as_bool());
    // Variants come back in submitted order, so index 1 is "Small". Its id is kept as text to be
    // sent back as a form field.
    const auto small = std::to_string(variants[1].at("id").as_int64());

    // "Small" moves to index 0 under its old id and "Regular" is left out. No modifier_group_ids
    // are sent, which is expected to clear the item's groups. The item price follows the variant
    // to 16000.
    auto updated = send(path, form("Es Kopi Susu")
                                  .field("_method", "put")
                                  .field("variants[0][id]", small)
                                  .field("variants[0][name]", "Small")
                                  .field("variants[0][price]", "16000")
                                  .field("remove_photo", "1"));
    ASSERT_EQ(updated.location(), "/menu") << updated.describe();
    auto after = owner_.visit("/menu");
    EXPECT_EQ(after.flash().at("success").at("key").as_string(), "menu:editor.saved");
    const auto& saved = after.prop("items").as_array().at(0).as_object();
    EXPECT_TRUE(saved.at("photo_url").is_null());
    EXPECT_EQ(saved.at("price").as_int64(), 16000);
    EXPECT_EQ(saved.at("variants").as_array().at(0).at("id").as_int64(), std::stoll(small));
    EXPECT_TRUE(saved.at("modifier_groups").as_array().empty());
    // photo_url is a copy taken before the update, so it still names the old file after the item's
    // own photo_url has become null.
    EXPECT_EQ(owner_.plain_get(photo_url).status, 404) << "the removed photo's file is gone";

    auto deleted = owner_.delete_(path);
    ASSERT_EQ(deleted.location(), "/menu") << deleted.describe();
    EXPECT_EQ(owner_.visit("/menu").flash().at("success").at("key").as_string(),
              "menu:editor.deleted");
    EXPECT_EQ(number("SELECT COUNT(*) FROM items"), 0);
}

// Each case changes one thing in an otherwise valid form and posts it. Limits are tested from both
// sides: 20 variants pass and 21 fail, and a price of 10000000000 passes while 10000000001 fails.
TEST_F(MenuItemsTest, ValidationRefusesEachRuleWithItsCode) {
    const auto group = add_group("Gula");
    const auto foreign_group = add_group("Asing", other_business());
    auto with_variants = [](int count, const std::string& name, const std::string& price) {
        // Captures by value because the returned function runs in the loop below, long after these
        // parameters are gone. For i = 0 it adds variants[0][name] and variants[0][price]. All
        // variants share one name, so the accepted case with twenty also shows that repeated names
        // are allowed.
        return [=](Multipart& body) {
            for (int i = 0; i < count; ++i) {
                const std::string at = "variants[" + std::to_string(i) + "]";
                body.field(at + "[name]", name).field(at + "[price]", price);
            }
        };
    };
    auto field = [](std::string name, std::string value) {
        return [=](Multipart& body) { body.field(name, value); };
    };
    auto photo = [](std::string name, std::string bytes) {
        return [=](Multipart& body) { body.file("photo", name, bytes); };
    };
    // Pads the 15 bytes of kJpeg with 4,194,289 more to land exactly on the limit.
    const std::string big_jpeg = kJpeg + std::string(kPhotoLimit - kJpeg.size(), 'x');
    const std::string pdf = "%PDF-1.4\n" + std::string(100, 'x');

    struct Case {
        const char* name;
        std::function<void(Multipart&)> change; // applied after the usual fields
        const char* field;                      // nullptr: accepted
        const char* code;                       // nullptr: a standard sentence
    };
    // The whole table is built before the first request. The foreign category is therefore created
    // at this point, and MAX(id) gives the business added above for foreign_group.
    const Case cases[] = {
        {"zero category", field("category_id", "0"), "category_id", "CATEGORY_NOT_FOUND"},
        {"empty name", field("name", "  "), "name", "NAME_REQUIRED"},
        {"long name", field("name", std::string(61, 'n')), "name", nullptr},
        {"long description", field("description", std::string(301, 'd')), "description",
         "DESCRIPTION_TOO_LONG"},
        {"negative price", field("price", "-1"), "price", "INVALID_PRICE"},
        {"price too high", field("price", "10000000001"), "price", "INVALID_PRICE"},
        {"highest price", field("price", "10000000000"), nullptr, nullptr},
        {"price ignored with variants",
         [&](Multipart& body) {
             // The same "-1" is refused in an earlier case; here a variant is present, so the
             // price field no longer counts.
             body.field("price", "-1");
             with_variants(1, "Small", "1000")(body);
         },
         nullptr, nullptr},
        {"twenty variants", with_variants(20, "V", "1000"), nullptr, nullptr},
        {"twenty-one variants", with_variants(21, "V", "1000"), "variants", "TOO_MANY_VARIANTS"},
        {"variant without name", with_variants(1, " ", "1000"), "variants.0.name",
         "VARIANT_NAME_REQUIRED"},
        {"long variant name", with_variants(1, std::string(31, 'v'), "1000"), "variants.0.name",
         nullptr},
        {"highest variant price", with_variants(1, "V", "10000000000"), nullptr, nullptr},
        {"variant price too high", with_variants(1, "V", "10000000001"), "variants.0.price",
         "INVALID_PRICE"},
        {"negative variant price", with_variants(1, "V", "-1"), "variants.0.price",
         "INVALID_PRICE"},
        {"same group twice",
         [&](Multipart& body) {
             // The error is expected at index 1, the repeat, counting from zero. A group of
             // another business is instead reported on the list as a whole, without an index.
             body.field("modifier_group_ids[]", std::to_string(group))
                 .field("modifier_group_ids[]", std::to_string(group));
         },
         "modifier_group_ids.1", nullptr},
        {"another business's group", field("modifier_group_ids[]", std::to_string(foreign_group)),
         "modifier_group_ids", "INVALID_MODIFIER"},
        {"another business's category",
         field("category_id",
               std::to_string(add_category("Lain", 0, number("SELECT MAX(id) FROM businesses")))),
         "category_id", "CATEGORY_NOT_FOUND"},
        {"pdf named jpg", photo("kopi.jpg", pdf), "photo", "INVALID_PHOTO"},
        {"photo at the limit", photo("big.jpg", big_jpeg), nullptr, nullptr},
        {"photo over the limit", photo("big.jpg", big_jpeg + "x"), "photo", "PHOTO_TOO_LARGE"},
        {"a 15 MiB phone photo", photo("camera.jpg", kJpeg + std::string(15 << 20, 'x')), "photo",
         "PHOTO_TOO_LARGE"},
    };
    // Each case has to start from the editor, since a refused form is expected to lead back there.
    // An accepted one ends on the list, so the loop opens the editor again before going on.
    owner_.visit("/menu/items/create");
    std::int64_t accepted = 0;
    for (const auto& c : cases) {
        Multipart body = form();
        c.change(body);
        auto answer = send("/menu/items", body, true);
        // Even the 15 MiB upload must end in a page with a field error and not in a bare error
        // response.
        ASSERT_TRUE(answer.has_page()) << c.name << " " << answer.describe();
        if (c.field == nullptr) {
            EXPECT_EQ(answer.component(), "Menu/Items")
                << c.name << " " << json::serialize(answer.errors());
            ++accepted;
            owner_.visit("/menu/items/create");
            continue;
        }
        EXPECT_EQ(answer.component(), "Menu/ItemEditor") << c.name;
        ASSERT_TRUE(answer.errors().contains(c.field))
            << c.name << " " << json::serialize(answer.errors());
        const std::string message(answer.errors().at(c.field).as_string());
        if (c.code != nullptr) {
            EXPECT_EQ(message, c.code) << c.name;
        } else {
            // The codes in the table contain underscores and a sentence does not, so this also
            // catches a raw field name such as modifier_group_ids showing up in the text.
            EXPECT_EQ(message.find('_'), std::string::npos) << c.name << ": " << message;
        }
    }
    // This test creates items only through the loop, so the five accepted cases must be the only
    // rows; a refused form that still saved something would raise the count.
    EXPECT_EQ(number("SELECT COUNT(*) FROM items"), accepted);
    // The highest price does not fit in 32 bits (at most 2,147,483,647), so this shows that it is
    // stored without being cut off.
    EXPECT_EQ(number("SELECT MAX(price) FROM items"), 10'000'000'000);
    // Only the accepted photo reached the store.
    const auto folder = app_.data_folder() / "storage/app/public/menu";
    // Counts every entry in the folder, so a file left behind by a refused upload would show. Only
    // "photo at the limit" is both accepted and sent with a photo.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder),
                            std::filesystem::directory_iterator()),
              1);
}

TEST_F(MenuItemsTest, StorageAnswersNotFoundWithoutCacheHeadersForMissingOrEscapingPaths) {
    app_.write_file("storage/app/public/logos/logo.png", "png");
    // This file lies in the data folder but outside the public store. Three steps up from
    // storage/app/public lead to the data folder, which is why the escaping targets below use
    // exactly three.
    app_.write_file("database/secret.txt", "secret");
    // Built from the port alone and never signed in, so the logo request shows that stored files
    // are served without a login.
    TestBrowser guest(app_.port());
    auto logo = guest.plain_get("/storage/logos/logo.png");
    EXPECT_EQ(logo.status, 200);
    EXPECT_EQ(logo.header("Content-Type").value_or(""), "image/png");

    // The targets are a file that does not exist, a climb with encoded slashes (%2f), one with
    // encoded dots (%2e), and a folder that does exist because the logo was written into it.
    for (const char* target :
         {"/storage/menu/none.jpg", "/storage/..%2f..%2f..%2fdatabase/secret.txt",
          "/storage/%2e%2e/%2e%2e/%2e%2e/database/secret.txt", "/storage/logos"}) {
        auto missing = guest.plain_get(target);
        EXPECT_EQ(missing.status, 404) << target;
        EXPECT_NE(missing.body.find("PHOTO_NOT_FOUND"), std::string::npos) << target;
        // Found photos may be cached for a week. A miss must not carry such a header, or it could
        // go on being answered from a cache after the file appears.
        EXPECT_FALSE(missing.header("Cache-Control")) << target;
    }
}

} // namespace
} // namespace bilumo::tests
