// Shared terminals through the real HTTP stack: pairing and unpairing this browser, the
// terminal's staff on the sign-in page, and PIN sign-in with its rules and lock.
#include "app/models/outlet_store.hpp"
#include "app/models/user_store.hpp"
#include "framework/auth/password.hpp"
#include "framework/crypto/crypto.hpp"
#include "framework/database/transaction.hpp"
#include "tests/support/shop.hpp"
#include "tests/support/test_app.hpp"
#include "tests/support/test_browser.hpp"

#include <gtest/gtest.h>

#include <boost/json.hpp>

#include <algorithm>
#include <cctype>
#include <map>
#include <latch>
#include <optional>
#include <thread>
#include <string>
#include <vector>

// Request options are written with designated initializers; the rest keep their defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace bilumo::tests {
namespace {

namespace json = boost::json;
using app::models::Role;

// Reads the raw Set-Cookie fields rather than the browser's jar, because the jar keeps only name
// and value: Max-Age, HttpOnly and a field that deletes the cookie can be seen only here. Gives
// nothing when the answer does not set the cookie, so callers check before dereferencing.
std::optional<SetCookieField> device_cookie(const BrowserResponse& response) {
    for (auto field : response.headers.get_all("Set-Cookie")) {
        auto parsed = parse_set_cookie(field);
        if (parsed && parsed->name == "bilumo_device") return parsed;
    }
    return std::nullopt;
}

// The field's error code, or "(none)".
std::string error_of(const BrowserResponse& response, const char* field) {
    // errors() throws on an answer without a page, so has_page() is asked first. A bare redirect
    // then compares as "(none)" and fails with a readable value instead of an exception.
    if (!response.has_page() || !response.errors().contains(field)) return "(none)";
    return std::string(response.errors().at(field).as_string());
}

// GoogleTest builds a new fixture object for each test, so app, shop and clock changes belong to
// that test. Several tests count the whole devices table or read "the" device id without a WHERE,
// so they depend on starting with no device and on pairing one at a time.
class TerminalsTest : public ::testing::Test {
  protected:
    // Runs `work` in a transaction of its own and commits before returning, so that the rows are
    // there for the HTTP requests that follow. `work` must return a result that tests as true on
    // success and offers error().message(); the caller gets the unwrapped value.
    template <class Work> auto write(Work work) {
        auto transaction = app_.database().begin();
        auto value = work(*transaction);
        EXPECT_TRUE(value) << value.error().message();
        EXPECT_TRUE(transaction->commit());
        return *value;
    }

    std::int64_t add_outlet(const std::string& name) {
        app::models::Outlet outlet;
        outlet.business_id = shop_.business();
        outlet.name = name;
        return write([&](auto& tx) { return app::models::insert_outlet(tx, outlet); }).id;
    }

    // A member with a PIN (none when empty), assigned to `outlets`.
    std::int64_t member(const std::string& name, Role role, std::vector<std::int64_t> outlets,
                        const std::string& pin, bool active = true) {
        app::models::User user;
        user.business_id = shop_.business();
        user.name = name;
        user.role = role;
        user.is_active = active;
        // Without a PIN both fields stay unset, which keeps the person off the sign-in list.
        if (!pin.empty()) {
            // The low cost of 4 keeps fixtures quick; the test of simultaneous PINs stores its own
            // hash at cost 8 instead.
            user.pin_hash = *framework::auth::hash_password(pin, 4);
            // The length is stored beside the hash because it cannot be read back from it, and the
            // sign-in page reports it for each person.
            user.pin_length = static_cast<std::int16_t>(pin.size());
        }
        const auto id = write([&](auto& tx) { return app::models::insert_user(tx, user); }).id;
        for (auto outlet : outlets) {
            // Comes after write() has committed the user, since the row needs the new id.
            shop_.exec("INSERT INTO outlet_user (outlet_id, user_id) VALUES (" +
                       std::to_string(outlet) + ", " + std::to_string(id) + ")");
        }
        return id;
    }

    // Pairs the owner's browser with the outlet and returns the device token it was given.
    std::string pair(std::int64_t outlet, const std::string& name = "Kasir Depan") {
        // The owner's browser keeps the cookie it receives, so a second call sends the earlier
        // token along and replaces that device instead of adding one.
        auto paired = shop_.owner().post("/settings/device",
                                         json::object{{"name", name}, {"outlet_id", outlet}});
        EXPECT_TRUE(paired.is_redirect()) << paired.describe();
        auto cookie = device_cookie(paired);
        EXPECT_TRUE(cookie) << paired.describe();
        // An empty token after a failed pairing lets the test report its own failures rather than
        // dereference an empty optional.
        return cookie ? cookie->value : std::string();
    }

