// Categories and modifier groups through the real HTTP stack: permissions, the list pages with
// their counts, field errors, toasts and the not-found answers.
#include "app/models/user_store.hpp"
#include "framework/auth/password.hpp"
#include "framework/database/transaction.hpp"
#include "tests/support/test_app.hpp"
#include "tests/support/test_browser.hpp"

#include <gtest/gtest.h>

#include <boost/json.hpp>

// Request options are written with designated initializers; the rest keep their defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace bilumo::tests {
namespace {

namespace json = boost::json;
using app::models::Role;

// Registers a fresh business through the signup form for each test, then drives the menu pages as
// its owner and checks both the page props and the database rows. Requests go through a browser
// object that holds the session, while `number` and `exec` reach the same database directly to
// read results or set up rows the forms don't cover. Writes are answered with redirects, so a test
// either checks the redirect itself or passes `.follow` to read the toast, errors and list from
// the page it lands on. The page visited last matters, because a refused form leads back to it.
class MenuCategoriesTest : public ::testing::Test {
  protected:
    // The constructor uses EXPECT because gtest's fatal ASSERT macros return from the enclosing
    // function and don't compile in a constructor. A failed registration is therefore reported,
    // and the test body still runs.
    MenuCategoriesTest() {
        owner_.visit("/register");
        auto registered = owner_.post("/register", json::object{{"business_name", "Kopi Senja"},
                                                                {"name", "Sari"},
                                                                {"email", "sari@example.com"},
                                                                {"password", "rahasia123"}});
        EXPECT_EQ(registered.location(), "/home") << registered.describe();
        // Needs no WHERE clause because registration has just created the one business in this
        // test's database. It must run after the post, and before any helper that builds SQL from
        // `business_`.
        business_ = number("SELECT id FROM businesses");
    }

    // Reads the first column of the first row, so the query must yield at least one row: COUNT
    // does on an empty table, a plain SELECT does not. The statement is declared after the lease
    // and is thus destroyed before the connection is given back.
    std::int64_t number(const std::string& sql) {
        auto lease = app_.database().connection();
        auto statement = lease->get().query(sql);
        EXPECT_TRUE(statement);
        EXPECT_TRUE(statement->step());
        return statement->column_int64(0);
    }
    // Writes behind the application's back, skipping its validation and toasts. The SQL is plain
    // text with no bound parameters, so callers paste in only ids and literals of their own.
    void exec(const std::string& sql) {
        auto lease = app_.database().connection();
        EXPECT_TRUE(lease->get().exec(sql));
    }

    // A signed-in cashier of the first outlet: a role without menu.manage.
    void sign_in_cashier(TestBrowser& browser) {
        // The ASSERTs below leave just this helper when they fail. The calling test goes on, with
        // a browser that isn't signed in.
        app::models::User user;
        user.business_id = business_;
        user.name = "Budi";
        user.email = "kasir@example.com";
        // The hash must be made from the same password that is posted to /login below. The result
        // is dereferenced without a check, so hashing has to succeed here.
        user.password_hash = *framework::auth::hash_password("rahasia123", 4);
        user.role = Role::cashier;
        user.is_active = true;
        // The user and the outlet link share one transaction, so a failed ASSERT between them
        // leaves before the commit and no half-made cashier is kept.
        auto transaction = app_.database().begin();
        auto stored = app::models::insert_user(*transaction, user);
        ASSERT_TRUE(stored) << stored.error().message();
        // Selecting from outlets inserts one link per existing outlet, which spares the fixture
        // from having to know the outlet's id.
        ASSERT_TRUE(transaction->connection().run(
            "INSERT INTO outlet_user (outlet_id, user_id) SELECT id, ? FROM outlets", stored->id));
        // The commit has to come before the login, since the server looks the user up in its own
        // request and would not see uncommitted rows.
        ASSERT_TRUE(transaction->commit());
        browser.visit("/login");
        browser.post("/login",
                     json::object{{"email", "kasir@example.com"}, {"password", "rahasia123"}});
    }

    // Creates a category through the form and answers its id.
    std::int64_t category(const std::string& name, const std::string& color = "teal") {
        // The redirect isn't followed, so the toast stays waiting for the next page the owner
        // opens.
        auto added =
            owner_.post("/menu/categories", json::object{{"name", name}, {"color", color}});
        EXPECT_TRUE(added.is_redirect()) << added.describe();
        // The highest id is the new row's, as long as nothing else inserts a category between the
        // post and this query.
        return number("SELECT MAX(id) FROM categories");
    }
    // Items are inserted by SQL to give a category a non-zero count and to make it refuse
    // deletion, without depending on the item form.
    void item_in(std::int64_t category_id) {
        exec("INSERT INTO items (business_id, category_id, name, price) VALUES (" +
             std::to_string(business_) + ", " + std::to_string(category_id) + ", 'Kopi', 18000)");
    }

