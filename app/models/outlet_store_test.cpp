/*
 * Runs the outlet queries against the fixture's test database: schema defaults on insert, plain
 * overwrite on update, and which outlets a user gets. Writes go through the fixture's write, which
 * passes a transaction to the lambda and hands back the unwrapped result; reads use read, with
 * must unwrapping what comes back. Expected timestamps come from the fixture's clock, so they are
 * compared exactly.
 */
#include "app/models/outlet_store.hpp"

#include "app/models/store_test_fixture.hpp"
#include "app/models/user_store.hpp"
#include "framework/time/time_text.hpp"

#include <gtest/gtest.h>

#include <boost/json/serialize.hpp>

#include <chrono>
#include <string>
#include <vector>

namespace bilumo::app::models {
namespace {

using store_fixture::must;

class OutletStore : public store_fixture::StoreTest {};

TEST_F(OutletStore, ZeroColumnDefaultFieldsTakeTheSchemaDefaults) {
    Business business = seed_business();
    Outlet outlet;
    outlet.business_id = business.id;
    outlet.name = "Pusat";
    // All "column default" fields left at zero or empty.
    Outlet stored = write([&](auto& tx) { return insert_outlet(tx, outlet); });
    EXPECT_GT(stored.id, 0);
    EXPECT_EQ(stored.address, "");
    EXPECT_EQ(stored.timezone, "Asia/Jakarta");
    EXPECT_EQ(stored.tax_name, "PB1");
    EXPECT_EQ(stored.tax_rate_bps, 1000);
    EXPECT_EQ(stored.service_charge_rate_bps, 500);
    EXPECT_EQ(stored.first_order_number, 1);
    EXPECT_EQ(stored.receipt_footer, "");
    EXPECT_TRUE(stored.kitchen_enabled);
    EXPECT_TRUE(stored.receipt_payment_details);
    EXPECT_TRUE(stored.is_active);
    // Exact equality holds because the clock is not advanced between the insert and this check.
    EXPECT_EQ(stored.created_at, database_.clock().now());
    EXPECT_EQ(stored.updated_at, database_.clock().now());

    // What was returned is what a later read sees.
    auto found = must(find_outlet(*read(), stored.id));
    ASSERT_TRUE(found.has_value());
    // Comparing the serialized JSON checks all the members to_json writes at once, not just the
    // ones asserted above.
    EXPECT_EQ(boost::json::serialize(to_json(*found)), boost::json::serialize(to_json(stored)));
}

TEST_F(OutletStore, SetFieldsAreStoredAsGiven) {
    Business business = seed_business();
    Outlet outlet;
    outlet.business_id = business.id;
    outlet.name = "Cabang";
    outlet.address = "Jl. Braga 5";
    outlet.phone = "0221234";
    outlet.timezone = "Asia/Makassar";
    outlet.tax_enabled = true;
    outlet.tax_name = "PPN";
    outlet.tax_rate_bps = 1100;
    // service_charge_enabled is left false, so this also shows that a rate is stored while its
    // charge is switched off.
    outlet.service_charge_rate_bps = 250;
    outlet.kitchen_enabled = false;
    outlet.checker_enabled = true;
    outlet.random_order_numbers = true;
    outlet.first_order_number = 100;
    outlet.receipt_payment_details = false;
    Outlet stored = write([&](auto& tx) { return insert_outlet(tx, outlet); });
    // The id and both timestamps are assigned on insert, so they are copied over first; a
    // remaining difference then means that insert_outlet changed or lost a field.
    outlet.id = stored.id;
    outlet.created_at = stored.created_at;
    outlet.updated_at = stored.updated_at;
    EXPECT_EQ(boost::json::serialize(to_json(stored)), boost::json::serialize(to_json(outlet)));
}

TEST_F(OutletStore, UpdateWritesValuesAsGivenAndMovesOnlyUpdatedAt) {
    Business business = seed_business();
    Outlet outlet = seed_outlet(business.id, "Pusat");
    // Kept before the clock moves. The outlet passed to the update still carries the old
    // updated_at, so the later value expected below can only come from the transaction.
    const auto created = *outlet.created_at;
    database_.clock().advance(std::chrono::hours(1));
    outlet.tax_rate_bps = 0; // an update is not an insert: zero stays zero
    outlet.is_active = false;
    auto updated = write([&](auto& tx) { return update_outlet(tx, outlet); });
    ASSERT_TRUE(updated.has_value());
    EXPECT_EQ(updated->tax_rate_bps, 0);
    EXPECT_FALSE(updated->is_active);
    EXPECT_EQ(updated->created_at, created);
    EXPECT_EQ(updated->updated_at, created + std::chrono::hours(1));

    // No row has this id, so the write goes through but yields an empty optional instead of an
    // error.
    outlet.id = 9999;
    EXPECT_FALSE(write([&](auto& tx) { return update_outlet(tx, outlet); }).has_value());
}

// Labels carry the id as well as the name (name A with id 4 gives "A#4"), because two of the
// seeded outlets share a name.
std::vector<std::string> names(const std::vector<Outlet>& outlets) {
    std::vector<std::string> out;
    for (const Outlet& outlet : outlets)
        out.push_back(outlet.name + "#" + std::to_string(outlet.id));
    return out;
}

TEST_F(OutletStore, AccessibleOutlets) {
    Business business = seed_business();
    Business other = seed_business("Lain");
    // Seeded as C, B, A so that id order and name order disagree; sorting by id alone would put C
    // first.
    Outlet c = seed_outlet(business.id, "C");
    Outlet b = seed_outlet(business.id, "B");
    Outlet a = seed_outlet(business.id, "A");
    Outlet a_again = seed_outlet(business.id, "A"); // same name: ordered by id
    // A leading "0" sorts before the letters, so the closed or the foreign outlet would come first
    // if a filter let it through.
    Outlet closed = seed_outlet(business.id, "0 closed", false);
    Outlet foreign = seed_outlet(other.id, "0 foreign");

    auto user = [&](Role role, const std::string& email) {
        User u;
        u.business_id = business.id;
        u.name = email;
        u.email = email;
        u.role = role;
        return write([&](auto& tx) { return insert_user(tx, u); });
    };
    User owner = user(Role::owner, "owner@example.com");
    User cashier = user(Role::cashier, "cashier@example.com");
    const std::string id = std::to_string(cashier.id);
    // A stray link to another business's outlet never opens it.
    exec("INSERT INTO outlet_user (outlet_id, user_id) VALUES (" + std::to_string(b.id) + ", " +
         id + "), (" + std::to_string(a.id) + ", " + id + "), (" + std::to_string(closed.id) +
         ", " + id + "), (" + std::to_string(foreign.id) + ", " + id + ")");

    auto label = [](const Outlet& o) { return o.name + "#" + std::to_string(o.id); };
    EXPECT_EQ(names(must(accessible_outlets(*read(), owner))),
              (std::vector<std::string>{label(a), label(a_again), label(b), label(c)}));
    // Of the cashier's four links, closed drops out as inactive and foreign as another business's;
    // a_again and c were never linked.
    EXPECT_EQ(names(must(accessible_outlets(*read(), cashier))),
              (std::vector<std::string>{label(a), label(b)}));

    // Deactivating an outlet hides it from the cashier although the outlet_user row stays, as the
    // id list below shows.
    b.is_active = false;
    write([&](auto& tx) { return update_outlet(tx, b); });
    EXPECT_EQ(names(must(accessible_outlets(*read(), cashier))),
              (std::vector<std::string>{label(a)}));

    // These are the raw links, with inactive and foreign outlets included, so a caller has to
    // check the business itself, as may_view_outlet does. b comes before a because it was seeded
    // first.
    EXPECT_EQ(must(assigned_outlet_ids(*read(), cashier.id)),
              (std::vector<std::int64_t>{b.id, a.id, closed.id, foreign.id}));
    // An owner gets every active outlet above without having a single link row.
    EXPECT_TRUE(must(assigned_outlet_ids(*read(), owner.id)).empty());
}

} // namespace
} // namespace bilumo::app::models