    // A browser of the same tablet, holding its device cookie, nobody signed in yet.
    std::unique_ptr<TestBrowser> terminal(const std::string& token) {
        // The token alone makes a browser this terminal, so any number of browsers can be made
        // from one token, each with its own session and connection.
        auto browser = std::make_unique<TestBrowser>(app_);
        browser->cookies().set("bilumo_device", token);
        // The cookie has to be in the jar before this visit. The visit also collects the cookies
        // the server sets, among them any XSRF-TOKEN that later posts must copy into their header.
        browser->visit("/login");
        return browser;
    }

    // Follows the redirect because a refusal's field errors are in the page behind it; unfollowed,
    // error_of would give "(none)". Sign-ins meant to succeed call post() directly, so that their
    // Location can be compared.
    BrowserResponse pin_login(TestBrowser& browser, json::object body) {
        return browser.post("/pin-login", body,
                            {.follow = true, .referer = app_.origin() + "/login"});
    }

    // The order matters: shop_ is built from app_, and members are destroyed in reverse, so the
    // shop goes before the app it uses.
    TestApp app_;
    Shop shop_{app_};
};

TEST_F(TerminalsTest, PairingSetsAHashedTokenCookieAndRePairingReplacesTheDevice) {
    auto& owner = shop_.owner();
    // An unpaired browser gets the member as null, not left out; prop() would throw if it were
    // missing.
    EXPECT_TRUE(owner.visit("/settings/device").prop("terminal").is_null());

    auto paired = owner.post("/settings/device",
                             json::object{{"name", "Kasir Depan"}, {"outlet_id", shop_.outlet()}});
    auto cookie = device_cookie(paired);
    ASSERT_TRUE(cookie) << paired.describe();
    EXPECT_EQ(cookie->value.size(), 48u);
    // With letters and digits only, the value reads the same percent-encoded or not, so it can be
    // hashed and put in another jar as it stands.
    for (char c : cookie->value) EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c))) << c;
    EXPECT_TRUE(cookie->http_only);
    // 34560000 seconds is 400 days (400 × 86400). Comparing the optional itself makes a missing
    // Max-Age fail the check rather than throw.
    EXPECT_EQ(cookie->max_age, 34560000);
    EXPECT_EQ(cookie->path, "/");
    EXPECT_EQ(cookie->same_site, "Lax");
    // Finding the row by the SHA-256 of the cookie's value shows that the table holds the hash and
    // not the token.
    EXPECT_EQ(shop_.number("SELECT COUNT(*) FROM devices WHERE token_hash = '" +
                           framework::crypto::sha256_hex(cookie->value) + "'"),
              1);

    // Ani is added after the pairing and still appears below, so the staff list is read at each
    // visit and not fixed when the device is paired.
    member("Ani", Role::cashier, {shop_.outlet()}, "1234");
    auto page = owner.visit("/settings/device");
    // Boost.JSON turns a braced list of pairs that start with a string into an object, so this
    // compares with {"key": ..., "params": {"outlet": ...}}.
    EXPECT_EQ(page.flash().at("success"), (json::value{{"key", "settings:device.paired"},
                                                       {"params", {{"outlet", "Kopi Senja"}}}}));
    const auto& terminal = page.prop("terminal").as_object();
    EXPECT_EQ(terminal.at("name").as_string(), "Kasir Depan");
    EXPECT_EQ(terminal.at("outlet").as_string(), "Kopi Senja");
    ASSERT_EQ(terminal.at("staff").as_array().size(), 1u);
    const auto& ani = terminal.at("staff").as_array()[0].as_object();
    EXPECT_EQ(ani.at("name").as_string(), "Ani");
    EXPECT_EQ(ani.at("role").as_string(), "cashier");
    // The settings page leaves the PIN length out, while the sign-in page includes it.
    EXPECT_FALSE(ani.contains("pin_length"));

    const auto first = shop_.number("SELECT id FROM devices");
    // This post carries the first cookie. The count staying at 1 while the id changes shows that
    // the old row is removed and a new one made, not updated in place.
    auto again = owner.post("/settings/device",
                            json::object{{"name", "Kasir Baru"}, {"outlet_id", shop_.outlet()}});
    auto second_cookie = device_cookie(again);
    ASSERT_TRUE(second_cookie);
    EXPECT_NE(second_cookie->value, cookie->value);
    EXPECT_EQ(shop_.number("SELECT COUNT(*) FROM devices"), 1);
    EXPECT_NE(shop_.number("SELECT id FROM devices"), first);
    EXPECT_EQ(owner.visit("/settings/device").prop("terminal").at("name").as_string(),
              "Kasir Baru");
}