    // Builds the request body for a modifier group and checks nothing, so that tests can pass
    // rule-breaking numbers. The defaults, choose 0 to 1, are valid with one or more options.
    static json::object group(json::array options, std::int64_t min_select = 0,
                              std::int64_t max_select = 1, std::string name = "Sugar") {
        return {{"name", name},
                {"min_select", min_select},
                {"max_select", max_select},
                {"options", std::move(options)}};
    }
    // A null id marks an option as new rather than an edit of a stored one. Names are numbered
    // from 0, matching the index used in error keys such as options.2.name, and a count of 0 gives
    // an empty array.
    static json::array options(std::size_t count) {
        json::array list;
        for (std::size_t i = 0; i < count; ++i) {
            list.push_back(json::object{
                {"id", nullptr}, {"name", "Option " + std::to_string(i)}, {"price_delta", 0}});
        }
        return list;
    }

    // `app_` must stay declared before `owner_`: members are built in this order and destroyed in
    // reverse, so the browser never outlives the application it was given.
    TestApp app_;
    TestBrowser owner_{app_};
    std::int64_t business_ = 0;
};

// The category and the group are real records of the cashier's own business, so a 403 on the PUT
// and DELETE paths can come from the missing permission and not from an unknown id.
TEST_F(MenuCategoriesTest, EveryRouteNeedsMenuManage) {
    const auto coffee = category("Coffee");
    owner_.post("/menu/modifiers", group(options(1)));
    const auto sugar = number("SELECT id FROM modifier_groups");
    // A second browser keeps its own session, so signing in the cashier leaves the owner signed
    // in.
    TestBrowser cashier(app_);
    sign_in_cashier(cashier);
    const std::pair<const char*, std::string> routes[] = {
        {"GET", "/menu/categories"},
        {"POST", "/menu/categories"},
        {"PUT", "/menu/categories/order"},
        {"PUT", "/menu/categories/" + std::to_string(coffee)},
        {"DELETE", "/menu/categories/" + std::to_string(coffee)},
        {"GET", "/menu/modifiers"},
        {"POST", "/menu/modifiers"},
        {"PUT", "/menu/modifiers/" + std::to_string(sugar)},
        {"DELETE", "/menu/modifiers/" + std::to_string(sugar)},
    };
    for (const auto& [method, path] : routes) {
        // One body serves all the routes: it carries a name and color for the forms and ids for
        // the reorder. It is sent with the GET requests too.
        auto answer = cashier.send(method, path, R"({"name":"X","color":"blue","ids":[1]})",
                                   "application/json");
        // Exactly 403 is required; a redirect to the login page would mean the cashier's session
        // was not recognised.
        EXPECT_EQ(answer.status, 403) << method << " " << path << " " << answer.describe();
    }
    // Filtering on the name catches a rename as well as a deletion, because the refused PUT
    // carried the name X.
    EXPECT_EQ(number("SELECT COUNT(*) FROM categories WHERE name = 'Coffee'"), 1);
    EXPECT_EQ(number("SELECT COUNT(*) FROM modifier_groups"), 1);
}

// Each case spoils one field of an otherwise valid body, so the reported error can be tied to that
// field. The expected text is either an upper-case code or a full sentence, depending on the rule.
TEST_F(MenuCategoriesTest, CategoryFieldErrors) {
    struct Case {
        const char* field;
        json::value value;
        const char* error; // empty: accepted
    };
    // Blank, null and missing-like values count as absent: three spaces fail as a required name,
    // and both an empty and a null color give the required sentence. A value of the wrong type,
    // the number 3, gets the same code as an unknown color. The long name has 41 characters, one
    // over the limit.
    const Case cases[] = {
        {"name", "   ", "NAME_REQUIRED"},
        {"name", nullptr, "NAME_REQUIRED"},
        {"name", json::string(std::string(41, 'a')),
         "The name field must not be greater than 40 characters."},
        {"color", "", "The color field is required."},
        {"color", nullptr, "The color field is required."},
        {"color", "pink", "INVALID_COLOR"},
        {"color", 3, "INVALID_COLOR"},
    };
    owner_.visit("/menu/categories");
    for (const auto& c : cases) {
        json::object body{{"name", "Coffee"}, {"color", "amber"}};
        // Assigning through the key replaces the valid value set on the line above, so the body
        // never holds the field twice.
        body[c.field] = c.value;
        auto refused = owner_.post("/menu/categories", body, {.follow = true});
        // Fatal checks guard the lookup that follows: `at` throws on a missing key, which would
        // end the test without naming the failing case.
        ASSERT_EQ(refused.component(), "Menu/Categories") << c.field << " " << refused.describe();
        ASSERT_TRUE(refused.errors().contains(c.field)) << json::serialize(refused.errors());
        EXPECT_EQ(refused.errors().at(c.field).as_string(), c.error) << c.field;
    }
    EXPECT_EQ(number("SELECT COUNT(*) FROM categories"), 0);

    // Forty characters, counted as characters: each "é" is two bytes.
    std::string accented;
    // Forty repetitions make 80 bytes, so a limit counted in bytes would refuse this name while a
    // limit of 40 characters accepts it.
    for (int i = 0; i < 40; ++i) accented += "\xC3\xA9";
    auto added = owner_.post("/menu/categories",
                             json::object{{"name", accented}, {"color", "rose"}}, {.follow = true});
    EXPECT_TRUE(added.errors().empty()) << json::serialize(added.errors());
    EXPECT_EQ(number("SELECT COUNT(*) FROM categories WHERE color = 'rose'"), 1);
}

// Follows one category from creation to deletion, with a second, empty one beside it to show that
// counts, edits and refusals stay with the right row.
TEST_F(MenuCategoriesTest, CategoryListToastsAndDeletion) {
    owner_.visit("/menu/categories");
    auto added =
        owner_.post("/menu/categories", json::object{{"name", "  Coffee "}, {"color", "teal"}},
                    {.follow = true});
    ASSERT_EQ(added.component(), "Menu/Categories") << added.describe();
    // The toast holds a translation key and its parameters instead of finished text. The name
    // parameter shows the stored value, trimmed from the padded input.
    EXPECT_EQ(added.flash().at("success").at("key").as_string(), "menu:categories.created");
    EXPECT_EQ(added.flash().at("success").at("params").at("name").as_string(), "Coffee");
    const auto coffee = number("SELECT id FROM categories");
    // Food is created second, so it takes sort_order 1 and stays at list index 1, even after its
    // later rename to Makanan.
    const auto food = category("Food", "amber");
    item_in(coffee);
    item_in(coffee);

    auto page = owner_.visit("/menu/categories");
    EXPECT_EQ(page.prop("menuCounts").at("categories").as_int64(), 2) << page.describe();
    // The reference points into `page`, which has to stay alive while the list is read.
    const auto& list = page.prop("categories").as_array();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].at("name").as_string(), "Coffee");
    EXPECT_EQ(list[0].at("items_count").as_int64(), 2);
    EXPECT_EQ(list[1].at("sort_order").as_int64(), 1);
    EXPECT_EQ(list[1].at("items_count").as_int64(), 0);
    EXPECT_EQ(list[1].at("business_id").as_int64(), business_);

    auto saved =
        owner_.put("/menu/categories/" + std::to_string(food),
                   json::object{{"name", "Makanan"}, {"color", "green"}}, {.follow = true});
    EXPECT_EQ(saved.flash().at("success").at("key").as_string(), "menu:categories.saved");
    EXPECT_EQ(saved.prop("categories").as_array()[1].at("color").as_string(), "green");

    // A category that still has items can't be deleted. The refusal arrives as a flash error and
    // not as a field error, since a delete has no form field to attach it to.
    auto refused =
        owner_.delete_("/menu/categories/" + std::to_string(coffee), {}, {.follow = true});
    ASSERT_EQ(refused.component(), "Menu/Categories") << refused.describe();
    EXPECT_EQ(refused.flash().at("error").as_string(), "common:errors.CATEGORY_NOT_EMPTY");
    EXPECT_TRUE(refused.errors().empty());
    EXPECT_EQ(refused.prop("categories").as_array().size(), 2u);

    // With the two items gone the same delete request succeeds, which shows that the items alone
    // had blocked it.
    exec("DELETE FROM items");
    // The delete now starts from a different page, and its toast must still reach the page that
    // follows.
    owner_.visit("/menu/modifiers");
    auto deleted =
        owner_.delete_("/menu/categories/" + std::to_string(coffee), {}, {.follow = true});
    EXPECT_EQ(deleted.flash().at("success").at("key").as_string(), "menu:categories.deleted");
    EXPECT_EQ(deleted.flash().at("success").at("params").at("name").as_string(), "Coffee");
    EXPECT_EQ(number("SELECT COUNT(*) FROM categories"), 1);

    // Ids that are not categories of this business answer 404.
    exec("INSERT INTO businesses (name) VALUES ('Warung Lain')");
    // MAX(id) picks the business inserted just above, so the category belongs to a business the
    // owner isn't part of.
    exec("INSERT INTO categories (business_id, name, color) SELECT MAX(id), 'Theirs', 'blue'"
         " FROM businesses");
    const auto theirs = number("SELECT MAX(id) FROM categories");
    // Another business's id, an unused number and a non-number all get the same answer, so the
    // response doesn't reveal which ids exist elsewhere.
    for (const std::string& id :
         {std::to_string(theirs), std::string("999999"), std::string("x")}) {
        EXPECT_EQ(
            owner_.put("/menu/categories/" + id, json::object{{"name", "Mine"}, {"color", "blue"}})
                .status,
            404)
            << id;
        EXPECT_EQ(owner_.delete_("/menu/categories/" + id).status, 404) << id;
    }
    // The row still carries its old name, so neither the PUT, which sent Mine, nor the DELETE
    // reached it.
    EXPECT_EQ(number("SELECT COUNT(*) FROM categories WHERE name = 'Theirs'"), 1);
}

