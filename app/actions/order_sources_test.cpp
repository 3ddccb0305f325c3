/*
 * Exercises adding, changing and deleting order sources, and registering a business, against the
 * fixture's database. The source tests start from a business that already has its built-in
 * sources, call the actions, and then read the rows back through sources or by_name to see what
 * was really stored. Registration has a fixture of its own without that business, because
 * register_business refuses once one exists. Refusals are checked by field and code or by kind,
 * not by message text.
 */
#include "app/actions/order_sources.hpp"

#include "app/actions/builtin_sources.hpp"
#include "app/actions/register_business.hpp"
#include "app/models/order_source_store.hpp"
#include "app/models/store_test_fixture.hpp"

#include <gtest/gtest.h>

namespace bilumo::app::actions {
namespace {

using models::store_fixture::must;

// Gives each test a fresh business with the built-in sources, so a test's first custom source
// always joins that full list.
class OrderSourcesTest : public models::store_fixture::StoreTest {
  protected:
    OrderSourcesTest() {
        business_ = seed_business().id;
        // The built-ins are written in their own transaction and committed here, before a test
        // body calls an action that takes the database itself.
        auto transaction = must(database_->begin());
        must(create_builtin_sources(transaction, business_));
        must(transaction.commit());
    }
    std::vector<models::OrderSource> sources() {
        auto connection = read();
        return must(models::order_sources_of(*connection, business_));
    }
    // Matches the exact letter case, unlike the uniqueness rule. A missing name records a failure
    // without stopping the test, and the caller goes on with a default source.
    models::OrderSource by_name(const std::string& name) {
        for (const auto& source : sources()) {
            if (source.name == name) return source;
        }
        ADD_FAILURE() << "no source " << name;
        return {};
    }
    std::int64_t business_ = 0;
};

TEST_F(OrderSourcesTest, NewBusinessHasTheElevenBuiltInsInOrder) {
    auto all = sources();
    // Must stop the test on a mismatch, because the loop uses one index for both lists.
    ASSERT_EQ(all.size(), kBuiltinSources.size());
    for (std::size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(all[i].code.value_or(""), kBuiltinSources[i].code);
        EXPECT_EQ(all[i].name, kBuiltinSources[i].name);
        EXPECT_EQ(all[i].is_marketplace, kBuiltinSources[i].is_marketplace);
        EXPECT_TRUE(all[i].is_enabled);
        EXPECT_EQ(all[i].sort_order, static_cast<int>(i));
    }
}

TEST_F(OrderSourcesTest, AddIsCaseInsensitiveUniqueAndGoesLast) {
    // Clashes with the built-in GoFood, which differs only in letter case.
    auto refused = add_source(*database_, business_, "gofood", false);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().field, "name");
    EXPECT_EQ(refused.error().code, "SOURCE_EXISTS");

    auto added = add_source(*database_, business_, "Pesan Antar", true);
    ASSERT_TRUE(added) << added.error().message();
    // The built-ins hold positions 0 to 10, so the first custom source gets 11.
    EXPECT_EQ(added->sort_order, 11);
    EXPECT_FALSE(added->code);
    EXPECT_TRUE(added->is_marketplace);
    ASSERT_TRUE(delete_source(*database_, business_, added->id));
    // With the earlier custom source deleted, 11 is given out again: the position follows from the
    // sources that exist now, not from a count that only grows.
    auto again = add_source(*database_, business_, "Kurir", false);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->sort_order, 11);
}

TEST_F(OrderSourcesTest, ChangeRules) {
    const auto whatsapp = by_name("WhatsApp");
    const auto custom = must(add_source(*database_, business_, "Kurir", false));
    // One row per rule. The rows run in order against the same two sources, so an accepted change
    // stays in force for the rows after it.
    struct Case {
        const char* name;
        std::int64_t id;
        SourceChange change;
        std::string refused_field; // empty: accepted
        std::string refused_code;
    };
    const Case cases[] = {
        {"rename a built-in",
         whatsapp.id,
         {"WA", std::nullopt, std::nullopt},
         "name",
         "SYSTEM_SOURCE"},
        {"flag a built-in",
         whatsapp.id,
         {std::nullopt, true, std::nullopt},
         "name",
         "SYSTEM_SOURCE"},
        {"unchanged built-in name with a disable",
         whatsapp.id,
         {"WhatsApp", std::nullopt, false},
         "",
         ""},
        {"rename to another's name",
         custom.id,
         {"shopee", std::nullopt, std::nullopt},
         "name",
         "SOURCE_EXISTS"},
        {"letter case of its own name", custom.id, {"KURIR", std::nullopt, std::nullopt}, "", ""},
        {"empty change", custom.id, {}, "", ""},
    };
    for (const auto& c : cases) {
        auto result = change_source(*database_, business_, c.id, c.change);
        // The message after << is evaluated only when the expectation fails, so error() is not
        // called on a successful result.
        if (c.refused_field.empty()) {
            EXPECT_TRUE(result) << c.name << ": " << result.error().message();
        } else {
            ASSERT_FALSE(result) << c.name;
            EXPECT_EQ(result.error().field, c.refused_field) << c.name;
            EXPECT_EQ(result.error().code, c.refused_code) << c.name;
        }
    }
    // Reads back the two accepted changes: sending a built-in's own name does not block the
    // disable beside it, and a source may change the letter case of its name without clashing with
    // itself.
    EXPECT_FALSE(by_name("WhatsApp").is_enabled);
    EXPECT_EQ(by_name("KURIR").id, custom.id);
}

