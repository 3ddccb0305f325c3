/*
 * Tests the life of an invitation link, from issue and signing through reading to acceptance, on
 * the store fixture's database and movable clock. The fixture seeds one member; issue() builds a
 * signed link for them, and works() puts a link through both checks, first its text and then the
 * member's row. Because invited_at on that row decides which link counts, the tests call issue,
 * advance, deactivate and accept in a deliberate order and ask after each step whether the link
 * still works.
 */
#include "app/actions/invitations.hpp"

#include "app/actions/staff.hpp"
#include "app/models/store_test_fixture.hpp"
#include "app/models/user_store.hpp"
#include "framework/auth/password.hpp"
#include "framework/crypto/crypto.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <string>

namespace bilumo::app::actions {
namespace {

using models::Role;
using models::User;
using models::store_fixture::must;

constexpr int kCost = 4;
// Used as text exactly as it stands, prefix included: the signature test passes this same string
// to the HMAC.
const std::string kKey = "base64:c2VjcmV0LWtleS1mb3ItdGVzdHMtMTIzNDU2Nzg5MA==";

class InvitationsTest : public models::store_fixture::StoreTest {
  protected:
    // The member needs the outlet's id, so business, outlet and member are created in that order.
    InvitationsTest() {
        business_ = seed_business().id;
        const auto outlet = seed_outlet(business_, "Pusat").id;
        MemberInput budi;
        budi.name = "Budi";
        budi.role = Role::cashier;
        budi.locale = "id";
        budi.outlet_ids = {outlet};
        member_ = must(add_member(*database_, business_, budi, kCost)).id;
    }

    // The link as the staff page hands it out: path and query, signed.
    std::string issue() {
        // This writes a new invited_at, so each call also voids the link an earlier call returned.
        auto issued = must(issue_invitation(*database_, business_, member_));
        // The raw tick count goes into the link, which holds Unix seconds only while TimePoint
        // ticks in seconds.
        const auto seconds = [](time::TimePoint at) {
            return std::to_string(at.time_since_epoch().count());
        };
        // The signature covers this exact text, so the parameters cannot change order after
        // signing.
        return sign_link("/invite/" + std::to_string(member_) + "?expires=" +
                             seconds(issued.expires_at) + "&sent=" + seconds(issued.sent),
                         kKey);
    }

    std::optional<InvitationLink> read_link(const std::string& link,
                                            const std::string& key = kKey) {
        // The question mark goes to neither part. A link without one would give npos, and npos + 1
        // wraps to 0, so both parts would be the whole link; the links used here all have one.
        const auto question = link.find('?');
        return read_invitation_link(member_, link.substr(0, question), link.substr(question + 1),
                                    key, database_.clock().now());
    }

    // True when the link opens the invitation page with its member.
    bool works(const std::string& link) {
        // Signature and expiry are settled from the text alone; only a link that passes them is
        // compared with the database.
        auto parsed = read_link(link);
        if (!parsed) return false;
        return must(invited_member(*read(), *parsed)).has_value();
    }