// Reordering takes the complete list of ids in its new order. The refused cases run first and must
// leave the creation order ABC untouched, so that the final move starts from a known state.
TEST_F(MenuCategoriesTest, CategoryReorder) {
    const auto a = category("A");
    const auto b = category("B");
    const auto c = category("C");
    owner_.visit("/menu/categories");
    // Reloads the page on each call and joins the names, so the string shows the stored order and
    // not a cached one. The visit also makes the categories page the one a later refusal returns
    // to.
    auto order = [&] {
        std::string names;
        auto page = owner_.visit("/menu/categories");
        for (const auto& category : page.prop("categories").as_array())
            names += std::string(category.at("name").as_string());
        return names;
    };

    struct Case {
        const char* name;
        json::value body;
        const char* field;
        const char* error;
    };
    // The error key shows which check failed. A duplicate is reported at its second position: in
    // b, 999999, b that is index 2, hence ids.2. An unknown id is reported on the list as a whole,
    // under ids.
    const Case cases[] = {
        {"missing", json::object{}, "ids", "The ids field is required."},
        {"empty", json::object{{"ids", json::array{}}}, "ids", "The ids field is required."},
        // The duplicate is caught before any lookup, so the unknown id is not reported.
        {"repeated", json::object{{"ids", json::array{b, 999999, b}}}, "ids.2",
         "The ids.2 field has a duplicate value."},
        {"unknown", json::object{{"ids", json::array{c, 999999}}}, "ids", "CATEGORY_NOT_FOUND"},
    };
    for (const auto& k : cases) {
        auto refused = owner_.put("/menu/categories/order", k.body, {.follow = true});
        ASSERT_TRUE(refused.errors().contains(k.field))
            << k.name << " " << json::serialize(refused.errors());
        EXPECT_EQ(refused.errors().at(k.field).as_string(), k.error) << k.name;
        // For the repeated case this demands that no error stands under ids, which is where the
        // unknown 999999 would appear. In the other cases the second operand is false and the
        // check passes. The std::string makes the comparison go by content instead of by pointer.
        EXPECT_FALSE(refused.errors().contains("ids") && k.field != std::string("ids")) << k.name;
        // The unknown case puts C first, so an update that wrote positions before finding 999999
        // would show up here as a changed order.
        EXPECT_EQ(order(), "ABC") << k.name;
    }

    auto moved = owner_.put("/menu/categories/order", json::object{{"ids", json::array{c, a, b}}});
    EXPECT_TRUE(moved.is_redirect()) << moved.describe();
    EXPECT_EQ(order(), "CAB");
    auto page = owner_.visit("/menu/categories");
    EXPECT_FALSE(page.flash().contains("success"));
}