TEST_F(OrderSourcesTest, TheLastEnabledSourceStays) {
    const auto custom = must(add_source(*database_, business_, "Kurir", false));
    // sources() returns a list read before the loop starts, so disabling rows inside the loop does
    // not disturb the iteration.
    for (const auto& source : sources()) {
        if (source.id == custom.id) continue;
        ASSERT_TRUE(
            change_source(*database_, business_, source.id, {std::nullopt, std::nullopt, false}));
    }
    auto disable =
        change_source(*database_, business_, custom.id, {std::nullopt, std::nullopt, false});
    ASSERT_FALSE(disable);
    EXPECT_EQ(disable.error().code, "LAST_SOURCE");
    EXPECT_EQ(disable.error().field, "source");
    // The refused disable left the source enabled, so deleting it would also leave the business
    // with none enabled.
    auto remove = delete_source(*database_, business_, custom.id);
    ASSERT_FALSE(remove);
    EXPECT_EQ(remove.error().code, "LAST_SOURCE");

    // Once another is enabled, the custom one can be disabled, and a disabled one deleted.
    ASSERT_TRUE(change_source(*database_, business_, by_name("Other").id,
                              {std::nullopt, std::nullopt, true}));
    ASSERT_TRUE(
        change_source(*database_, business_, custom.id, {std::nullopt, std::nullopt, false}));
    // Only enabled sources count for LAST_SOURCE; this one is disabled by now, so it can go.
    EXPECT_TRUE(delete_source(*database_, business_, custom.id));
}

TEST_F(OrderSourcesTest, BuiltInsAreNeverDeletedAndOtherBusinessesAreNotFound) {
    auto refused = delete_source(*database_, business_, by_name("GoFood").id);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().code, "SYSTEM_SOURCE");
    EXPECT_EQ(refused.error().field, "source");

    const auto other = seed_business("Warung Lain").id;
    // The change would rename a built-in, yet not found is expected rather than SYSTEM_SOURCE:
    // ownership is decided before the rules for built-ins.
    auto foreign =
        change_source(*database_, other, by_name("GoFood").id, {"X", std::nullopt, std::nullopt});
    ASSERT_FALSE(foreign);
    EXPECT_EQ(foreign.error().kind, Failure::Kind::not_found);
    EXPECT_EQ(sources().size(), kBuiltinSources.size());
}

// Seeds nothing, since the counts below expect the registered business to be the only one.
class RegistrationTest : public models::store_fixture::StoreTest {};

TEST_F(RegistrationTest, CreatesBusinessOutletSourcesAndOwnerOrNothing) {
    Registration registration{"Kopi Senja", "Sari", "sari@example.com", "$2y$04$hash", "en", false};
    auto owner = register_business(*database_, registration);
    ASSERT_TRUE(owner) << owner.error().message();
    EXPECT_EQ(owner->role, models::Role::owner);
    EXPECT_EQ(owner->locale, "en");
    auto connection = read();
    // Runs a query that yields a single number; the one step moves to its row before column 0 is
    // read.
    auto count = [&](const char* sql) {
        auto statement = must(connection->query(sql));
        must(statement.step());
        return statement.column_int64(0);
    };
    EXPECT_EQ(
        count("SELECT COUNT(*) FROM businesses WHERE locale = 'en' AND timezone = 'Asia/Jakarta'"),
        1);
    EXPECT_EQ(
        count("SELECT COUNT(*) FROM outlets WHERE name = 'Kopi Senja' AND kitchen_enabled = 0 AND "
              "tax_rate_bps = 1000 AND tax_enabled = 0 AND first_order_number = 1"),
        1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM order_sources"), 11);
    // Registration links the owner to no outlet through this table.
    EXPECT_EQ(count("SELECT COUNT(*) FROM outlet_user"), 0);

    // A second registration (one that raced the first past the form) leaves nothing behind.
    registration.email = "budi@example.com";
    // The new email rules out a clash of addresses, so the conflict comes from the business that
    // already exists. The counts of 1 and 11 then show that no part of the second attempt was
    // kept.
    auto second = register_business(*database_, registration);
    ASSERT_FALSE(second);
    EXPECT_EQ(second.error().kind, Failure::Kind::conflict);
    EXPECT_EQ(second.error().code, kBusinessExists);
    EXPECT_EQ(count("SELECT COUNT(*) FROM businesses"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM order_sources"), 11);
}

} // namespace
} // namespace bilumo::app::actions