TEST_F(TerminalsTest, PairingNeedsDeviceManageAndAnOutletOfTheUser) {
    // Belongs to the same business, so the refusal below is about the manager's own outlets and
    // not about a foreign shop.
    const auto other_outlet = add_outlet("Cabang Timur");
    auto cashier = shop_.staff(Role::cashier, "Kasir");
    EXPECT_EQ(cashier->visit("/settings/device").status, 403);
    EXPECT_EQ(
        cashier
            ->post("/settings/device", json::object{{"name", "X"}, {"outlet_id", shop_.outlet()}})
            .status,
        403);

    auto manager = shop_.staff(Role::manager, "Maya");
    struct Case {
        json::object body;
        const char* field;
        const char* error;
    };
    // Two spaces count as no name, and 41 letters are one more than the 40 allowed. The length
    // error arrives as a sentence, the others as codes.
    const Case cases[] = {
        {{{"name", "Tablet"}, {"outlet_id", other_outlet}}, "outlet_id", "OUTLET_FORBIDDEN"},
        {{{"name", "Tablet"}}, "outlet_id", "OUTLET_REQUIRED"},
        {{{"name", "  "}, {"outlet_id", shop_.outlet()}}, "name", "NAME_REQUIRED"},
        {{{"name", std::string(41, 'a')}, {"outlet_id", shop_.outlet()}},
         "name",
         "The name field must not be greater than 40 characters."},
    };
    for (const auto& c : cases) {
        auto refused =
            manager->post("/settings/device", c.body,
                          {.follow = true, .referer = app_.origin() + "/settings/device"});
        // Ends the test here when the field is absent, since at() below would throw without
        // showing the body that was sent.
        ASSERT_TRUE(refused.errors().contains(c.field))
            << json::serialize(c.body) << refused.describe();
        EXPECT_EQ(refused.errors().at(c.field).as_string(), c.error);
    }
    // No refused attempt may leave a device behind.
    EXPECT_EQ(shop_.number("SELECT COUNT(*) FROM devices"), 0);
    // Their own outlet is fine.
    EXPECT_TRUE(device_cookie(manager->post(
        "/settings/device", json::object{{"name", "Tablet"}, {"outlet_id", shop_.outlet()}})));
}

