/*
 * Runs the staff actions against a real test database and reads the rows back to check what was
 * stored. The fixture sets up two businesses with interleaved outlets, so that a mix-up between
 * businesses shows. Several tests are tables of cases run in order, and in some of them a case
 * starts from what the one before it left. Refusals are compared as short "field CODE" strings.
 */
#include "app/actions/staff.hpp"

#include "app/models/store_test_fixture.hpp"
#include "app/models/user_store.hpp"
#include "framework/auth/password.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace bilumo::app::actions {
namespace {

using models::Role;
using models::User;
using models::store_fixture::must;

// The lowest cost bcrypt accepts, so that hashing PINs does not slow the tests down.
constexpr int kCost = 4;

class StaffTest : public models::store_fixture::StoreTest {
  protected:
    // The outlets are seeded in the order of the list, so their ids run from 1 to 5 while their
    // owners alternate.
    StaffTest() {
        // Outlets 1, 2 and 5 are this business's; 3 and 4 another's.
        business_ = seed_business().id;
        other_business_ = seed_business("Warung Lain").id;
        for (auto owner : {business_, business_, other_business_, other_business_, business_}) {
            outlets_.push_back(
                seed_outlet(owner, "Outlet " + std::to_string(outlets_.size() + 1)).id);
        }
    }

    // A form with neither e-mail nor PIN; tests that need one set it on the returned value.
    MemberInput input(const std::string& name, Role role, std::vector<std::int64_t> outlets = {}) {
        MemberInput in;
        in.name = name;
        in.role = role;
        in.locale = "id";
        in.outlet_ids = std::move(outlets);
        return in;
    }

    // Goes through add_member and not straight to the store, so members made for a test obey the
    // same rules as real ones.
    User add(const std::string& name, Role role, std::vector<std::int64_t> outlets = {}) {
        return must(
            add_member(*database_, business_, input(name, role, std::move(outlets)), kCost));
    }

    // Reads the row afresh, so a test sees what was committed and not merely what an action
    // returned. Inactive members are found too.
    User stored(std::int64_t id) {
        return *must(models::find_user_including_inactive(*read(), id));
    }
    std::vector<std::int64_t> links(std::int64_t id) {
        return must(models::assigned_outlet_ids(*read(), id));
    }

    // Expects a query that yields a row with an integer in its first column, such as a COUNT(*).
    std::int64_t count(const std::string& sql) {
        auto connection = read();
        auto statement = must(connection->query(sql));
        EXPECT_TRUE(statement.step());
        return statement.column_int64(0);
    }

    // Turns a result into one comparable string: "ok", or field and code such as "email
    // EMAIL_TAKEN".
    static std::string code_of(const Result<User>& result) {
        if (result) return "ok";
        return result.error().field + " " + result.error().code;
    }

