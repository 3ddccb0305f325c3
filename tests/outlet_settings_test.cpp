// Outlet settings through the real HTTP stack: the page and its order, creating with the column
// defaults, changing (inactive outlets too), the validation rules, and who may do it.
#include "tests/support/shop.hpp"
#include "tests/support/test_app.hpp"
#include "tests/support/test_browser.hpp"

#include <gtest/gtest.h>

#include <boost/json.hpp>

#include <string>
#include <vector>

// Request options are written with designated initializers; the rest keep their defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace bilumo::tests {
namespace {

namespace json = boost::json;
using app::models::Role;

// The settings screen sends every field, every time.
json::object outlet_form(const std::string& name = "Cabang Timur") {
    // A body that passes validation as it stands, with both charges switched off but their rates
    // non-zero. Tests change a few keys of it at a time, so a refusal can be put down to those
    // keys. A new field that the form requires has to be added here, or the cases meant to be
    // accepted start failing.
    return {{"name", name},
            {"address", "Jl. Kenanga 5"},
            {"phone", ""},
            {"receipt_footer", "Terima kasih"},
            {"tax_enabled", false},
            {"tax_name", "PB1"},
            {"tax_rate_bps", 1000},
            {"service_charge_enabled", false},
            {"service_charge_rate_bps", 500},
            {"kitchen_enabled", true},
            {"checker_enabled", false},
            {"random_order_numbers", false},
            {"first_order_number", 1},
            {"receipt_payment_details", true}};
}

// Takes the form by value, so the caller's object stays as it was. Keys named in the changes
// overwrite or are added, and the rest keep their values: changing tax_rate_bps to 0 still sends
// tax_name "PB1". A nullptr change sends JSON null; it does not drop the key.
json::object with(json::object body, const json::object& changes) {
    for (const auto& [key, value] : changes) body[key] = value;
    return body;
}

// GoogleTest builds a new fixture object for each test. The helpers write rows by SQL to set a
// scene, but read outlets back through the owner's settings page, so an assertion on a record
// covers both what was stored and what the page shows.
class OutletSettingsTest : public ::testing::Test {
  protected:
    // Inserts past the form and its validation, which is how a test gets an outlet that is
    // inactive or belongs to another business. Columns other than these three take their database
    // defaults. A business of 0 means the shop's own. The name goes into the SQL text between
    // single quotes, so it must not contain one.
    std::int64_t add_outlet(const std::string& name, bool active, std::int64_t business = 0) {
        shop_.exec("INSERT INTO outlets (business_id, name, is_active) VALUES (" +
                   std::to_string(business != 0 ? business : shop_.business()) + ", '" + name +
                   "', " + (active ? "1" : "0") + ")");
        // Takes the highest id for the row just inserted, which relies on ids growing with each
        // insert.
        return shop_.number("SELECT MAX(id) FROM outlets");
    }
    // Each call adds another business, so keep the returned id when several outlets should share
    // one.
    std::int64_t other_business() {
        shop_.exec("INSERT INTO businesses (name) VALUES ('Warung Lain')");
        return shop_.number("SELECT MAX(id) FROM businesses");
    }
    // Visits the page anew on each call, so the result reflects changes made since the last one.
    // It also counts as a page visit by the owner, which matters to tests that read flash
    // messages.
    json::array all_outlets() {
        auto page = shop_.owner().visit("/settings/outlets");
        EXPECT_EQ(page.component(), "Settings/Outlets") << page.describe();
        return page.prop("allOutlets").as_array();
    }
    json::object outlet(std::int64_t id) {
        for (const auto& entry : all_outlets()) {
            if (entry.at("id").as_int64() == id) return entry.as_object();
        }
        // Fails the test without stopping it. The caller gets an empty object, on which the next
        // at() throws.
        ADD_FAILURE() << "outlet " << id << " not listed";
        return {};
    }
    // Counts across all businesses, inactive outlets included.
    std::int64_t count_outlets() { return shop_.number("SELECT COUNT(*) FROM outlets"); }