TEST_F(TerminalsTest, TheSignInPageListsTheTerminalsStaffAndPinSignInBindsTheSession) {
    const auto east = add_outlet("Cabang Timur");
    // The owner already exists, so the PIN is written directly; hash and length have to be set
    // together.
    shop_.exec("UPDATE users SET pin = '" + *framework::auth::hash_password("246810", 4) +
               "', pin_length = 6 WHERE role = 'owner'");
    // Only Ani meets every condition. Budi works at another outlet, Citra has no PIN and Dodi is
    // inactive, so each of them fails exactly one.
    const auto ani = member("Ani", Role::cashier, {shop_.outlet()}, "1234");
    const auto budi = member("Budi", Role::cashier, {east}, "5678");
    member("Citra", Role::cashier, {shop_.outlet()}, "");
    member("Dodi", Role::cashier, {shop_.outlet()}, "4321", false);
    const std::string token = pair(shop_.outlet());
    auto tablet = terminal(token);

    auto login = tablet->visit("/login");
    const auto& terminal_prop = login.prop("terminal").as_object();
    EXPECT_EQ(terminal_prop.at("outlet").as_string(), "Kopi Senja");
    std::vector<std::string> listed;
    for (const auto& person : terminal_prop.at("staff").as_array()) {
        listed.push_back(std::string(person.at("name").as_string()) + "/" +
                         std::to_string(person.at("pin_length").as_int64()));
    }
    // Sari is the owner, listed with the six-digit length set above. The comparison covers the
    // order too.
    EXPECT_EQ(listed, (std::vector<std::string>{"Sari/6", "Ani/4"}));

    // Budi works at another outlet: not on this terminal.
    auto refused = pin_login(*tablet, {{"user_id", budi}, {"pin", "5678"}});
    // Budi's PIN is correct, yet the answer is the one for a wrong PIN, so it does not reveal that
    // he works elsewhere.
    EXPECT_EQ(refused.errors().at("pin").as_string(), "INVALID_PIN") << refused.describe();

    auto signed_in = tablet->post("/pin-login", json::object{{"user_id", ani}, {"pin", "1234"}});
    EXPECT_EQ(signed_in.location(), "/home") << signed_in.describe();
    const auto device_id = shop_.number("SELECT id FROM devices");
    auto pos = tablet->visit("/pos");
    // The session carries the device: the id on the page is that of the only row in devices.
    EXPECT_EQ(pos.prop("device").at("id").as_int64(), device_id) << pos.describe();
    EXPECT_EQ(pos.prop("auth").at("user").at("id").as_int64(), ani);
    // A terminal session stays in the device's outlet.
    EXPECT_EQ(tablet->put("/active-outlet", json::object{{"outlet_id", shop_.outlet()}}).status,
              403);

    // A PIN sign-in that fails its format still signs the current person out first.
    struct Case {
        json::object body;
        const char* field;
        const char* error;
    };
    // In order: a letter among the digits, seven digits, three digits, a JSON number instead of a
    // string, and no user at all. The last is reported under user_id and with the code for a wrong
    // PIN.
    const Case cases[] = {
        {{{"user_id", ani}, {"pin", "12a4"}}, "pin", "INVALID_PIN_FORMAT"},
        {{{"user_id", ani}, {"pin", "1234567"}}, "pin", "INVALID_PIN_FORMAT"},
        {{{"user_id", ani}, {"pin", "123"}}, "pin", "INVALID_PIN_FORMAT"},
        {{{"user_id", ani}, {"pin", 1234}}, "pin", "INVALID_PIN_FORMAT"},
        {{{"pin", "1234"}}, "user_id", "INVALID_PIN"},
    };
    for (const auto& c : cases) {
        // Each case ends the session, so every round has to sign in again to have one to lose.
        ASSERT_TRUE(tablet->post("/pin-login", json::object{{"user_id", ani}, {"pin", "1234"}})
                        .is_redirect());
        auto failed = pin_login(*tablet, c.body);
        ASSERT_TRUE(failed.errors().contains(c.field))
            << json::serialize(c.body) << failed.describe();
        EXPECT_EQ(failed.errors().at(c.field).as_string(), c.error);
        // Being sent to /login shows that the earlier session is gone, although the new sign-in
        // failed.
        EXPECT_EQ(tablet->visit("/home").location(), "/login") << json::serialize(c.body);
    }

    // Without the device cookie there is no terminal to sign in on.
    TestBrowser stranger(app_);
    stranger.visit("/login");
    EXPECT_TRUE(stranger.visit("/login").prop("terminal").is_null());
    // User and PIN are both correct, so only the missing device can be the cause of the refusal.
    EXPECT_EQ(error_of(pin_login(stranger, {{"user_id", ani}, {"pin", "1234"}}), "pin"),
              "DEVICE_NOT_PAIRED");
}

TEST_F(TerminalsTest, FiveWrongPinsLockOnlyThatPersonForFiveMinutes) {
    const auto ani = member("Ani", Role::cashier, {shop_.outlet()}, "1234");
    const auto maya = member("Maya", Role::manager, {shop_.outlet()}, "9876");
    auto tablet = terminal(pair(shop_.outlet()));
    // The fifth wrong PIN is still answered as wrong; the lock shows from the sixth attempt on.
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(error_of(pin_login(*tablet, {{"user_id", ani}, {"pin", "0000"}}), "pin"),
                  "INVALID_PIN");
    }
    // The PIN is right this time, which shows that the lock is looked at before the PIN.
    EXPECT_EQ(error_of(pin_login(*tablet, {{"user_id", ani}, {"pin", "1234"}}), "pin"),
              "PIN_LOCKED");
    // Same tablet, other person: the count belongs to the person and does not block the device.
    EXPECT_EQ(
        tablet->post("/pin-login", json::object{{"user_id", maya}, {"pin", "9876"}}).location(),
        "/home");

    // One second past the 300 of the lock. Moving the app's clock spares the test a real wait.
    app_.clock().advance(std::chrono::seconds(301));
    EXPECT_EQ(
        tablet->post("/pin-login", json::object{{"user_id", ani}, {"pin", "1234"}}).location(),
        "/home");
}