    std::int64_t business_ = 0;
    std::int64_t member_ = 0;
};

// Replaces the first match only. When nothing matches the text comes back unchanged, so an
// alteration that missed would leave a working link and fail its case below.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const auto at = text.find(from);
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

TEST_F(InvitationsTest, ALinkWorksUntilItExpiresAndOnlyAsSigned) {
    const std::string link = issue();
    ASSERT_TRUE(works(link)) << link;
    // Reading the clock again gives the link's own times only because it has not moved since
    // issue().
    const auto sent = std::to_string(database_.clock().now().time_since_epoch().count());
    const auto expires = std::to_string(
        (database_.clock().now() + models::kInvitationLifetime).time_since_epoch().count());
    EXPECT_EQ(link.substr(0, link.find("&signature=")),
              "/invite/" + std::to_string(member_) + "?expires=" + expires + "&sent=" + sent);
    // 11 is the length of "&signature=". The signed text stops before that ampersand.
    EXPECT_EQ(link.substr(link.find("&signature=") + 11),
              framework::crypto::hmac_sha256_hex(kKey, link.substr(0, link.find("&signature="))));

    const std::string signature = link.substr(link.find("signature=") + 10);
    const std::string earlier = std::to_string(std::stoll(sent) - 1);
    struct Case {
        const char* what;
        std::string link;
    };
    // Putting a 9 before the digits makes the expiry later, as 1000 would become 91000, so that
    // case cannot be refused for having expired.
    const Case cases[] = {
        {"sent altered", replaced(link, "sent=" + sent, "sent=" + earlier)},
        {"expiry pushed back", replaced(link, "expires=" + expires, "expires=9" + expires)},
        {"signature altered", replaced(link, signature, std::string(64, 'a'))},
        {"signature in capitals", replaced(link, signature,
                                           [&] {
                                               // Only the letters a to f change, so the hex number
                                               // stays the same and the refusal shows that the text
                                               // itself must match.
                                               std::string upper = signature;
                                               for (char& c : upper)
                                                   c = static_cast<char>(std::toupper(c));
                                               return upper;
                                           }())},
        {"no signature", link.substr(0, link.find("&signature="))},
        {"two signatures", link + "&signature=" + signature},
        {"extra parameter", link + "&admin=1"},
    };
    for (const auto& c : cases) EXPECT_FALSE(works(c.link)) << c.what << ": " << c.link;
    EXPECT_FALSE(read_link(link, "another key"));

    // The clock now equals expires exactly, which still counts as valid; one second more is too
    // late.
    database_.clock().advance(models::kInvitationLifetime);
    EXPECT_TRUE(works(link)) << "valid through its last second";
    database_.clock().advance(std::chrono::seconds(1));
    EXPECT_FALSE(works(link)) << "expired";
}

TEST_F(InvitationsTest, ANewLinkOrDeactivationVoidsTheOldOne) {
    const std::string first = issue();
    // Links carry whole seconds, so two issued within the same second would have the same sent
    // value and the first would not be voided.
    database_.clock().advance(std::chrono::seconds(1));
    const std::string second = issue();
    EXPECT_FALSE(works(first));
    EXPECT_TRUE(works(second));

    ASSERT_TRUE(deactivate_member(*database_, business_, 0, member_));
    EXPECT_FALSE(works(second));
    ASSERT_TRUE(activate_member(*database_, business_, member_));
    // Deactivation cleared invited_at, so reactivating does not revive the link.
    EXPECT_FALSE(works(second));
    // Inactive again, so that issuing is refused instead of reviving the member's access.
    ASSERT_TRUE(deactivate_member(*database_, business_, 0, member_));
    auto refused = issue_invitation(*database_, business_, member_);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().field, "staff");
    EXPECT_EQ(refused.error().code, "STAFF_INACTIVE");
}

TEST_F(InvitationsTest, AcceptingSetsEmailAndPasswordOnce) {
    const std::string link = issue();
    // The parsed link is kept for every accept below, so accept_invitation has to find out for
    // itself when the invitation has ended.
    const auto parsed = read_link(link);
    ASSERT_TRUE(parsed);

    models::User other;
    other.business_id = business_;
    other.name = "Sari";
    other.email = "sari@example.com";
    // Takes the address first, so that the accept that follows collides with it.
    write([&](auto& tx) { return models::insert_user(tx, other); });
    auto taken = accept_invitation(*database_, *parsed, "sari@example.com", "rahasia123", kCost);
    ASSERT_FALSE(taken);
    EXPECT_EQ(taken.error().field + " " + taken.error().code, "email EMAIL_TAKEN");
    EXPECT_TRUE(works(link)) << "a refused accept leaves the invitation as it was";

    const User accepted =
        must(accept_invitation(*database_, *parsed, "budi@example.com", "rahasia123", kCost));
    EXPECT_EQ(accepted.email, "budi@example.com");
    EXPECT_TRUE(framework::auth::verify_password("rahasia123", accepted.password_hash));
    EXPECT_FALSE(accepted.invited_at);

    EXPECT_FALSE(works(link));
    // The signature and expiry are still good here; the refusal comes from the invited_at that the
    // first accept cleared.
    auto again = accept_invitation(*database_, *parsed, "budi@example.com", "lain12345", kCost);
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error().field + " " + again.error().code, "password INVITE_INVALID");
}

} // namespace
} // namespace bilumo::app::actions
