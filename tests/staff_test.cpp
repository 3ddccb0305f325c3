// Staff management through the real HTTP stack: the staff page, adding and changing members with
// their validation, deactivation, and invitation links from creation to acceptance.
#include "app/models/business_store.hpp"
#include "app/models/user_store.hpp"
#include "framework/database/transaction.hpp"
#include "framework/time/time_text.hpp"
#include "tests/support/shop.hpp"
#include "tests/support/test_app.hpp"
#include "tests/support/test_browser.hpp"

#include <gtest/gtest.h>

#include <boost/json.hpp>

#include <functional>
#include <string>
#include <vector>

// Request options are written with designated initializers; the rest keep their defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace bilumo::tests {
namespace {

namespace json = boost::json;
using app::models::Role;

// Gives a marked text instead of throwing when the response has no page or no error for the field,
// so a failed comparison prints the whole response.
std::string error_of(const BrowserResponse& response, const char* field) {
    if (!response.has_page() || !response.errors().contains(field)) {
        return "(none) " + response.describe();
    }
    return std::string(response.errors().at(field).as_string());
}

// Runs each test against its own app and shop, with the owner as the browser that manages staff.
// The helpers send real requests and read the staff page anew on each call, so what they return is
// the state after the last change. Only ids and row counts are taken straight from the database.
class StaffPagesTest : public ::testing::Test {
  protected:
    // A form that is accepted as it stands, without e-mail or PIN and with the shop's own outlet.
    // Tests overwrite single keys, so a refusal can be traced to the key they changed.
    json::object form(const std::string& name, const std::string& role = "cashier") {
        return {{"name", name},   {"role", role},   {"email", nullptr},
                {"pin", nullptr}, {"locale", "id"}, {"outlet_ids", json::array{shop_.outlet()}}};
    }

    // Adds a member through the staff form; returns their id.
    std::int64_t add(const json::object& body) {
        auto added = owner().post("/staff", body);
        EXPECT_TRUE(added.is_redirect()) << added.describe();
        // The newest member is taken to be the row with the highest id. The check above does not
        // stop the test, so after a refused form this is the id of a member who was there before.
        return shop_.number("SELECT MAX(id) FROM users");
    }

    // Each call visits the page again. Keep the result in a variable when several checks should
    // look at the same state.
    json::array staff() { return owner().visit("/staff").prop("staff").as_array(); }
    json::object member(std::int64_t id) {
        for (const auto& entry : staff()) {
            if (entry.at("id").as_int64() == id) return entry.as_object();
        }
        // Records the failure and returns an empty object, so a following at() on it throws
        // instead of reading another member's data.
        ADD_FAILURE() << "no member " << id;
        return {};
    }

    TestBrowser& owner() { return shop_.owner(); }
    // Moves the clock; the owner's session has gone idle by then, so they sign in again.
    void advance(std::chrono::seconds by) {
        // The app has one clock for all browsers, so other sessions and open invitations age by
        // the same amount.
        app_.clock().advance(by);
        // Visiting the page first leaves the browser with a session before the form is posted, the
        // order in which a person would do it.
        owner().visit("/login");
        auto signed_in = owner().post(
            "/login", json::object{{"email", "sari@example.com"}, {"password", "rahasia123"}});
        // The redirect is not followed here, so the location is the sign-in's own target and not
        // the page that /home leads on to.
        EXPECT_EQ(signed_in.location(), "/home") << signed_in.describe();
    }
    // Meant for a shop with a single owner. The form test adds a second one at its end and does
    // not ask for this id afterwards.
    std::int64_t owner_id() { return shop_.number("SELECT id FROM users WHERE role = 'owner'"); }

    // The invitation link of a new invitation for the member, as flashed to the staff page.
    json::object invite(std::int64_t id) {
        // The link travels as flash data on the page after the redirect, so the redirect has to be
        // followed for it to be in this response. A test that does not follow has to visit /staff
        // to read it.
        auto created = owner().post("/staff/" + std::to_string(id) + "/invitation", json::object{},
                                    {.follow = true, .referer = app_.origin() + "/staff"});
        EXPECT_TRUE(created.flash().contains("invitation")) << created.describe();
        // Without the flash the failure is already recorded, and the empty object makes path_of
        // throw at the absent url.
        return created.flash().contains("invitation") ? created.flash().at("invitation").as_object()
                                                      : json::object{};
    }
    // The link without scheme and host, as a browser on the tablet requests it.
    std::string path_of(const json::object& invitation) {
        std::string url(invitation.at("url").as_string());
        return url.substr(url.find('/', std::string_view("http://").size()));
    }
    // What links handed out by this computer start with: its Wi-Fi address and the port.
    std::string lan_origin() const { return "http://192.168.1.20:" + std::to_string(app_.port()); }