// Wrong PINs sent all at once from many tablets of one device: each is counted before its PIN is
// checked, so exactly five are checked and the rest find the PIN locked.
TEST_F(TerminalsTest, SimultaneousWrongPinsGetExactlyFiveChecks) {
    // A costlier hash widens the time between the limit's check and its count, as in production.
    const auto ani = member("Ani", Role::cashier, {shop_.outlet()}, "");
    // member() always hashes at cost 4, so Ani is created without a PIN and given one at cost 8
    // here.
    shop_.exec("UPDATE users SET pin = '" + *framework::auth::hash_password("1234", 8) +
               "', pin_length = 4 WHERE id = " + std::to_string(ani));
    const std::string token = pair(shop_.outlet());
    constexpr int kTablets = 60;
    std::vector<std::unique_ptr<TestBrowser>> tablets;
    // Every browser is set up before the threads start and is used by one thread only, so none is
    // shared and only the PIN posts run side by side.
    for (int i = 0; i < kTablets; ++i) tablets.push_back(terminal(token));

    // Sized in advance: each thread writes its own element, so no lock is needed and nothing is
    // reallocated meanwhile.
    std::vector<std::string> answers(kTablets);
    // Holds every thread until the last has arrived. The count must equal the number of threads
    // started, or they would wait forever.
    std::latch start(kTablets);
    std::vector<std::thread> threads;
    for (int i = 0; i < kTablets; ++i) {
        // `i` is captured by value because the loop goes on changing it while the threads run.
        threads.emplace_back([&, i] {
            start.arrive_and_wait();
            answers[i] =
                error_of(pin_login(*tablets[i], {{"user_id", ani}, {"pin", "0000"}}), "pin");
        });
    }
    // Joining comes before the answers are read and before the browsers go out of scope.
    for (auto& thread : threads) thread.join();
    // 5 and 55 add up to all 60 answers, so no request ended in a sign-in or in some other error.
    EXPECT_EQ(std::count(answers.begin(), answers.end(), "INVALID_PIN"), 5);
    EXPECT_EQ(std::count(answers.begin(), answers.end(), "PIN_LOCKED"), kTablets - 5);
}

// Re-pairing gives a new device, but the person's PIN attempts are counted across devices, so a
// manager cannot guess the owner's PIN five tries per fresh device; the owner sees the lock.
TEST_F(TerminalsTest, APinLockHoldsOnEveryDeviceAndTheOwnerSeesIt) {
    const auto maya = member("Maya", Role::manager, {shop_.outlet()}, "9876");
    const auto ani = member("Ani", Role::cashier, {shop_.outlet()}, "1234");
    auto first = terminal(pair(shop_.outlet(), "Kasir 1"));
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(error_of(pin_login(*first, {{"user_id", maya}, {"pin", "0000"}}), "pin"),
                  "INVALID_PIN");
    }
    // Pairing again from the owner's browser replaces the first device, so Maya's next attempt
    // comes from a device with no failures of its own.
    auto second = terminal(pair(shop_.outlet(), "Kasir 2"));
    EXPECT_EQ(error_of(pin_login(*second, {{"user_id", maya}, {"pin", "9876"}}), "pin"),
              "PIN_LOCKED");
    // Ani gets in here, so the refusal above is Maya's lock and not a fault of the new device.
    EXPECT_EQ(
        second->post("/pin-login", json::object{{"user_id", ani}, {"pin", "1234"}}).location(),
        "/home");

    std::map<std::string, bool> locked;
    auto staff_page = shop_.owner().visit("/staff");
    for (const auto& person : staff_page.prop("staff").as_array()) {
        locked[std::string(person.at("name").as_string())] = person.at("pin_locked").as_bool();
    }
    // at() throws for a name that is not listed, so a missing person cannot pass for an unlocked
    // one.
    EXPECT_TRUE(locked.at("Maya"));
    EXPECT_FALSE(locked.at("Ani"));

    app_.clock().advance(std::chrono::seconds(301));
    EXPECT_EQ(
        second->post("/pin-login", json::object{{"user_id", maya}, {"pin", "9876"}}).location(),
        "/home");
}

