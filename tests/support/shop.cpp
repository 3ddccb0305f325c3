/*
 * Sets up a shop for tests, partly over HTTP and partly straight in the database. The constructor
 * registers the owner through the real form, then reads back the ids that registration created and
 * adds a first category. The menu helpers fill a model and pass it to write(), which wraps the
 * store call in a committed transaction and hands back the stored row's id. Any failure throws
 * std::runtime_error, so a test does not go on with half a fixture.
 */
#include "tests/support/shop.hpp"

#include "app/models/category_store.hpp"
#include "app/models/item_store.hpp"
#include "app/models/modifier_group_store.hpp"
#include "app/models/user_store.hpp"
#include "framework/auth/password.hpp"
#include "framework/database/transaction.hpp"

#include <boost/json.hpp>

#include <stdexcept>
#include <vector>

namespace bilumo::tests {
namespace {

namespace json = boost::json;
namespace models = app::models;

// Runs work inside one transaction and returns what its result holds. The result must test false
// on failure and offer error().message(). When work fails, the exception leaves before commit() is
// reached.
template <class Work> auto write(TestApp& app, Work work) {
    auto transaction = app.database().begin();
    if (!transaction) throw std::runtime_error(transaction.error().message());
    auto value = work(*transaction);
    if (!value) throw std::runtime_error(value.error().message());
    if (!transaction->commit()) throw std::runtime_error("fixture commit failed");
    return *value;
}

} // namespace

Shop::Shop(TestApp& app) : app_(app), owner_(std::make_unique<TestBrowser>(app)) {
    // The page is loaded first so the browser holds its cookies, among them any XSRF-TOKEN that
    // the POST has to echo in a header.
    owner_->visit("/register");
    auto registered = owner_->post("/register", json::object{{"business_name", "Kopi Senja"},
                                                             {"name", "Sari"},
                                                             {"email", "sari@example.com"},
                                                             {"password", "rahasia123"}});
    if (!registered.is_redirect()) throw std::runtime_error("register: " + registered.describe());
    // Neither query has a WHERE clause, so both rely on this registration having made the only
    // business and outlet in the database.
    business_ = number("SELECT id FROM businesses");
    outlet_ = number("SELECT id FROM outlets");
    category_ = category("Minuman");
}

std::int64_t Shop::source(const std::string& code) {
    // The code is placed in the SQL text unescaped, so it must not contain a single quote. An
    // unknown code throws from number().
    return number("SELECT id FROM order_sources WHERE business_id = " + std::to_string(business_) +
                  " AND code = '" + code + "'");
}

std::int64_t Shop::category(const std::string& name) {
    models::Category category;
    category.business_id = business_;
    category.name = name;
    return write(app_, [&](auto& tx) { return models::insert_category(tx, category); }).id;
}

std::int64_t Shop::item(const std::string& name, std::int64_t price) {
    models::Item item;
    item.business_id = business_;
    // Items are filed under the category the constructor made, not under ones added later with
    // category().
    item.category_id = category_;
    item.name = name;
    item.price = price;
    return write(app_, [&](auto& tx) { return models::insert_item(tx, item); }).id;
}

std::int64_t Shop::variant(std::int64_t item, const std::string& name, std::int64_t price) {
    models::ItemVariant variant;
    variant.item_id = item;
    variant.name = name;
    variant.price = price;
    return write(app_, [&](auto& tx) { return models::insert_item_variant(tx, variant); }).id;
}

std::int64_t Shop::group(const std::string& name, int min_select, int max_select) {
    models::ModifierGroup group;
    group.business_id = business_;
    group.name = name;
    // The limits are stored in 16 bits, so callers must stay within 32767.
    group.min_select = static_cast<std::int16_t>(min_select);
    group.max_select = static_cast<std::int16_t>(max_select);
    return write(app_, [&](auto& tx) { return models::insert_modifier_group(tx, group); }).id;
}

std::int64_t Shop::option(std::int64_t group, const std::string& name, std::int64_t price_delta) {
    models::ModifierOption option;
    option.modifier_group_id = group;
    option.name = name;
    option.price_delta = price_delta;
    return write(app_, [&](auto& tx) { return models::insert_modifier_option(tx, option); }).id;
}

void Shop::link(std::int64_t item, std::initializer_list<std::int64_t> groups) {
    const std::vector<std::int64_t> ids(groups);
    write(app_, [&](auto& tx) { return models::replace_modifier_links(tx, item, ids); });
}

void Shop::sold_out(std::int64_t item) {
    write(app_, [&](auto& tx) { return models::add_sold_out(tx, outlet_, item); });
}

std::unique_ptr<TestBrowser> Shop::staff(models::Role role, const std::string& name) {
    models::User user;
    user.business_id = business_;
    user.name = name;
    user.email = "staff" + std::to_string(++staff_count_) + "@example.com";
    // The password must match the one posted to /login below; the low cost of 4 keeps hashing
    // quick.
    user.password_hash = *framework::auth::hash_password("rahasia123", 4);
    user.role = role;
    auto stored = write(app_, [&](auto& tx) { return models::insert_user(tx, user); });
    // The link needs the id from the insert, so it runs in a second transaction, and it is in
    // place before the sign-in.
    exec("INSERT INTO outlet_user (outlet_id, user_id) VALUES (" + std::to_string(outlet_) + ", " +
         std::to_string(stored.id) + ")");
    auto browser = std::make_unique<TestBrowser>(app_);
    browser->visit("/login");
    auto signed_in =
        browser->post("/login", json::object{{"email", *user.email}, {"password", "rahasia123"}});
    if (!signed_in.is_redirect()) throw std::runtime_error("login: " + signed_in.describe());
    return browser;
}

void Shop::exec(const std::string& sql) {
    write(app_, [&](auto& tx) { return tx.connection().run(sql); });
}

std::int64_t Shop::number(const std::string& sql) {
    // The lease is declared before the statement, so it is released after the statement is gone.
    auto lease = app_.database().connection();
    auto statement = lease->get().query(sql);
    if (!statement) throw std::runtime_error(statement.error().message());
    auto step = statement->step();
    // A failed step and an empty result end in the same exception, which quotes the query.
    if (!step || *step != framework::database::Step::row) {
        throw std::runtime_error("no row: " + sql);
    }
    return statement->column_int64(0);
}

} // namespace bilumo::tests
