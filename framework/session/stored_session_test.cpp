/*
 * Exercises the session in memory, without a database or middleware. The end of a request is
 * played by age_flash and payload, and the start of the next by from_payload, so a chain of these
 * calls shows what survives from one request to another.
 */
#include "framework/session/stored_session.hpp"

#include "framework/session/session_id.hpp"

#include <gtest/gtest.h>

namespace bilumo::framework::session {
namespace {

TEST(StoredSession, PayloadRoundTripsValuesFlashAndToken) {
    StoredSession session;
    session.put("outlet_id", 3);
    session.put("locale", "en");
    session.flash("success", "saved");
    const std::string token = session.token();
    session.age_flash();

    auto restored = StoredSession::from_payload(session.id(), session.payload());
    ASSERT_TRUE(restored);
    EXPECT_EQ(restored->get("outlet_id"), boost::json::value(3));
    EXPECT_EQ(restored->get("locale"), boost::json::value("en"));
    EXPECT_EQ(restored->flashed("success"), boost::json::value("saved"));
    EXPECT_EQ(restored->token(), token);
    EXPECT_EQ(restored->stored_id(), session.id());
    EXPECT_FALSE(restored->renewed());
}

TEST(StoredSession, PayloadsItDidNotWriteAreRefused) {
    // The first two are not JSON at all, the third is JSON but not an object, and the others each
    // give one member the wrong type.
    for (const char* payload : {"", "not json", "[]", "{\"data\":[]}", "{\"token\":5}",
                                "{\"flash\":{}}", "{\"flash\":[1]}"}) {
        EXPECT_FALSE(StoredSession::from_payload(new_session_id(), payload)) << payload;
    }
    // Each member is optional, so a bare object is a valid, empty session.
    EXPECT_TRUE(StoredSession::from_payload(new_session_id(), "{}"));
}

TEST(StoredSession, PullTakesTheValueOutAndNullCountsAsAbsentForHas) {
    StoredSession session;
    session.put("url.intended", "/orders");
    session.put("nothing", nullptr);
    EXPECT_FALSE(session.has("nothing"));
    // get returns the stored JSON null, which is a value, whereas has treats it as absent.
    EXPECT_TRUE(session.get("nothing"));
    EXPECT_EQ(session.pull("url.intended"), boost::json::value("/orders"));
    EXPECT_FALSE(session.get("url.intended"));
    EXPECT_FALSE(session.pull("url.intended"));
}

TEST(StoredSession, FlashingAgainDuringTheNextRequestKeepsTheNewValue) {
    StoredSession first;
    first.flash("success", "one");
    first.age_flash();
    auto second = StoredSession::from_payload(first.id(), first.payload());
    ASSERT_TRUE(second);
    second->flash("success", "two");
    // Old and new flash share one slot in the data, so the new value is visible at once under the
    // key that arrived.
    EXPECT_EQ(second->flashed("success"), boost::json::value("two"));
    second->age_flash();
    auto third = StoredSession::from_payload(second->id(), second->payload());
    ASSERT_TRUE(third);
    EXPECT_EQ(third->flashed("success"), boost::json::value("two"));
}

TEST(StoredSession, UserIdIsReadOnlyFromAnInteger) {
    StoredSession session;
    EXPECT_FALSE(session.user_id());
    // Text made of digits is not converted; only a JSON integer counts.
    session.put(kUserIdKey, "7");
    EXPECT_FALSE(session.user_id());
    session.put(kUserIdKey, 7);
    EXPECT_EQ(session.user_id(), 7);
}

} // namespace
} // namespace bilumo::framework::session
