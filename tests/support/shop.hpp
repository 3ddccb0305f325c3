#pragma once

#include "app/models/enums.hpp"
#include "tests/support/test_app.hpp"
#include "tests/support/test_browser.hpp"

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>

namespace bilumo::tests {

// A registered shop on a TestApp: the owner signed in in their own browser, one outlet, the
// built-in order sources, and helpers to lay out a menu and staff directly in the database.
class Shop {
  public:
    explicit Shop(TestApp& app);

    [[nodiscard]] TestBrowser& owner() { return *owner_; }
    [[nodiscard]] std::int64_t business() const { return business_; }
    [[nodiscard]] std::int64_t outlet() const { return outlet_; }

    // The id of the business's built-in source with that code ("walk_in", "gofood", ...).
    [[nodiscard]] std::int64_t source(const std::string& code);

    std::int64_t category(const std::string& name);
    std::int64_t item(const std::string& name, std::int64_t price);
    std::int64_t variant(std::int64_t item, const std::string& name, std::int64_t price);
    std::int64_t group(const std::string& name, int min_select, int max_select);
    std::int64_t option(std::int64_t group, const std::string& name, std::int64_t price_delta);
    // Makes the item's groups exactly these, in this order.
    void link(std::int64_t item, std::initializer_list<std::int64_t> groups);
    void sold_out(std::int64_t item);

    // A staff member of the business with access to the outlet, signed in in a browser of their
    // own.
    std::unique_ptr<TestBrowser> staff(app::models::Role role, const std::string& name);

    // Runs one statement in a write transaction (outlet settings, fixture rows).
    void exec(const std::string& sql);
    // The first column of the first row of a query.
    std::int64_t number(const std::string& sql);

  private:
    TestApp& app_;
    std::unique_ptr<TestBrowser> owner_;
    std::int64_t business_ = 0;
    std::int64_t outlet_ = 0;
    std::int64_t category_ = 0;
    int staff_count_ = 0;
};

} // namespace bilumo::tests
