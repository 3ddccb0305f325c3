/*
 * Exercises the session middleware end to end: a Browser carries cookies from request to request,
 * route handlers change the session through current(), and the tests then look at the answer, its
 * Set-Cookie field and the rows of the sessions table. The fixture holds one database with a clock
 * that moves only when a test advances it, so ages and timestamps are exact. Browsers built
 * separately share that database and the signing key but not a middleware, whose sweep schedule
 * and memory of delivered flashes live in the process. Several tests depend on that difference,
 * either to share that memory or to start without it.
 */
#include "framework/session/middleware.hpp"

#include "framework/session/session_id.hpp"
#include "framework/session/stored_session.hpp"
#include "framework/session/testing.hpp"

#include <gtest/gtest.h>

#include <boost/json/value.hpp>

namespace bilumo::framework::session {
namespace {

using namespace std::chrono_literals;
using testing::Browser;
using testing::kTestKey;

// googletest builds a new fixture for every test, so rows, clock and reported failures do not leak
// from one test to the next. Cases looped over inside one test do share them.
class SessionMiddlewareTest : public ::testing::Test {
  protected:
    // The report callback captures the fixture, so a middleware made from these options must not
    // outlive the test.
    Options options() {
        Options options;
        options.key = kTestKey;
        options.report = [this](const Failure& failure) { reported_.push_back(failure.message()); };
        return options;
    }

    // Every call builds a new middleware with empty in-memory state over the same database, which
    // is how a test imitates a restart. It throws when the options are refused, because the fatal
    // googletest assertions cannot be used in a function that returns a value.
    Browser browser(Options with) {
        auto made = middleware(database_.get(), std::move(with));
        if (!made) throw std::runtime_error(made.error().message());
        return Browser({*made});
    }
    Browser browser() { return browser(options()); }

    // Handlers that do one thing to the session and answer its value of `key`.
    static http::RouteHandler put(std::string key, std::string value) {
        return [key, value](http::Context& context) {
            current(context)->put(key, boost::json::string(value));
            return http::Response::text(200, "put");
        };
    }
    static http::RouteHandler read(std::string key) {
        return [key](http::Context& context) {
            auto value = current(context)->get(key);
            return http::Response::text(200, value && value->is_string()
                                                 ? std::string(value->as_string())
                                                 : std::string("<none>"));
        };
    }
    // std::get throws when the response holds another kind of body, which fails the test.
    static std::string body(const http::Response& response) {
        return std::get<std::string>(response.body);
    }

    // The condition becomes part of the SQL text; the default "1" is true for every row and so
    // counts the whole table.
    std::int64_t count_rows(std::string_view where = "1") {
        auto lease = database_->connection();
        auto statement =
            lease->get().query("SELECT count(*) FROM sessions WHERE " + std::string(where));
        EXPECT_TRUE(statement && statement->step());
        return statement->column_int64(0);
    }
    // Gives nullopt when no row has this id and also when the step fails, so comparing with an
    // expected text fails in both cases. The column name is joined into the SQL, while the id is
    // bound.
    std::optional<std::string> column_of(const std::string& id, const std::string& column) {
        auto lease = database_->connection();
        auto statement = lease->get().query("SELECT " + column + " FROM sessions WHERE id = ?", id);
        auto step = statement->step();
        if (!step || *step == bilumo::framework::database::Step::done) return std::nullopt;
        return statement->column_optional_text(0);
    }
    // The cookie starts with the session id and the signature follows it, so the first
    // kSessionIdLength characters are the id. Without a cookie the result is empty.
    static std::string id_in(const Browser& browser) {
        auto cookie = browser.cookie("bilumo_session");
        return cookie ? cookie->substr(0, kSessionIdLength) : std::string();
    }