// Posts one complete group per case and keeps a running count of the accepted ones. The valid
// cases all use the name Sugar, so this also relies on group names not having to be unique.
TEST_F(MenuCategoriesTest, ModifierGroupSelectionRuleAndOptionErrors) {
    // Two valid options come first, so the added one sits at index 2 and its errors appear under
    // options.2. The lambda captures nothing and can still call `options` because that is a static
    // member.
    auto with_option = [](json::object option) {
        json::array list = options(2);
        list.push_back(std::move(option));
        return list;
    };
    struct Case {
        const char* name;
        json::object body;
        const char* field; // empty: accepted
        const char* error;
    };
    // The selection rule is 0 <= min <= option count and max(1, min) <= max <= option count. With
    // three options, min 4 fails on min_select, while max 1 under min 2 and max 4 both fail on
    // max_select. The limits themselves are accepted: 30 options, and a price of 10,000,000,000,
    // with 31 options or one unit more refused.
    const Case cases[] = {
        {"min 0 of 3", group(options(3), 0, 1), "", ""},
        {"min 3 of 3", group(options(3), 3, 3), "", ""},
        {"min 4 of 3", group(options(3), 4, 3), "min_select", "INVALID_SELECTION_RULE"},
        {"min -1", group(options(3), -1, 1), "min_select", "INVALID_SELECTION_RULE"},
        {"max 2 over min 2", group(options(3), 2, 2), "", ""},
        {"max 1 under min 2", group(options(3), 2, 1), "max_select", "INVALID_SELECTION_RULE"},
        {"max 4 of 3", group(options(3), 0, 4), "max_select", "INVALID_SELECTION_RULE"},
        {"max 0 of 1", group(options(1), 0, 0), "max_select", "INVALID_SELECTION_RULE"},
        {"no options", group(json::array{}, 0, 1), "options", "OPTIONS_REQUIRED"},
        {"thirty", group(options(30), 0, 30), "", ""},
        {"thirty-one", group(options(31), 0, 1), "options", "TOO_MANY_OPTIONS"},
        {"no name", group(options(1), 0, 1, " "), "name", "NAME_REQUIRED"},
        {"long name", group(options(1), 0, 1, std::string(41, 'x')), "name",
         "The name field must not be greater than 40 characters."},
        {"option without name", group(with_option({{"name", "  "}, {"price_delta", 0}})),
         "options.2.name", "OPTION_NAME_REQUIRED"},
        {"negative price", group(with_option({{"name", "Egg"}, {"price_delta", -1}})),
         "options.2.price_delta", "INVALID_PRICE"},
        {"price too high", group(with_option({{"name", "Egg"}, {"price_delta", 10'000'000'001}})),
         "options.2.price_delta", "INVALID_PRICE"},
        {"free and dearest option",
         group(with_option({{"name", "Gold"}, {"price_delta", 10'000'000'000}})), "", ""},
    };
    owner_.visit("/menu/modifiers");
    std::int64_t stored = 0;
    for (const auto& c : cases) {
        auto answer = owner_.post("/menu/modifiers", c.body, {.follow = true});
        ASSERT_EQ(answer.component(), "Menu/ModifierGroups") << c.name << " " << answer.describe();
        // An empty field name stands for acceptance. Both outcomes land on the same page, so the
        // errors are what tells them apart.
        if (*c.field == '\0') {
            EXPECT_TRUE(answer.errors().empty()) << c.name << json::serialize(answer.errors());
            ++stored;
        } else {
            ASSERT_TRUE(answer.errors().contains(c.field))
                << c.name << " " << json::serialize(answer.errors());
            EXPECT_EQ(answer.errors().at(c.field).as_string(), c.error) << c.name;
        }
        // Counting after each case pins a row written by a refused request to that case instead of
        // to the end of the loop.
        EXPECT_EQ(number("SELECT COUNT(*) FROM modifier_groups"), stored) << c.name;
    }
}

TEST_F(MenuCategoriesTest, ModifierGroupsListSaveAndDelete) {
    owner_.visit("/menu/modifiers");
    // Covers lenient input: the padded name is stored as Cheese, and the price sent as the string
    // "4000" comes back as the number 4000.
    auto added = owner_.post(
        "/menu/modifiers",
        group(
            json::array{json::object{{"id", nullptr}, {"name", " Cheese "}, {"price_delta", 5000}},
                        json::object{{"id", nullptr}, {"name", "Egg"}, {"price_delta", "4000"}}},
            0, 2, "Toppings"),
        {.follow = true});
    ASSERT_EQ(added.component(), "Menu/ModifierGroups") << added.describe();
    EXPECT_EQ(added.flash().at("success").at("key").as_string(), "menu:modifiers.created");
    EXPECT_EQ(added.flash().at("success").at("params").at("name").as_string(), "Toppings");
    owner_.post("/menu/modifiers", group(options(1), 0, 1, "Ice"));
    const auto toppings = number("SELECT MIN(id) FROM modifier_groups");
    // Cheese is the first option of the first group, so it has the lowest option id. The id is
    // kept to show later that an edit preserves it.
    const auto cheese = number("SELECT MIN(id) FROM modifier_options");
    exec("INSERT INTO categories (business_id, name, color) VALUES (" + std::to_string(business_) +
         ", 'Food', 'amber')");
    // There is one category at this point, so the SELECT yields one item. The next statement links
    // that item to Toppings alone, which gives the expected counts of 1 and 0.
    exec("INSERT INTO items (business_id, category_id, name, price) SELECT business_id, id,"
         " 'Nasi Goreng', 25000 FROM categories");
    exec("INSERT INTO item_modifier_group (item_id, modifier_group_id) SELECT id, " +
         std::to_string(toppings) + " FROM items");

    auto page = owner_.visit("/menu/modifiers");
    EXPECT_EQ(page.prop("menuCounts").at("modifiers").as_int64(), 2) << page.describe();
    const auto& groups = page.prop("groups").as_array();
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].at("name").as_string(), "Toppings");
    EXPECT_EQ(groups[0].at("items_count").as_int64(), 1);
    EXPECT_EQ(groups[0].at("max_select").as_int64(), 2);
    EXPECT_EQ(groups[1].at("sort_order").as_int64(), 1);
    EXPECT_EQ(groups[1].at("items_count").as_int64(), 0);
    const auto& first_options = groups[0].at("options").as_array();
    ASSERT_EQ(first_options.size(), 2u);
    EXPECT_EQ(first_options[0].at("name").as_string(), "Cheese");
    EXPECT_EQ(first_options[1].at("price_delta").as_int64(), 4000);

    // The submitted list replaces the stored options. Sausage has no id and is added, Cheese is
    // updated by its id, and Egg is left out and so disappears. The result follows the order of
    // the request, which puts the new option first.
    auto saved = owner_.put(
        "/menu/modifiers/" + std::to_string(toppings),
        group(json::array{json::object{{"id", nullptr}, {"name", "Sausage"}, {"price_delta", 0}},
                          json::object{{"id", cheese}, {"name", "Cheese"}, {"price_delta", 6000}}},
              1, 1, "Topping"),
        {.follow = true});
    EXPECT_EQ(saved.flash().at("success").at("key").as_string(), "menu:modifiers.saved");
    const auto& options_now = saved.prop("groups").as_array()[0].at("options").as_array();
    ASSERT_EQ(options_now.size(), 2u);
    EXPECT_EQ(options_now[0].at("name").as_string(), "Sausage");
    EXPECT_EQ(options_now[1].at("id").as_int64(), cheese);
    EXPECT_EQ(options_now[1].at("price_delta").as_int64(), 6000);
    // Saving changes the name and options but leaves the group's own position alone.
    EXPECT_EQ(saved.prop("groups").as_array()[0].at("sort_order").as_int64(), 0);

    exec("INSERT INTO businesses (name) VALUES ('Warung Lain')");
    exec(
        "INSERT INTO modifier_groups (business_id, name) SELECT MAX(id), 'Theirs' FROM businesses");
    const auto theirs = number("SELECT MAX(id) FROM modifier_groups");
    // The body is valid, so the 404 can only come from the group belonging to another business.
    EXPECT_EQ(owner_.put("/menu/modifiers/" + std::to_string(theirs), group(options(1))).status,
              404);
    EXPECT_EQ(owner_.delete_("/menu/modifiers/" + std::to_string(theirs)).status, 404);
    // A group id that is not this business's answers 404 before its body is looked at.
    EXPECT_EQ(owner_.put("/menu/modifiers/999999", json::object{}).status, 404);

    owner_.visit("/menu/modifiers");
    auto deleted =
        owner_.delete_("/menu/modifiers/" + std::to_string(toppings), {}, {.follow = true});
    EXPECT_EQ(deleted.flash().at("success").at("key").as_string(), "menu:modifiers.deleted");
    EXPECT_EQ(deleted.prop("groups").as_array().size(), 1u);
    // Deleting a group detaches it from the items that used it: the link row goes and the item
    // stays.
    EXPECT_EQ(number("SELECT COUNT(*) FROM items"), 1);
    EXPECT_EQ(number("SELECT COUNT(*) FROM item_modifier_group"), 0);
}

} // namespace
} // namespace bilumo::tests