    // Declared before shop_, which is constructed from it and must be destroyed first.
    TestApp app_;
    Shop shop_{app_};
};

TEST_F(OutletSettingsTest, ThePageListsEveryOutletActiveFirstThenByNameThenId) {
    // Gives the shop's own outlet a known place in the order, between "Cabang" and "Zulu".
    shop_.exec("UPDATE outlets SET name = 'Pusat'");
    // Inserted out of the expected order on purpose, so a listing by id alone fails. The inactive
    // names "Arsip" and "Bekas" would come first in a purely alphabetical list, and the two
    // outlets named "Cabang" can only be told apart by id.
    const auto archive = add_outlet("Arsip", false);
    const auto zulu = add_outlet("Zulu", true);
    const auto first_branch = add_outlet("Cabang", true);
    const auto old = add_outlet("Bekas", false);
    const auto second_branch = add_outlet("Cabang", true);
    // Active and alphabetically ahead of "Cabang", so it would head the list if the page showed
    // other businesses' outlets.
    add_outlet("Asing", true, other_business());

    const auto listed = all_outlets();
    std::vector<std::int64_t> ids;
    for (const auto& entry : listed) ids.push_back(entry.at("id").as_int64());
    EXPECT_EQ(ids, (std::vector<std::int64_t>{first_branch, second_branch, shop_.outlet(), zulu,
                                              archive, old}));
    // Full records, settings included.
    const auto& record = listed.at(0).as_object();
    for (const char* key : {"tax_rate_bps", "first_order_number", "receipt_payment_details",
                            "checker_enabled", "is_active", "timezone", "phone"}) {
        EXPECT_TRUE(record.contains(key)) << key;
    }
}

TEST_F(OutletSettingsTest, CreateStoresColumnDefaultsForZeroRatesAndAnEmptyTaxNameChangeDoesNot) {
    auto& owner = shop_.owner();
    owner.visit("/settings/outlets");
    auto created = owner.post("/settings/outlets",
                              with(outlet_form("Cabang Timur"), {{"phone", "0812 3456 7890"},
                                                                 {"tax_enabled", true},
                                                                 {"tax_name", "PPN"},
                                                                 {"tax_rate_bps", 0},
                                                                 {"service_charge_rate_bps", 0}}));
    EXPECT_EQ(created.location(), "/settings/outlets") << created.describe();
    auto page = owner.visit("/settings/outlets");
    // Read from the first visit after the post, before outlet() loads the page again. Creating
    // flashes an object with a key and parameters, while changing flashes a plain string.
    EXPECT_EQ(page.flash().at("success").at("key").as_string(), "settings:outlets.created");
    EXPECT_EQ(page.flash().at("success").at("params").at("name").as_string(), "Cabang Timur");
    const std::int64_t id = shop_.number("SELECT MAX(id) FROM outlets");
    auto stored = outlet(id);
    // Zero was sent for both rates, yet creation stores 1000 and 500.
    EXPECT_EQ(stored.at("tax_rate_bps").as_int64(), 1000);
    EXPECT_EQ(stored.at("service_charge_rate_bps").as_int64(), 500);
    EXPECT_EQ(stored.at("tax_name").as_string(), "PPN");
    // Sent as "0812 3456 7890": the spaces are dropped and the leading 0 becomes 62.
    EXPECT_EQ(stored.at("phone").as_string(), "6281234567890");
    EXPECT_TRUE(stored.at("is_active").as_bool());
    EXPECT_EQ(stored.at("timezone").as_string(), "Asia/Jakarta");
    EXPECT_EQ(stored.at("business_id").as_int64(), shop_.business());

    // Must stop the test on failure, since MAX(id) below would otherwise pick the outlet created
    // earlier. The empty tax name passes because the base form has tax switched off.
    ASSERT_TRUE(owner
                    .post("/settings/outlets",
                          with(outlet_form("Cabang Barat"), {{"tax_name", ""}, {"phone", nullptr}}))
                    .is_redirect());
    const auto plain = outlet(shop_.number("SELECT MAX(id) FROM outlets"));
    EXPECT_EQ(plain.at("tax_name").as_string(), "PB1");
    EXPECT_TRUE(plain.at("phone").is_null());

    // Changing stores exactly what was sent, zeros and an empty name included.
    auto changed =
        owner.put("/settings/outlets/" + std::to_string(id),
                  with(outlet_form("Cabang Timur"),
                       {{"tax_name", ""}, {"tax_rate_bps", 0}, {"service_charge_rate_bps", 0}}));
    EXPECT_EQ(changed.location(), "/settings/outlets") << changed.describe();
    page = owner.visit("/settings/outlets");
    EXPECT_EQ(page.flash().at("success").as_string(), "settings:outlets.saved");
    stored = outlet(id);
    EXPECT_EQ(stored.at("tax_rate_bps").as_int64(), 0);
    EXPECT_EQ(stored.at("service_charge_rate_bps").as_int64(), 0);
    EXPECT_EQ(stored.at("tax_name").as_string(), "");
    // The change sent the base form's empty phone, which clears the number stored at creation to
    // null.
    EXPECT_TRUE(stored.at("phone").is_null());
}

TEST_F(OutletSettingsTest, EachRuleRefusesWithItsCode) {
    // A named string because the case table keeps only a pointer to its text, so it has to outlive
    // the table.
    const std::string long_name = "The name field must not be greater than 60 characters.";
    struct Case {
        const char* name;
        json::object changes;
        const char* field; // nullptr: accepted
        const char* message;
    };
    // Limits are tried on both sides: 60 characters pass and 61 fail, 9999 passes and 10000 fails,
    // 10000 basis points (100%) pass and 10001 fail. Rates are checked even while their charge is
    // off, whereas a tax name is required only when tax is on.
    const Case cases[] = {
        {"empty name", {{"name", "  "}}, "name", "NAME_REQUIRED"},
        {"61-character name", {{"name", json::string(61, 'n')}}, "name", long_name.c_str()},
        {"60-character name", {{"name", json::string(60, 'n')}}, nullptr, nullptr},
        {"long address",
         {{"address", json::string(201, 'a')}},
         "address",
         "The address field must not be greater than 200 characters."},
        {"long footer",
         {{"receipt_footer", json::string(201, 'f')}},
         "receipt_footer",
         "The receipt footer field must not be greater than 200 characters."},
        {"invalid phone", {{"phone", "12345"}}, "phone", "INVALID_PHONE"},
        {"full rate",
         {{"tax_rate_bps", 10000}, {"service_charge_rate_bps", 10000}},
         nullptr,
         nullptr},
        {"rate over 100% without tax", {{"tax_rate_bps", 10001}}, "tax_rate_bps", "INVALID_RATE"},
        {"negative rate with tax",
         {{"tax_enabled", true}, {"tax_rate_bps", -1}},
         "tax_rate_bps",
         "INVALID_RATE"},
        {"service charge over 100%",
         {{"service_charge_rate_bps", 10001}},
         "service_charge_rate_bps",
         "INVALID_RATE"},
        {"negative service charge",
         {{"service_charge_enabled", true}, {"service_charge_rate_bps", -1}},
         "service_charge_rate_bps",
         "INVALID_RATE"},
        {"no rate", {{"tax_rate_bps", nullptr}}, "tax_rate_bps", "INVALID_RATE"},
        {"tax without a name",
         {{"tax_enabled", true}, {"tax_name", " "}},
         "tax_name",
         "TAX_NAME_REQUIRED"},
        {"no tax, no name", {{"tax_enabled", false}, {"tax_name", ""}}, nullptr, nullptr},
        {"long tax name",
         {{"tax_name", json::string(21, 't')}},
         "tax_name",
         "The tax name field must not be greater than 20 characters."},
        {"first number 0",
         {{"first_order_number", 0}},
         "first_order_number",
         "INVALID_FIRST_ORDER_NUMBER"},
        {"first number 9999", {{"first_order_number", 9999}}, nullptr, nullptr},
        {"first number 10000",
         {{"first_order_number", 10000}},
         "first_order_number",
         "INVALID_FIRST_ORDER_NUMBER"},
        {"first number not a number",
         {{"first_order_number", "satu"}},
         "first_order_number",
         "INVALID_FIRST_ORDER_NUMBER"},
        {"flag not a boolean",
         {{"kitchen_enabled", "maybe"}},
         "kitchen_enabled",
         "The kitchen enabled field must be true or false."},
    };
    auto& owner = shop_.owner();
    std::int64_t expected = count_outlets();
    for (const auto& c : cases) {
        owner.visit("/settings/outlets");
        auto answer =
            owner.post("/settings/outlets", with(outlet_form(), c.changes), {.follow = true});
        // With redirects followed, accepted and refused posts both end on this page, so only the
        // errors and the row count tell them apart.
        ASSERT_EQ(answer.component(), "Settings/Outlets") << c.name << " " << answer.describe();
        if (c.field == nullptr) {
            EXPECT_TRUE(answer.errors().empty())
                << c.name << " " << json::serialize(answer.errors());
            // Accepted cases leave their outlet behind, so the expected count carries over from
            // case to case.
            ++expected;
        } else {
            ASSERT_TRUE(answer.errors().contains(c.field))
                << c.name << " " << json::serialize(answer.errors());
            EXPECT_EQ(answer.errors().at(c.field).as_string(), c.message) << c.name;
        }
        // Checked for refusals too: an error message must not come with a stored row.
        EXPECT_EQ(count_outlets(), expected) << c.name;
    }
    // The highest accepted values were stored as sent, and the refused 10000 and 10001 never
    // reached the table.
    EXPECT_EQ(shop_.number("SELECT MAX(first_order_number) FROM outlets"), 9999);
    EXPECT_EQ(shop_.number("SELECT MAX(tax_rate_bps) FROM outlets"), 10000);
}

TEST_F(OutletSettingsTest, ChangeReachesInactiveOutletsButNeverAnotherBusinesss) {
    auto& owner = shop_.owner();
    const auto closed = add_outlet("Tutup", false);
    const std::string path = "/settings/outlets/" + std::to_string(closed);
    owner.visit("/settings/outlets");
    auto changed = owner.put(
        path,
        with(outlet_form("Tutup Sementara"),
             {{"kitchen_enabled", false}, {"checker_enabled", true}, {"first_order_number", 50}}));
    EXPECT_EQ(changed.location(), "/settings/outlets") << changed.describe();
    auto stored = outlet(closed);
    EXPECT_EQ(stored.at("name").as_string(), "Tutup Sementara");
    EXPECT_FALSE(stored.at("kitchen_enabled").as_bool());
    EXPECT_TRUE(stored.at("checker_enabled").as_bool());
    EXPECT_EQ(stored.at("first_order_number").as_int64(), 50);
    EXPECT_FALSE(stored.at("is_active").as_bool()) << "the active flag is not this form's";

    // The rules apply to a change too.
    owner.visit("/settings/outlets");
    // The refused form carries the name "Cabang Timur", so finding "Tutup Sementara" afterwards
    // shows that none of its fields were written.
    auto refused =
        owner.put(path, with(outlet_form(), {{"first_order_number", 0}}), {.follow = true});
    EXPECT_EQ(refused.errors().at("first_order_number").as_string(), "INVALID_FIRST_ORDER_NUMBER")
        << refused.describe();
    EXPECT_EQ(outlet(closed).at("name").as_string(), "Tutup Sementara");

    const auto foreign = add_outlet("Asing", true, other_business());
    const std::string other = "/settings/outlets/" + std::to_string(foreign);
    EXPECT_EQ(owner.put(other, outlet_form("Diambil")).status, 404);
    // A blank name is a validation error on an outlet of one's own. Getting 404 here shows that
    // ownership is settled first, so the answer is the same whatever the form holds.
    EXPECT_EQ(owner.put(other, outlet_form("")).status, 404) << "before validation";
    EXPECT_EQ(owner.put("/settings/outlets/abc", outlet_form()).status, 404);
    EXPECT_EQ(owner.put("/settings/outlets/99999", outlet_form()).status, 404);
    EXPECT_EQ(shop_.number("SELECT COUNT(*) FROM outlets WHERE name = 'Asing'"), 1);
}

TEST_F(OutletSettingsTest, OnlyOwnersMayManageOutlets) {
    // The staff's own shop, so the 403 on the change comes from the role and not from the outlet
    // belonging to someone else.
    const std::string own = "/settings/outlets/" + std::to_string(shop_.outlet());
    for (Role role : {Role::manager, Role::cashier}) {
        auto staff = shop_.staff(role, "Staf");
        EXPECT_EQ(staff->visit("/settings/outlets").status, 403);
        EXPECT_EQ(staff->post("/settings/outlets", outlet_form("Diambil")).status, 403);
        EXPECT_EQ(staff->put(own, outlet_form("Diambil")).status, 403);
    }
    // The count catches an outlet created despite the 403; the name query below also catches a
    // rename of the existing one, which would leave the count at 1.
    EXPECT_EQ(count_outlets(), 1);
    EXPECT_EQ(shop_.number("SELECT COUNT(*) FROM outlets WHERE name = 'Diambil'"), 0);
}

} // namespace
} // namespace bilumo::tests