    testing::SchemaDatabase database_;
    // Messages of the failures the middleware reported, in the order they came.
    std::vector<std::string> reported_;
};

TEST_F(SessionMiddlewareTest, ValuesTravelThroughTheSignedCookieAndTheRow) {
    Browser b = browser();
    auto first = b.get("/", [](http::Context& context) {
        current(context)->put("locale", "en");
        current(context)->put(kUserIdKey, 7);
        return http::Response::text(200, "put");
    });
    auto field = testing::set_cookie_field(first, "bilumo_session");
    ASSERT_TRUE(field);
    EXPECT_NE(field->find("; Path=/"), std::string::npos);
    EXPECT_NE(field->find("; HttpOnly"), std::string::npos);
    EXPECT_NE(field->find("; SameSite=Lax"), std::string::npos);
    EXPECT_EQ(field->find("Max-Age"), std::string::npos); // ends with the browser session
    EXPECT_EQ(field->find("Secure"), std::string::npos);

    const std::string id = id_in(b);
    EXPECT_EQ(verified_session_id(kTestKey, *b.cookie("bilumo_session")), id);
    EXPECT_EQ(column_of(id, "user_id"), "7");
    EXPECT_EQ(column_of(id, "ip_address"), "192.168.1.20");
    EXPECT_EQ(column_of(id, "user_agent"), "TestBrowser/1.0");
    // The clock's starting time; the expected times in the touch interval test count from here.
    EXPECT_EQ(column_of(id, "last_activity"), "2026-01-15 03:00:00");

    EXPECT_EQ(body(b.get("/", read("locale"))), "en");
    // The second request changed nothing and the browser already holds the right cookie, so the
    // middleware neither saves nor sends a cookie.
    EXPECT_EQ(id_in(b), id);
}

TEST_F(SessionMiddlewareTest, SecureCookieWhenConfigured) {
    Options with = options();
    with.secure = true;
    // A name other than the default shows that the configured one is used for the answer's cookie.
    with.cookie_name = "other_session";
    Browser b = browser(std::move(with));
    auto answer = b.get("/", put("a", "b"));
    auto field = testing::set_cookie_field(answer, "other_session");
    ASSERT_TRUE(field);
    EXPECT_NE(field->find("; Secure"), std::string::npos);
}

TEST_F(SessionMiddlewareTest, ForgedOrUnknownCookiesGiveAFreshSession) {
    Browser owner = browser();
    owner.get("/", put("locale", "en"));
    const std::string genuine = *owner.cookie("bilumo_session");
    const std::string id = genuine.substr(0, kSessionIdLength);
    std::string flipped = genuine;
    // The replacement is picked by the present character so that it always differs: a signature
    // ending in '0' gets '1', any other ending gets '0'. The id below is altered in the same way.
    flipped.back() = flipped.back() == '0' ? '1' : '0';
    std::string other_id = genuine;
    other_id[0] = other_id[0] == 'A' ? 'B' : 'A';

    struct Case {
        std::string name;
        std::string cookie;
    };
    const Case cases[] = {
        {"signature changed", flipped},
        {"id changed under the old signature", other_id},
        {"id without signature", id},
        {"signed with another key", signed_session_id("another key of 32 bytes........", id)},
        {"validly signed but never stored", signed_session_id(kTestKey, new_session_id())},
        {"garbage", "%%%;;"},
        {"empty", ""},
    };
    // Two paths lead to the same answer. A cookie that fails verification never reaches the store,
    // while the validly signed unknown id is looked up, found to have no row and kept for an empty
    // session.
    for (const Case& c : cases) {
        Browser visitor = browser();
        visitor.set_cookie("bilumo_session", c.cookie);
        auto answer = visitor.get("/", read("locale"));
        EXPECT_EQ(answer.status, 200) << c.name;
        EXPECT_EQ(body(answer), "<none>") << c.name;
    }
    // Nobody took over the real session, and it still works.
    EXPECT_EQ(body(owner.get("/", read("locale"))), "en");
}

// A visitor who was only handed a CSRF token has a signed id and no row: that id is kept, so the
// token derived from it stays valid. An id this server did not sign is never taken.
TEST_F(SessionMiddlewareTest, AVisitorWithoutARowKeepsOnlyAnIdThisServerSigned) {
    // The id itself is well formed, so only the wrong signature can be the reason for not taking
    // it.
    const std::string offered = new_session_id();
    Browser forged = browser();
    forged.set_cookie("bilumo_session", offered + ".0000");
    forged.get("/", put("a", "b"));
    EXPECT_NE(id_in(forged), offered);
    EXPECT_EQ(count_rows("id = '" + offered + "'"), 0);

    Browser visitor = browser();
    std::string token;
    auto first = visitor.get("/", [&](http::Context& context) {
        // Asking for the token is what makes the middleware send a cookie here: the session stays
        // empty and gets no row, but the token is derived from the id, so the browser must bring
        // that id back.
        token = current(context)->token();
        return http::Response::text(200, "");
    });
    EXPECT_TRUE(testing::set_cookie_field(first, "bilumo_session"));
    EXPECT_EQ(token.size(), 40u);
    EXPECT_EQ(count_rows(), 1); // the forged visitor's row only
    const std::string id = id_in(visitor);
    std::string again;
    auto second = visitor.get("/", [&](http::Context& context) {
        // The cookie verifies but no row is found, so the session starts from the offered id, and
        // the same id and key derive the same token.
        again = current(context)->token();
        // Now the session holds data, so this request is the first to write a row, under the id
        // already handed out.
        current(context)->put("a", "b");
        return http::Response::text(200, "");
    });
    EXPECT_EQ(again, token);
    EXPECT_EQ(id_in(visitor), id);
    EXPECT_EQ(count_rows("id = '" + id + "'"), 1);
}

// Cookieless page loads that each get a CSRF token write no row.
TEST_F(SessionMiddlewareTest, CookielessVisitorsWithATokenWriteNoRows) {
    for (int i = 0; i < 50; ++i) {
        Browser b = browser();
        b.get("/", [](http::Context& context) {
            (void)current(context)->token();
            return http::Response::text(200, "");
        });
    }
    EXPECT_EQ(count_rows(), 0);
}

TEST_F(SessionMiddlewareTest, AVisitorWhoStoresNothingGetsNoRowAndNoCookie) {
    Browser b = browser();
    auto answer = b.get("/", testing::ok_text);
    EXPECT_FALSE(testing::set_cookie_field(answer, "bilumo_session"));
    EXPECT_EQ(count_rows(), 0);
}

TEST_F(SessionMiddlewareTest, IdleSessionsExpireAndUseKeepsThemAlive) {
    Browser b = browser();
    b.get("/", put("locale", "en"));
    // One minute short of the 120 minute default. The 60 second touch interval has passed too, so
    // the read writes last_activity and the idle time starts again.
    database_.clock().advance(119min);
    EXPECT_EQ(body(b.get("/", read("locale"))), "en"); // a read counts as activity
    database_.clock().advance(119min);
    EXPECT_EQ(body(b.get("/", read("locale"))), "en");
    // The reads touched the row at minutes 119 and 238, so minute 358 is exactly 120 after the
    // last use, and that already counts as expired.
    database_.clock().advance(120min); // exactly the idle lifetime
    EXPECT_EQ(body(b.get("/", read("locale"))), "<none>");
}

TEST_F(SessionMiddlewareTest, UnchangedSessionsAreWrittenBackOnlyAfterTheTouchInterval) {
    Browser b = browser();
    b.get("/", put("locale", "en"));
    const std::string id = id_in(b);
    // 30 seconds is below the 60 second touch interval and the payload is unchanged, so the row
    // keeps its old time.
    database_.clock().advance(30s);
    b.get("/", read("locale"));
    EXPECT_EQ(column_of(id, "last_activity"), "2026-01-15 03:00:00");
    b.get("/", put("locale", "id")); // a change is written at once
    EXPECT_EQ(column_of(id, "last_activity"), "2026-01-15 03:00:30");
    // The put moved last_activity to 03:00:30, so the row is now exactly 60 seconds old. The
    // comparison includes equality, so this read writes it back.
    database_.clock().advance(60s);
    b.get("/", read("locale"));
    EXPECT_EQ(column_of(id, "last_activity"), "2026-01-15 03:01:30");
}

TEST_F(SessionMiddlewareTest, IdleRowsAreSweptByALaterSave) {
    Browser first = browser(); // one middleware, so the sweep schedule is shared
    first.get("/", put("a", "1"));
    Browser second = first;
    // The copy took over the first browser's cookies as well; without this both would use the same
    // session.
    second.drop_cookie("bilumo_session");
    // The first save took a sweep at once, because the schedule starts at the lowest possible
    // time, and set the next one an hour ahead. Three hours pass both that hour and the 120 minute
    // idle lifetime, so the next save sweeps and the first row is old enough to go.
    database_.clock().advance(3h);
    second.get("/", put("b", "2"));
    EXPECT_EQ(count_rows(), 1);
    EXPECT_EQ(count_rows("id = '" + id_in(first) + "'"), 0);
}

TEST_F(SessionMiddlewareTest, FlashDataLivesForTheNextRequestOnly) {
    // One request after the one that flashed: the headers it sends, whether its handler calls
    // reflash(), and whether it should see the value.
    struct Later {
        std::vector<std::pair<std::string, std::string>> headers;
        bool reflash = false;
        bool sees_flash = false;
    };
    struct Case {
        std::string name;
        std::vector<Later> requests;
    };
    const std::vector<std::pair<std::string, std::string>> prefetch = {{"Purpose", "prefetch"}};
    const std::vector<std::pair<std::string, std::string>> sec_prefetch = {
        {"Sec-Purpose", "prefetch;prerender"}};
    // In the reflash case the first request sees the value and keeps it, the second sees it for
    // the last time and the third finds nothing. A prefetch sees the value without ageing it, so
    // the next ordinary request still gets it. In the plain case the first request writes no row;
    // the second misses the flash because the middleware remembers the delivery and drops it at
    // load.
    const Case cases[] = {
        {"plain", {{{}, false, true}, {{}, false, false}}},
        {"reflash keeps one more", {{{}, true, true}, {{}, false, true}, {{}, false, false}}},
        {"prefetch does not age", {{prefetch, false, true}, {{}, false, true}, {{}, false, false}}},
        {"sec-purpose prefetch",
         {{sec_prefetch, false, true}, {{}, false, true}, {{}, false, false}}},
    };
    for (const Case& c : cases) {
        Browser b = browser();
        b.get("/", [](http::Context& context) {
            current(context)->flash("success", "saved");
            EXPECT_FALSE(current(context)->flashed("success")); // not for the request that set it
            return http::Response::text(200, "flashed");
        });
        int index = 0;
        for (const Later& later : c.requests) {
            auto answer = b.send({"GET", "/", later.headers, {}}, [&](http::Context& context) {
                Session& session = *current(context);
                auto seen = session.flashed("success");
                // While a flash is visible it can also be read as an ordinary value, and both
                // views must vanish together.
                EXPECT_EQ(seen.has_value(), session.get("success").has_value());
                if (later.reflash) session.reflash();
                return http::Response::text(200, seen ? std::string(seen->as_string()) : "-");
            });
            EXPECT_EQ(body(answer), later.sees_flash ? "saved" : "-")
                << c.name << ", request " << index;
            ++index;
        }
    }
}

TEST_F(SessionMiddlewareTest, RegenerateKeepsDataUnderANewIdAndInvalidateDropsIt) {
    struct Case {
        std::string name;
        bool invalidate;
        std::string expected_value;
        bool same_token;
    };
    for (const Case& c :
         {Case{"regenerate", false, "en", true}, Case{"invalidate", true, "<none>", false}}) {
        Browser b = browser();
        std::string token_before;
        b.get("/", [&](http::Context& context) {
            current(context)->put("locale", "en");
            token_before = current(context)->token();
            return http::Response::text(200, "");
        });
        // Kept to be replayed later: its signature stays valid after the id changes.
        const std::string old_cookie = *b.cookie("bilumo_session");
        const std::string old_id = id_in(b);

        std::string token_after;
        b.get("/", [&](http::Context& context) {
            Session& session = *current(context);
            if (c.invalidate) {
                session.invalidate();
            } else {
                session.regenerate();
            }
            token_after = session.token();
            return http::Response::text(200, "");
        });
        EXPECT_NE(id_in(b), old_id) << c.name;
        // Saving under the new id must also remove the row of the old one, or the old cookie would
        // still open the session.
        EXPECT_EQ(count_rows("id = '" + old_id + "'"), 0) << c.name;
        EXPECT_EQ(token_before == token_after, c.same_token) << c.name;
        EXPECT_EQ(body(b.get("/", read("locale"))), c.expected_value) << c.name;

        Browser stale = browser();
        stale.set_cookie("bilumo_session", old_cookie);
        // The old cookie still verifies, so it is the absent row that makes this session empty.
        EXPECT_EQ(body(stale.get("/", read("locale"))), "<none>") << c.name;
    }
}

// A request that loaded the session before another one ended it (sign-out, a new sign-in, a
// hand-over on a shared terminal) finishes afterwards: its write must not bring the row back, and
// its answer must not hand the browser the ended session's cookies again.
TEST_F(SessionMiddlewareTest, ALateWriteOfAnEndedSessionIsDropped) {
    struct Case {
        std::string name;
        bool late_changes_session; // whether the late request has something to write
        bool ender_invalidates;    // sign-out; otherwise a sign-in that regenerates the id
        // The cases share one database, so each has its own user id to keep the row counts below
        // apart.
        std::int64_t user;
    };
    for (const Case& c : {Case{"late write after sign-out", true, true, 7},
                          Case{"late write after regenerate", true, false, 8},
                          Case{"late read after sign-out", false, true, 9}}) {
        Browser b = browser();
        b.get("/", [&](http::Context& context) {
            current(context)->put(kUserIdKey, c.user);
            return http::Response::text(200, "");
        });
        const std::string old_id = id_in(b);
        Browser late = browser();
        // Both browsers now hold the same cookie but have separate middlewares, so nothing except
        // the database tells the late request that the session ended.
        late.take_cookies(b);

        // The middleware has loaded the late session before this handler runs and saves it after
        // the handler returns. Nesting the other request here puts it exactly between the two,
        // with no threads or waiting.
        auto answer = late.get("/", [&](http::Context& context) {
            // While this request runs, the same browser's other tab ends the session.
            b.get("/", [&](http::Context& inner) {
                if (c.ender_invalidates) {
                    current(inner)->invalidate();
                } else {
                    current(inner)->regenerate();
                }
                return http::Response::text(200, "");
            });
            if (c.late_changes_session) current(context)->put("locale", "en");
            return http::Response::text(200, "");
        });
        EXPECT_EQ(count_rows("id = '" + old_id + "'"), 0) << c.name;
        // Regenerating leaves one successor row for the user, which the late write must neither
        // remove nor double.
        EXPECT_EQ(count_rows("user_id = " + std::to_string(c.user)), c.ender_invalidates ? 0 : 1)
            << c.name;
        // In the two writing cases the save finds the row ended and the middleware removes
        // Set-Cookie. The late read has nothing to save; it gets no cookie because the browser
        // already sent that same value.
        EXPECT_FALSE(testing::set_cookie_field(answer, "bilumo_session")) << c.name;
    }
}

// A handler's transaction can carry the session's change; the middleware then writes only when
// that transaction did not commit or the session changed again after it.
TEST_F(SessionMiddlewareTest, ASessionWrittenWithinTheHandlersTransactionIsNotWrittenAgain) {
    enum class After { nothing, rollback, changed_again };
    struct Case {
        std::string name;
        After after;
        std::uint64_t extra_transactions; // begun by the middleware after the handler's own
    };
    for (const Case& c :
         {Case{"committed", After::nothing, 0}, Case{"rolled back", After::rollback, 1},
          Case{"changed after the commit", After::changed_again, 1}}) {
        Browser b = browser();
        b.get("/", put("locale", "en"));
        const auto before = database_->write_counts();
        b.get("/", [&](http::Context& context) {
            auto transaction = database_->begin();
            EXPECT_TRUE(transaction);
            const auto flash = [](Session& session) { session.flash("success", "saved"); };
            // This writes a copy of the session with the flash added and already aged, as the end
            // of the request would leave it. The request's own session does not have the flash
            // yet.
            EXPECT_TRUE(save_within(context, *transaction, flash));
            if (c.after == After::rollback) {
                // The after-commit callback does not run on a rollback, so the write is never
                // marked as committed and the middleware saves the session itself.
                transaction->rollback();
            } else {
                EXPECT_TRUE(transaction->commit());
            }
            // The same change must be made to the request's session, because the middleware skips
            // its save only when the final id and payload equal what was committed.
            current(context)->flash("success", "saved");
            // This makes the final payload differ from the committed one, so a second write is
            // needed.
            if (c.after == After::changed_again) current(context)->put("locale", "id");
            return http::Response::text(200, "");
        });
        // The 1 is the handler's own transaction, which is counted even when it was rolled back.
        EXPECT_EQ(database_->write_counts().transactions - before.transactions,
                  1 + c.extra_transactions)
            << c.name;
        auto next = b.get("/", [](http::Context& context) {
            auto seen = current(context)->flashed("success");
            return http::Response::text(200, seen ? std::string(seen->as_string()) : "-");
        });
        EXPECT_EQ(body(next), "saved") << c.name;
        EXPECT_EQ(body(b.get("/", read("locale"))), c.after == After::changed_again ? "id" : "en")
            << c.name;
    }
}

// The page after a redirect only shows its flash: it writes nothing, later requests still do not
// see the flash, and the next change of the session stores its ageing for good.
TEST_F(SessionMiddlewareTest, ARequestThatOnlyShowsAFlashWritesNothing) {
    const Options with = options();
    Browser b = browser(with);
    b.get("/", [](http::Context& context) {
        current(context)->flash("success", "saved");
        return http::Response::text(200, "");
    });
    const auto shown = [](http::Context& context) {
        auto seen = current(context)->flashed("success");
        return http::Response::text(200, seen ? std::string(seen->as_string()) : "-");
    };
    const auto before = database_->write_counts();
    // The session differs from its row only by the aged flash, so the middleware remembers the
    // delivery by the row's last_activity and payload hash instead of saving.
    EXPECT_EQ(body(b.get("/", shown)), "saved");
    // The row still contains the flash; it matches the remembered delivery and is dropped at load.
    EXPECT_EQ(body(b.get("/", shown)), "-");
    EXPECT_EQ(database_->write_counts().transactions, before.transactions);

    // The delivered flash is dropped at load, so the row saved with the new locale no longer
    // contains it.
    b.get("/", put("locale", "en"));
    // A new middleware remembers no deliveries, so the missing flash below must come from the
    // stored row.
    Browser restarted = browser(with);
    restarted.take_cookies(b);
    EXPECT_EQ(body(restarted.get("/", shown)), "-");
    EXPECT_EQ(body(restarted.get("/", read("locale"))), "en");
}

// The same flash again, written by a handler's transaction in the same second as the row it
// replaces, is a new flash: what the previous page was shown must not hide it.
TEST_F(SessionMiddlewareTest, AFlashWrittenAgainWithinATransactionIsShownAgain) {
    Browser b = browser();
    const auto flash = [](Session& session) { session.flash("success", "saved"); };
    const auto flashing = [&](http::Context& context) {
        auto transaction = database_->begin();
        // The chain stops at the first failure, so a transaction that did not begin is not used.
        EXPECT_TRUE(transaction && save_within(context, *transaction, flash) &&
                    transaction->commit());
        flash(*current(context));
        return http::Response::text(200, "");
    };
    const auto shown = [](http::Context& context) {
        auto seen = current(context)->flashed("success");
        return http::Response::text(200, seen ? std::string(seen->as_string()) : "-");
    };
    b.get("/", flashing);
    EXPECT_EQ(body(b.get("/", shown)), "saved");
    // The clock has not moved and the payload is the same as before, so this row looks identical
    // to the one remembered as delivered. The flash shows again only because save_within() forgets
    // that delivery.
    b.get("/", flashing);
    EXPECT_EQ(body(b.get("/", shown)), "saved");
    EXPECT_EQ(body(b.get("/", shown)), "-");
}

TEST_F(SessionMiddlewareTest, DatabaseFailures) {
    Browser b = browser();
    b.get("/", put("locale", "en"));
    // The table is dropped inside the handler, after the session was loaded, so that the save is
    // what fails. The lambda returns nothing, as ASSERT_TRUE requires.
    auto drop_table = [this] {
        auto transaction = database_->begin();
        ASSERT_TRUE(transaction);
        ASSERT_TRUE(transaction->connection().exec("DROP TABLE sessions"));
        ASSERT_TRUE(transaction->commit());
    };

    // A failed write of an ordinary change keeps the handler's answer: its work is done.
    auto kept = b.get("/", [&](http::Context& context) {
        drop_table();
        current(context)->put("locale", "id");
        return http::Response::text(201, "order placed");
    });
    // The session kept its id, so the failed save is reported once and the handler's 201 stands.
    EXPECT_EQ(kept.status, 201);
    EXPECT_EQ(reported_.size(), 1U);

    // Without the table nothing can be loaded: the request cannot go on.
    auto unreadable = b.get("/", read("locale"));
    EXPECT_EQ(unreadable.status, 500);
}

TEST_F(SessionMiddlewareTest, AFailedWriteOfANewIdIsNotPassedOffAsASignIn) {
    Browser b = browser();
    auto answer = b.get("/", [&](http::Context& context) {
        auto transaction = database_->begin();
        EXPECT_TRUE(transaction && transaction->connection().exec("DROP TABLE sessions") &&
                    transaction->commit());
        current(context)->put("a", "b");
        // The new id is what turns the failed save into an error answer; with the put alone the
        // 302 would have gone out.
        current(context)->regenerate();
        return http::Response::text(302, "");
    });
    EXPECT_EQ(answer.status, 500);
    // The 500 is a newly built response, so nothing of the handler's answer is left in it and no
    // cookie is added.
    EXPECT_FALSE(testing::set_cookie_field(answer, "bilumo_session"));
}

TEST_F(SessionMiddlewareTest, RefusesAShortKey) {
    Options with = options();
    with.key = "short";
    // Five bytes are below the minimum of 16. middleware() is called directly because browser()
    // would throw on the refusal.
    EXPECT_FALSE(middleware(database_.get(), with));
}

} // namespace
} // namespace bilumo::framework::session