// The owner can vouch for a locked-out cashier: the lock lifts on every device at once, and the
// person gets a fresh five tries rather than the rest of the window.
TEST_F(TerminalsTest, TheOwnerUnlocksAPinOnEveryDevice) {
    const auto ani = member("Ani", Role::cashier, {shop_.outlet()}, "1234");
    auto tablet = terminal(pair(shop_.outlet()));
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(error_of(pin_login(*tablet, {{"user_id", ani}, {"pin", "0000"}}), "pin"),
                  "INVALID_PIN");
    }
    EXPECT_EQ(error_of(pin_login(*tablet, {{"user_id", ani}, {"pin", "1234"}}), "pin"),
              "PIN_LOCKED");

    // Removes the lock through the staff page's route, from the owner's browser and not from the
    // tablet.
    auto unlocked = shop_.owner().delete_("/staff/" + std::to_string(ani) + "/pin-lock");
    EXPECT_TRUE(unlocked.is_redirect()) << unlocked.describe();
    auto staff_page = shop_.owner().visit("/staff");
    for (const auto& person : staff_page.prop("staff").as_array()) {
        if (person.at("name").as_string() == "Ani") {
            EXPECT_FALSE(person.at("pin_locked").as_bool());
        }
    }
    // The clock has not moved since the lock, so only the owner's action can have lifted it.
    EXPECT_EQ(
        tablet->post("/pin-login", json::object{{"user_id", ani}, {"pin", "1234"}}).location(),
        "/home");

    // An id that no user has gets a 404, not the redirect of a successful unlock.
    auto stranger = shop_.owner().delete_("/staff/999999/pin-lock");
    EXPECT_EQ(stranger.status, 404) << stranger.describe();
}

// Pairing is limited per signed-in user and per client address: devices cannot be minted in bulk.
TEST_F(TerminalsTest, PairingIsLimitedPerUserAndAddress) {
    // Each call expects its pairing to succeed, so the limit lies at exactly ten: the eleventh,
    // below, is refused.
    for (int i = 0; i < 10; ++i) pair(shop_.outlet(), "Kasir " + std::to_string(i));
    auto refused = shop_.owner().post(
        "/settings/device", json::object{{"name", "Kasir X"}, {"outlet_id", shop_.outlet()}},
        {.follow = true, .referer = app_.origin() + "/settings/device"});
    EXPECT_EQ(error_of(refused, "name"), "TOO_MANY_ATTEMPTS") << refused.describe();
    // A manager of the same shop, from the same address, is stopped by the address's count.
    auto manager = shop_.staff(Role::manager, "Maya");
    // Maya has not paired anything yet, so her own count cannot be what stops her.
    auto also_refused = manager->post(
        "/settings/device", json::object{{"name", "Kasir Y"}, {"outlet_id", shop_.outlet()}},
        {.follow = true, .referer = app_.origin() + "/settings/device"});
    EXPECT_EQ(error_of(also_refused, "name"), "TOO_MANY_ATTEMPTS") << also_refused.describe();
    // One second past an hour, after which the pairings no longer count. The check is inside
    // pair(), which expects a redirect and a new cookie.
    app_.clock().advance(std::chrono::seconds(3601));
    pair(shop_.outlet(), "Kasir Z");
}

TEST_F(TerminalsTest, UnpairingClearsTheCookieAndEndsTheTerminalsSessions) {
    const auto ani = member("Ani", Role::cashier, {shop_.outlet()}, "1234");
    const std::string token = pair(shop_.outlet());
    auto tablet = terminal(token);
    ASSERT_EQ(
        tablet->post("/pin-login", json::object{{"user_id", ani}, {"pin", "1234"}}).location(),
        "/home");

    auto& owner = shop_.owner();
    // The owner's browser and the tablet hold the same token, so removing the device here affects
    // the session on the tablet.
    auto unpaired = owner.delete_("/settings/device");
    // 303 makes the browser go on with a GET; other redirects would repeat the DELETE.
    EXPECT_EQ(unpaired.status, 303) << unpaired.describe();
    auto cleared = device_cookie(unpaired);
    ASSERT_TRUE(cleared);
    // Checks the field as sent, while the jar check below shows its effect on the browser.
    EXPECT_TRUE(cleared->deletes());
    EXPECT_TRUE(cleared->http_only);
    EXPECT_FALSE(owner.cookies().contains("bilumo_device"));
    EXPECT_EQ(shop_.number("SELECT COUNT(*) FROM devices"), 0);
    // This message has no parameters, so the flash is a plain string and not the object used after
    // pairing.
    EXPECT_EQ(owner.visit("/settings/device").flash().at("success").as_string(),
              "settings:device.unpaired");

    // The bound session is signed out at its next request, and the page shows no terminal.
    EXPECT_EQ(tablet->visit("/pos").location(), "/login");
    // The owner's answer cleared only the owner's jar. The tablet's token no longer matches any
    // device, since the table is empty.
    EXPECT_TRUE(tablet->visit("/login").prop("terminal").is_null());
}

} // namespace
} // namespace bilumo::tests
