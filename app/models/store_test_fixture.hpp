#pragma once

// Test support for the *_store tests: a temporary database migrated with the real migrations,
// and a few rows every test needs.

#include "app/database/migrations/migrations.hpp"
#include "app/models/business_store.hpp"
#include "app/models/outlet_store.hpp"
#include "framework/database/migrator.hpp"
#include "framework/database/testing.hpp"
#include "framework/result.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <utility>

namespace bilumo::app::models::store_fixture {

// The value of a result the test depends on; a failure is reported with its message and aborts
// the test (value() throws, which GoogleTest records).
template <class T> T must(Result<T> result) {
    if (!result) ADD_FAILURE() << result.error().message();
    return std::move(result).value();
}
inline void must(Result<void> result) {
    if (!result) ADD_FAILURE() << result.error().message();
    result.value();
}

class StoreTest : public ::testing::Test {
  protected:
    StoreTest() {
        auto ran = bilumo::framework::database::run_migrations(
            *database_, bilumo::app::database::migrations::all());
        if (!ran) throw std::runtime_error("migrating the test database: " + ran.error().message());
    }

    // Runs `work(Transaction&)` in one committed write transaction and returns its value.
    template <class Work> auto write(Work work) {
        auto transaction = must(database_->begin());
        auto value = must(work(transaction));
        must(transaction.commit());
        return value;
    }

    bilumo::framework::database::PooledConnection read() { return must(database_->connection()); }

    Business seed_business(const std::string& name = "Kopi Senja") {
        Business business;
        business.name = name;
        return write([&](auto& tx) { return insert_business(tx, business); });
    }

    Outlet seed_outlet(std::int64_t business_id, const std::string& name, bool active = true) {
        Outlet outlet;
        outlet.business_id = business_id;
        outlet.name = name;
        outlet.is_active = active;
        return write([&](auto& tx) { return insert_outlet(tx, outlet); });
    }

    // Runs SQL outside the record layer (links, damaged rows).
    void exec(const std::string& sql) { must(read()->exec(sql)); }

    bilumo::framework::database::testing::TemporaryDatabase database_;
};

} // namespace bilumo::app::models::store_fixture