    // Static because it supplies the options for app_ while the fixture is still being
    // constructed, so it must not rely on any member.
    static TestAppOptions on_the_shop_wifi() {
        TestAppOptions options;
        // A fixed list makes the links independent of the machine the tests run on. The Wi-Fi
        // address comes before the second network address and is the one lan_origin() expects; the
        // second is there for a browser that reached the app through it.
        options.network_interfaces = [] {
            using app::support::connect::Ipv4;
            return app::support::connect::InterfaceList{
                {{"lo", true, true, {{Ipv4{127, 0, 0, 1}}}},
                 {"wlan0", true, false, {{Ipv4{192, 168, 1, 20}}}},
                 {"eth0", true, false, {{Ipv4{192, 168, 7, 5}}}}}};
        };
        return options;
    }

    // Posts to the link itself and names it as the referer. Following the redirect brings back a
    // page whose errors error_of can read.
    BrowserResponse accept(TestBrowser& browser, const std::string& link, json::object body) {
        return browser.post(link, body, {.follow = true, .referer = app_.origin() + link});
    }

    // Must stay above shop_: members are constructed in the order they are declared, and shop_ is
    // built from app_. They are destroyed in reverse, so the shop goes first.
    TestApp app_{on_the_shop_wifi()};
    Shop shop_{app_};
};

TEST_F(StaffPagesTest, TheStaffPageListsMembersInOrderWithTheirSignInState) {
    // Every untidy value here has a tidy counterpart in the object compared further down: the
    // spaces around the name go, the e-mail becomes lower case, and the outlet given twice is
    // listed once.
    json::object budi = form("  Budi  ");
    budi["email"] = "Budi@Example.COM";
    budi["pin"] = "0427";
    budi["locale"] = "en";
    budi["outlet_ids"] = json::array{shop_.outlet(), shop_.outlet()};
    auto added =
        owner().post("/staff", budi, {.follow = true, .referer = app_.origin() + "/staff"});
    // The message is a translation key with its parameters, and the name in it is already trimmed.
    EXPECT_EQ(added.flash().at("success"),
              (json::value{{"key", "staff:form.created"}, {"params", {{"name", "Budi"}}}}));
    const auto budi_id = shop_.number("SELECT id FROM users WHERE name = 'Budi'");
    const auto kitchen = add(form("Ani", "kitchen"));
    const auto manager = add(form("Zul", "manager"));
    const auto gone = add(form("Ade", "cashier"));
    ASSERT_TRUE(owner().post("/staff/" + std::to_string(gone) + "/deactivation").is_redirect());

    std::vector<std::int64_t> order;
    for (const auto& entry : staff()) order.push_back(entry.at("id").as_int64());
    // Neither the order of adding (Budi, Ani, Zul, Ade) nor the alphabet gives this list. Active
    // members come by role, here owner, manager, cashier, kitchen, and Ade is last because she is
    // deactivated, although another cashier stands before the kitchen.
    EXPECT_EQ(order, (std::vector<std::int64_t>{owner_id(), manager, budi_id, kitchen, gone}));

    // Comparing the whole object also fails on an extra field. The PIN itself must not appear,
    // only whether there is one.
    EXPECT_EQ(json::value(member(budi_id)),
              (json::value{{"id", budi_id},
                           {"name", "Budi"},
                           {"email", "budi@example.com"},
                           {"role", "cashier"},
                           {"locale", "en"},
                           {"is_active", true},
                           {"outlet_ids", json::array{shop_.outlet()}},
                           {"has_password", false},
                           {"has_pin", true},
                           {"pin_locked", false},
                           {"invite_pending", false}}));
    // The owner is the opposite case to Budi: a password, no PIN, and no outlets listed.
    const auto sari = member(owner_id());
    EXPECT_TRUE(sari.at("outlet_ids").as_array().empty());
    EXPECT_TRUE(sari.at("has_password").as_bool());
    EXPECT_FALSE(sari.at("has_pin").as_bool());

    invite(budi_id);
    EXPECT_TRUE(member(budi_id).at("invite_pending").as_bool());
    // 604800 seconds are seven days (7 × 86400), the full life of an invitation. The clock stands
    // exactly on the expiry second, and the invitation already no longer counts as pending.
    advance(std::chrono::seconds(604800));
    EXPECT_FALSE(member(budi_id).at("invite_pending").as_bool());
}

TEST_F(StaffPagesTest, FormFieldsAreCheckedInOrderWithTheirCodes) {
    // One value put into an otherwise valid form, and the error expected under that same field.
    struct Case {
        const char* field;
        json::value value;
        const char* error;
    };
    const Case cases[] = {
        {"name", "   ", "NAME_REQUIRED"},
        {"name", json::string(std::string(61, 'a')), "NAME_TOO_LONG"},
        {"role", nullptr, "INVALID_ROLE"},
        {"role", "admin", "INVALID_ROLE"},
        {"email", "not-an-address", "INVALID_EMAIL"},
        {"email", json::string(std::string(110, 'a') + "@example.com"), "INVALID_EMAIL"},
        {"email", "SARI@example.com", "EMAIL_TAKEN"},
        {"pin", "123", "INVALID_PIN_FORMAT"},
        {"pin", "1234567", "INVALID_PIN_FORMAT"},
        {"pin", "12a4", "INVALID_PIN_FORMAT"},
        {"locale", "fr", "INVALID_LOCALE"},
        {"locale", nullptr, "INVALID_LOCALE"},
        {"outlet_ids", json::array{}, "OUTLET_REQUIRED"},
        {"outlet_ids", json::array{987654}, "OUTLET_NOT_FOUND"},
    };
    for (const auto& c : cases) {
        // A fresh form for every case, so a bad value from the case before cannot cause the
        // refusal.
        json::object body = form("Dewi");
        body[c.field] = c.value;
        auto refused =
            owner().post("/staff", body, {.follow = true, .referer = app_.origin() + "/staff"});
        EXPECT_EQ(error_of(refused, c.field), c.error)
            << c.field << " " << json::serialize(c.value);
    }
    // Only the owner is there, so none of the refused forms left a row behind.
    EXPECT_EQ(shop_.number("SELECT COUNT(*) FROM users"), 1);

    // An owner takes no outlets, so an empty list is fine for them.
    json::object owner_form = form("Budi", "owner");
    // The same empty list was refused for a cashier above with OUTLET_REQUIRED. Only the role
    // differs in what matters here.
    owner_form["outlet_ids"] = json::array{};
    EXPECT_TRUE(owner().post("/staff", owner_form).is_redirect());
    EXPECT_EQ(shop_.number("SELECT COUNT(*) FROM users WHERE role = 'owner'"), 2);
}

TEST_F(StaffPagesTest, ChangingAMember) {
    const auto budi = add(form("Budi"));
    json::object change = form("Budi Santoso", "kitchen");
    change["email"] = "budi@example.com";
    auto saved = owner().put("/staff/" + std::to_string(budi), change,
                             {.follow = true, .referer = app_.origin() + "/staff"});
    // Saving flashes a bare key, while creating a member flashes an object with the key and the
    // name, so the two are compared differently.
    EXPECT_EQ(saved.flash().at("success").as_string(), "staff:form.saved") << saved.describe();
    const auto after = member(budi);
    EXPECT_EQ(after.at("name").as_string(), "Budi Santoso");
    EXPECT_EQ(after.at("role").as_string(), "kitchen");
    EXPECT_EQ(after.at("email").as_string(), "budi@example.com");

    // Own role, and the e-mail of someone else.
    auto own = owner().put("/staff/" + std::to_string(owner_id()), form("Sari", "manager"),
                           {.follow = true, .referer = app_.origin() + "/staff"});
    // The rest of the form is valid, so the changed role is what gets the owner's own form
    // refused.
    EXPECT_EQ(error_of(own, "role"), "CANNOT_CHANGE_OWN_ROLE");
    // The role stays "owner" this time. With another role the form would also break the rule just
    // tested, and the e-mail clash would not stand alone.
    json::object taken = form("Sari", "owner");
    taken["email"] = "budi@example.com";
    auto clash = owner().put("/staff/" + std::to_string(owner_id()), taken,
                             {.follow = true, .referer = app_.origin() + "/staff"});
    EXPECT_EQ(error_of(clash, "email"), "EMAIL_TAKEN");
    // Read back from the page: the refused change of role was not stored.
    EXPECT_EQ(member(owner_id()).at("role").as_string(), "owner");
}

TEST_F(StaffPagesTest, OnlyOwnersManageStaffAndOnlyOfTheirBusiness) {
    auto manager = shop_.staff(Role::manager, "Maya");
    EXPECT_EQ(manager->visit("/staff").status, 403);
    // The form is a valid one, so the answer comes from the manager's role and not from
    // validation.
    EXPECT_EQ(manager->post("/staff", form("Dewi")).status, 403);

    app::models::Business other;
    other.name = "Warung Lain";
    // The second business is written straight to the database. The requests below can see its
    // member only once the transaction is committed, so a failed commit ends the test here.
    auto transaction = app_.database().begin();
    const auto other_business = app::models::insert_business(*transaction, other)->id;
    app::models::User stranger;
    stranger.business_id = other_business;
    stranger.name = "Lain";
    stranger.role = Role::cashier;
    const auto stranger_id = app::models::insert_user(*transaction, stranger)->id;
    ASSERT_TRUE(transaction->commit());

    const std::string path = "/staff/" + std::to_string(stranger_id);
    // A member of another business is answered with 404, the same as the malformed id "abc" below,
    // and not with the 403 a manager gets.
    EXPECT_EQ(owner().put(path, form("Lain")).status, 404);
    EXPECT_EQ(owner().put(path, json::object{}).status, 404) << "404 before the form is read";
    EXPECT_EQ(owner().post(path + "/deactivation").status, 404);
    EXPECT_EQ(owner().delete_(path + "/deactivation").status, 404);
    EXPECT_EQ(owner().post(path + "/invitation").status, 404);
    EXPECT_EQ(owner().put("/staff/abc", form("Lain")).status, 404);
    // The status codes alone would not show a change made before the answer, so the row is checked
    // as well.
    EXPECT_EQ(shop_.number("SELECT is_active FROM users WHERE id = " + std::to_string(stranger_id)),
              1);
}

TEST_F(StaffPagesTest, DeactivationSignsTheMemberOutEverywhere) {
    auto cashier = shop_.staff(Role::cashier, "Kasir");
    const auto kasir = shop_.number("SELECT id FROM users WHERE name = 'Kasir'");
    // /home sends each member on to the page for their role, which for a cashier is /pos. This
    // shows the session works before it is taken away.
    ASSERT_EQ(cashier->visit("/home").location(), "/pos");

    auto self = owner().post("/staff/" + std::to_string(owner_id()) + "/deactivation",
                             json::object{}, {.follow = true, .referer = app_.origin() + "/staff"});
    // The refusal is filed under "staff", since it concerns the action and no field of a form.
    EXPECT_EQ(error_of(self, "staff"), "CANNOT_DEACTIVATE_SELF");

    auto off = owner().post("/staff/" + std::to_string(kasir) + "/deactivation", json::object{},
                            {.follow = true, .referer = app_.origin() + "/staff"});
    EXPECT_EQ(off.flash().at("success"),
              (json::value{{"key", "staff:status.deactivated"}, {"params", {{"name", "Kasir"}}}}));
    // The cashier's browser still holds its cookie. The redirect to /login shows that the session
    // behind it is refused on the next request.
    EXPECT_EQ(cashier->visit("/home").location(), "/login");

    // The same path serves both directions: POST deactivates the member and DELETE activates them
    // again.
    auto on = owner().delete_("/staff/" + std::to_string(kasir) + "/deactivation", json::object{},
                              {.follow = true, .referer = app_.origin() + "/staff"});
    EXPECT_EQ(on.flash().at("success"),
              (json::value{{"key", "staff:status.activated"}, {"params", {{"name", "Kasir"}}}}));
    EXPECT_TRUE(member(kasir).at("is_active").as_bool());
    // Reactivation does not bring back the old sign-in; a new one works.
    EXPECT_EQ(cashier->visit("/home").location(), "/login");
    // The e-mail is the one the shop support gave its first staff member. The old browser is
    // reused, so signing in works even where the former session was cut off.
    auto again = cashier->post(
        "/login", json::object{{"email", "staff1@example.com"}, {"password", "rahasia123"}});
    EXPECT_EQ(again.location(), "/home") << again.describe();
}

// An invitation made in the desktop window (Host localhost) must open on the staff member's
// phone, and a Host header naming some other site never gets into the link.
TEST_F(StaffPagesTest, InvitationLinksPointAtThisComputersNetworkAddress) {
    const auto budi = add(form("Budi"));
    const std::string port = std::to_string(app_.port());
    // Each pair is the Host header sent and the origin the link must start with. The fourth host
    // begins with the computer's real address, so a check that compared only the beginning would
    // let it through.
    const std::pair<std::string, std::string> cases[] = {
        {"localhost:" + port, lan_origin()},
        {"127.0.0.1:" + port, lan_origin()},
        {"evil.example", lan_origin()},
        {"192.168.1.20.evil.example:" + port, lan_origin()},
        // A tablet that reached this computer at its other address gets a link to that address.
        {"192.168.7.5:" + port, "http://192.168.7.5:" + port},
    };
    for (const auto& [host, origin] : cases) {
        framework::http::Headers headers;
        headers.add("Host", host);
        // The redirect is not followed, so the changed Host goes only with the request that
        // creates the link. The visit below uses the browser's normal one and picks up the flash.
        auto created = owner().post("/staff/" + std::to_string(budi) + "/invitation",
                                    json::object{}, {.headers = headers});
        ASSERT_TRUE(created.is_redirect()) << host << " " << created.describe();
        auto page = owner().visit("/staff");
        const std::string url(page.flash().at("invitation").at("url").as_string());
        // "/invite/" has 8 characters, so the part compared is the origin and this path, without
        // the member id that follows.
        EXPECT_EQ(url.substr(0, origin.size() + 8), origin + "/invite/") << host;
    }
}

TEST_F(StaffPagesTest, AnInvitationLinkSetsEmailAndPasswordOnce) {
    const auto budi = add(form("Budi"));
    const auto invitation = invite(budi);
    const std::string url(invitation.at("url").as_string());
    // The test clock stands still at kTestStart, so the whole link up to the signature can be
    // foretold: sent is the start and expires lies 604800 seconds later.
    const std::string prefix =
        lan_origin() + "/invite/" + std::to_string(budi) + "?expires=" +
        std::to_string((kTestStart + std::chrono::seconds(604800)).time_since_epoch().count()) +
        "&sent=" + std::to_string(kTestStart.time_since_epoch().count()) + "&signature=";
    ASSERT_EQ(url.substr(0, prefix.size()), prefix);
    EXPECT_EQ(url.substr(prefix.size()).find_first_not_of("0123456789abcdef"), std::string::npos);
    // The signature is 64 lower-case hex digits, which is 32 bytes, and nothing follows it.
    EXPECT_EQ(url.size(), prefix.size() + 64);
    EXPECT_EQ(invitation.at("expires_at").as_string(),
              time::to_rfc3339(kTestStart + std::chrono::seconds(604800)));

    const std::string link = path_of(invitation);
    // A separate browser without the owner's cookies, so the page opens on the strength of the
    // link alone.
    TestBrowser phone(app_);
    auto page = phone.plain_get(link);
    EXPECT_EQ(page.component(), "Auth/Invite") << page.describe();
    EXPECT_EQ(page.prop("invitation"),
              (json::value{{"name", "Budi"}, {"email", nullptr}, {"business", "Kopi Senja"}}));
    EXPECT_NE(page.body.find("content=\"noindex, nofollow\""), std::string::npos);

    struct Case {
        const char* email;
        std::string password;
        const char* field;
        const char* error;
    };
    // "rahasi1" has 7 characters, and 73 bytes are one more than the 72 allowed. That upper limit
    // comes back as a sentence, while the other refusals are codes.
    const Case cases[] = {
        {"budi@example.com", "rahasi1", "password", "PASSWORD_TOO_SHORT"},
        {"budi@example.com", std::string(73, 'a'), "password",
         "The password field must not be greater than 72 bytes."},
        {"budi@", "rahasia123", "email", "INVALID_EMAIL"},
        {"SARI@example.com", "rahasia123", "email", "EMAIL_TAKEN"},
    };
    for (const auto& c : cases) {
        // The same link is used for every refused attempt and still works afterwards, so a mistake
        // in the form does not use it up.
        auto refused = accept(phone, link, {{"email", c.email}, {"password", c.password}});
        EXPECT_EQ(error_of(refused, c.field), c.error) << c.email << " " << c.password.size();
    }

    auto accepted =
        phone.post(link, json::object{{"email", "Budi@Example.com"}, {"password", "rahasia123"}});
    EXPECT_EQ(accepted.location(), "/home") << accepted.describe();
    // Accepting also signs the phone in: without a visit to /login, /home leads on to the
    // cashier's page.
    EXPECT_EQ(phone.visit("/home").location(), "/pos");
    const auto after = member(budi);
    EXPECT_EQ(after.at("email").as_string(), "budi@example.com");
    EXPECT_TRUE(after.at("has_password").as_bool());
    EXPECT_FALSE(after.at("invite_pending").as_bool());

    TestBrowser again(app_);
    // A used link still gets a page, but with a null invitation in place of the name and business.
    EXPECT_TRUE(again.plain_get(link).prop("invitation").is_null());
    again.visit("/login");
    // Posting to the used link is refused as well, so the check is not left to the page alone. The
    // refusal is shown under the password field.
    EXPECT_EQ(
        error_of(accept(again, link, {{"email", "x@example.com"}, {"password", "rahasia123"}}),
                 "password"),
        "INVITE_INVALID");
}

TEST_F(StaffPagesTest, LinksStopWorkingWhenExpiredAlteredReplacedOrTheMemberIsDeactivated) {
    const auto budi = add(form("Budi"));
    struct Case {
        const char* what;
        std::function<std::string()> link; // prepares the situation, returns the link to open
    };
    // The cases share one member and one clock and run in this order. The deactivated one has to
    // be last: an inactive member gets no new invitation, so a later case could not call invite().
    const Case cases[] = {
        {"expired",
         [&] {
             auto link = path_of(invite(budi));
             // One second beyond the seven days. The helper signs the owner in again, which the
             // next cases need for their invitations.
             advance(std::chrono::seconds(604801));
             return link;
         }},
        {"sent altered",
         [&] {
             auto link = path_of(invite(budi));
             // "sent=" has 5 characters, so this is the index of the first digit of the time.
             // Replacing it with 1 or 2, whichever it is not, is certain to change the link while
             // the signature stays the same.
             const auto sent = link.find("sent=") + 5;
             link[sent] = link[sent] == '1' ? '2' : '1';
             return link;
         }},
        {"replaced",
         [&] {
             auto link = path_of(invite(budi));
             // Moves the clock directly, since one second does not end the owner's session. It
             // gives the second invitation a different sent time from the first.
             app_.clock().advance(std::chrono::seconds(1));
             invite(budi);
             return link;
         }},
        {"deactivated",
         [&] {
             auto link = path_of(invite(budi));
             owner().post("/staff/" + std::to_string(budi) + "/deactivation");
             return link;
         }},
    };
    for (const auto& c : cases) {
        // The situation is prepared only now, when the loop reaches the case, and not when the
        // table is built.
        const std::string link = c.link();
        TestBrowser phone(app_);
        auto page = phone.plain_get(link);
        EXPECT_EQ(page.component(), "Auth/Invite") << c.what;
        // The page is the usual invitation page in all four cases, and only the null invitation
        // tells that the link no longer works.
        EXPECT_TRUE(page.prop("invitation").is_null()) << c.what;
        phone.visit("/login");
        auto refused =
            accept(phone, link, {{"email", "budi@example.com"}, {"password", "rahasia123"}});
        EXPECT_EQ(error_of(refused, "password"), "INVITE_INVALID") << c.what;
    }
    // None of the four posts set a password, whatever their answers said.
    EXPECT_FALSE(member(budi).at("has_password").as_bool());

    // The member is inactive now: no new invitation either.
    auto refused = owner().post("/staff/" + std::to_string(budi) + "/invitation", json::object{},
                                {.follow = true, .referer = app_.origin() + "/staff"});
    EXPECT_EQ(error_of(refused, "staff"), "STAFF_INACTIVE");
}

} // namespace
} // namespace bilumo::tests