    std::int64_t business_ = 0;
    std::int64_t other_business_ = 0;
    std::vector<std::int64_t> outlets_;
};

TEST_F(StaffTest, OutletsAreDeduplicatedAndMustAllBelongToTheBusiness) {
    // The cases below write outlet ids as plain numbers, so the seeded ids are pinned down first.
    ASSERT_EQ(outlets_, (std::vector<std::int64_t>{1, 2, 3, 4, 5}));
    struct Case {
        Role role;
        std::vector<std::int64_t> outlets;
        std::string expected;
        std::vector<std::int64_t> links;
    };
    // {2, 2, 5} shows the duplicate dropped, {5, 1} the order ignored. {2, 3} mixes an own outlet
    // with a foreign one, and 99 does not exist at all.
    const Case cases[] = {
        {Role::cashier, {}, "outlet_ids OUTLET_REQUIRED", {}},
        {Role::cashier, {2, 2, 5}, "ok", {2, 5}},
        {Role::kitchen, {5, 1}, "ok", {1, 5}},
        {Role::cashier, {2, 3}, "outlet_ids OUTLET_NOT_FOUND", {}},
        {Role::manager, {99}, "outlet_ids OUTLET_NOT_FOUND", {}},
        // Owners see every outlet, so whatever was sent is dropped.
        {Role::owner, {2, 3}, "ok", {}},
    };
    // The same name can be added repeatedly because these members have no e-mail to collide on.
    // Three of the six cases succeed, which is the number of users expected at the end.
    for (const auto& c : cases) {
        auto added = add_member(*database_, business_, input("Dewi", c.role, c.outlets), kCost);
        ASSERT_EQ(code_of(added), c.expected) << models::to_string(c.role);
        if (added) {
            EXPECT_EQ(links(added->id), c.links) << models::to_string(c.role);
        }
    }
    // Refused saves left nobody behind.
    EXPECT_EQ(must(models::users_of_business(*read(), business_)).size(), 3u);
}

// The form still sends outlet 1 with the owner role, so the links must go because of the role and
// not because the list was empty. Actor 0 matches no user, which keeps the own-role rule out of
// the way.
TEST_F(StaffTest, ChangingACashierToOwnerDropsTheirOutletLinks) {
    const User cashier = add("Budi", Role::cashier, {1, 2});
    ASSERT_TRUE(change_member(*database_, business_, 0, cashier.id, input("Budi", Role::owner, {1}),
                              kCost));
    EXPECT_TRUE(links(cashier.id).empty());
    EXPECT_EQ(stored(cashier.id).role, Role::owner);
}

// After the setup Sari is the only active owner, Budi an inactive owner and Maya a manager. Each
// rule can then be reached by choosing who acts on whom.
TEST_F(StaffTest, OwnRoleAndLastActiveOwnerRules) {
    const User sari = add("Sari", Role::owner);
    const User budi = add("Budi", Role::owner);
    ASSERT_TRUE(deactivate_member(*database_, business_, sari.id, budi.id));
    const User manager = add("Maya", Role::manager, {1});

    struct Case {
        const char* what;
        std::function<Result<User>()> run;
        std::string expected;
    };
    // The cases share one database and their order matters. The first would also break the
    // last-owner rule, so it shows that the own-role refusal comes first. The last one passes
    // because Budi is inactive and does not count as an owner to be kept; it leaves him a manager.
    const Case cases[] = {
        {"demote oneself",
         [&] {
             return change_member(*database_, business_, sari.id, sari.id,
                                  input("Sari", Role::manager, {1}), kCost);
         },
         "role CANNOT_CHANGE_OWN_ROLE"},
        {"save oneself with the same role",
         [&] {
             return change_member(*database_, business_, sari.id, sari.id,
                                  input("Sari Dewi", Role::owner), kCost);
         },
         "ok"},
        {"demote the last active owner",
         [&] {
             return change_member(*database_, business_, manager.id, sari.id,
                                  input("Sari", Role::cashier, {1}), kCost);
         },
         "role LAST_OWNER"},
        {"deactivate the last active owner",
         [&] { return deactivate_member(*database_, business_, manager.id, sari.id); },
         "role LAST_OWNER"},
        {"deactivate oneself",
         [&] { return deactivate_member(*database_, business_, manager.id, manager.id); },
         "staff CANNOT_DEACTIVATE_SELF"},
        {"demote the inactive owner",
         [&] {
             return change_member(*database_, business_, sari.id, budi.id,
                                  input("Budi", Role::manager, {1}), kCost);
         },
         "ok"},
    };
    for (const auto& c : cases) EXPECT_EQ(code_of(c.run()), c.expected) << c.what;
    // The refused attempts must not have altered Sari; only her name was changed, by the case that
    // saved her with the same role.
    EXPECT_EQ(stored(sari.id).role, Role::owner);
    EXPECT_TRUE(stored(sari.id).is_active);

    // With a second active owner the first may step down.
    ASSERT_TRUE(
        change_member(*database_, business_, sari.id, budi.id, input("Budi", Role::owner), kCost));
    // Promoting Budi is not enough, because change_member leaves him inactive and only active
    // owners count.
    ASSERT_TRUE(activate_member(*database_, business_, budi.id));
    // Budi acts here, since Sari may not change her own role. He is now the other active owner, so
    // the demotion goes through.
    EXPECT_EQ(code_of(change_member(*database_, business_, budi.id, sari.id,
                                    input("Sari", Role::manager, {1}), kCost)),
              "ok");
}

// Covers the PIN's whole life: set when adding, then kept, replaced, removed and set again through
// change_member.
TEST_F(StaffTest, PinIsHashedWithItsLengthAndRemovePinOnlyAppliesWithoutANewPin) {
    MemberInput with_pin = input("Ani", Role::cashier, {1});
    // The leading zero shows that the PIN is handled as text: its length is 4, not 3.
    with_pin.pin = "0427";
    const User ani = must(add_member(*database_, business_, with_pin, kCost));
    EXPECT_EQ(ani.pin_length, 4);
    ASSERT_TRUE(ani.pin_hash);
    EXPECT_NE(*ani.pin_hash, "0427");
    EXPECT_TRUE(framework::auth::verify_password("0427", *ani.pin_hash));

    struct Case {
        std::optional<std::string> pin;
        bool remove_pin;
        std::optional<std::string> verifies; // none: no PIN stored afterwards
    };
    // Each case starts from the PIN the one before it left: "0427" stays, gives way to "987654",
    // is removed, and "55555" is then set on a member without a PIN.
    const Case cases[] = {
        {std::nullopt, false, "0427"}, // unchanged
        {"987654", true, "987654"},    // a new PIN wins over remove_pin
        {std::nullopt, true, std::nullopt},
        {"55555", false, "55555"},
    };
    for (const auto& c : cases) {
        MemberInput change = input("Ani", Role::cashier, {1});
        change.pin = c.pin;
        change.remove_pin = c.remove_pin;
        ASSERT_TRUE(change_member(*database_, business_, 0, ani.id, change, kCost));
        const User after = stored(ani.id);
        // Hash and length must go together; a length left behind would describe a PIN that no
        // longer exists.
        if (!c.verifies) {
            EXPECT_FALSE(after.pin_hash);
            EXPECT_FALSE(after.pin_length);
            continue;
        }
        ASSERT_TRUE(after.pin_hash) << *c.verifies;
        EXPECT_TRUE(framework::auth::verify_password(*c.verifies, *after.pin_hash));
        EXPECT_EQ(after.pin_length, static_cast<std::int16_t>(c.verifies->size()));
    }
}

// The address is compared across all businesses, while a member's own row is left out of the
// comparison.
TEST_F(StaffTest, EmailsAreUniqueAcrossBusinessesButAMemberKeepsTheirOwn) {
    MemberInput dewi = input("Dewi", Role::cashier, {1});
    dewi.email = "dewi@example.com";
    const User stored_dewi = must(add_member(*database_, business_, dewi, kCost));

    models::User elsewhere;
    elsewhere.business_id = other_business_;
    elsewhere.name = "Lain";
    elsewhere.email = "lain@example.com";
    // Written directly to the store because the add helper works only for the first business.
    write([&](auto& tx) { return models::insert_user(tx, elsewhere); });

    MemberInput taken = input("Budi", Role::cashier, {1});
    taken.email = "lain@example.com";
    EXPECT_EQ(code_of(add_member(*database_, business_, taken, kCost)), "email EMAIL_TAKEN");
    // Changing must refuse a foreign address just as adding does, even though Dewi already has one
    // of her own.
    EXPECT_EQ(code_of(change_member(*database_, business_, 0, stored_dewi.id, taken, kCost)),
              "email EMAIL_TAKEN");
    // Saves Dewi's unchanged address again: the holder found is Dewi herself, so it is no
    // conflict.
    EXPECT_EQ(code_of(change_member(*database_, business_, 0, stored_dewi.id, dewi, kCost)), "ok");
    // Clearing the e-mail is allowed.
    MemberInput none = dewi;
    none.email.reset();
    ASSERT_TRUE(change_member(*database_, business_, 0, stored_dewi.id, none, kCost));
    EXPECT_FALSE(stored(stored_dewi.id).email);
}

// The users table starts empty, so the check finds no holder. The trigger then inserts 'Other'
// with the same address, the insert of 'Racer' breaks the unique rule, and the violation must come
// back as the ordinary refusal. The WHEN clause keeps the trigger from firing for its own row.
TEST_F(StaffTest, AnEmailTakenBetweenTheCheckAndTheWriteIsStillEmailTaken) {
    // Stands in for another process saving the same address at the same moment: the row
    // appears after the check, just before the insert.
    exec("CREATE TRIGGER race BEFORE INSERT ON users WHEN NEW.name = 'Racer' BEGIN"
         " INSERT INTO users (business_id, name, email, role, created_at, updated_at)"
         " VALUES (NEW.business_id, 'Other', NEW.email, 'cashier', NEW.created_at,"
         " NEW.updated_at); END");
    MemberInput racer = input("Racer", Role::cashier, {1});
    racer.email = "race@example.com";
    EXPECT_EQ(code_of(add_member(*database_, business_, racer, kCost)), "email EMAIL_TAKEN");
    // The trigger's row belongs to the same failed save, so it is gone as well as Racer's.
    EXPECT_EQ(count("SELECT COUNT(*) FROM users"), 0);
}

TEST_F(StaffTest, DeactivationEndsSignInsAndDropsThePendingInvitation) {
    const User owner = add("Sari", Role::owner);
    const User budi = add("Budi", Role::cashier, {1});
    // Set by SQL because add_member creates neither an invitation nor a remember token.
    exec(
        "UPDATE users SET invited_at = '2026-01-14 03:00:00', remember_token = 'hash' WHERE id = " +
        std::to_string(budi.id));
    // Session s1 is Budi's; s2 is the owner's and shows that other people's sessions are left
    // alone.
    exec("INSERT INTO sessions (id, user_id, payload, last_activity) VALUES ('s1', " +
         std::to_string(budi.id) + ", '', '2026-01-15 03:00:00'), ('s2', " +
         std::to_string(owner.id) + ", '', '2026-01-15 03:00:00')");

    ASSERT_TRUE(deactivate_member(*database_, business_, owner.id, budi.id));
    const User after = stored(budi.id);
    EXPECT_FALSE(after.is_active);
    EXPECT_FALSE(after.invited_at);
    EXPECT_FALSE(after.remember_token);
    EXPECT_EQ(count("SELECT COUNT(*) FROM sessions WHERE id = 's1'"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM sessions WHERE id = 's2'"), 1);

    // Activating restores the flag only, using the same member who was just deactivated.
    ASSERT_TRUE(activate_member(*database_, business_, budi.id));
    EXPECT_TRUE(stored(budi.id).is_active);
    // Another business's member is not found.
    EXPECT_EQ(activate_member(*database_, other_business_, budi.id).error().kind,
              Failure::Kind::not_found);
}

// Names and roles are added out of order, so neither insertion order nor name alone gives the
// expected list. Aaron comes first by name but is inactive, so he follows the active kitchen
// member Citra; as an owner he still precedes the inactive cashier Ani.
TEST_F(StaffTest, StaffListOrder) {
    add("Zaki", Role::owner);
    add("Citra", Role::kitchen, {1});
    const User ani = add("Ani", Role::cashier, {1});
    add("Budi", Role::cashier, {2});
    add("Maya", Role::manager, {1});
    const User aaron = add("Aaron", Role::owner);
    add("Ani", Role::cashier, {1});
    // Allowed because Zaki remains an active owner.
    ASSERT_TRUE(deactivate_member(*database_, business_, 0, aaron.id));
    ASSERT_TRUE(deactivate_member(*database_, business_, 0, ani.id));

    std::vector<std::string> order;
    for (const auto& member : must(staff_members(*database_, business_))) {
        // An asterisk marks inactive members, which also tells the two Anis apart.
        order.push_back(member.user.name + (member.user.is_active ? "" : "*"));
    }
    EXPECT_EQ(order,
              (std::vector<std::string>{"Zaki", "Maya", "Ani", "Budi", "Citra", "Aaron*", "Ani*"}));
}

} // namespace
} // namespace bilumo::app::actions
