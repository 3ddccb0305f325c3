#pragma once

#include "framework/session/session.hpp"

#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bilumo::framework::session {

// The sign-in guard keeps the signed-in user's id under this key; the store copies it into
// sessions.user_id so a user's sessions can be found without reading payloads.
inline constexpr std::string_view kUserIdKey = "auth_user_id";

// The Session of one request, held in memory and turned into the stored payload (JSON text) at the
// end of the request. Knows nothing of the database; SessionStore keeps the rows.
class StoredSession final : public Session {
  public:
    // A fresh, empty session under a new random id.
    StoredSession();
    // A fresh, empty session under `id`: one this server signed and handed to a visitor whose
    // session never needed a row.
    explicit StoredSession(std::string id);
    // The session stored under `id`; nothing when the payload is not one this class wrote.
    [[nodiscard]] static std::optional<StoredSession> from_payload(std::string id,
                                                                   std::string_view payload);

    [[nodiscard]] std::optional<boost::json::value> get(std::string_view key) const override;
    [[nodiscard]] bool has(std::string_view key) const override;
    void put(std::string_view key, boost::json::value value) override;
    void forget(std::string_view key) override;
    [[nodiscard]] std::optional<boost::json::value> pull(std::string_view key) override;

    void flash(std::string_view key, boost::json::value value) override;
    [[nodiscard]] std::optional<boost::json::value> flashed(std::string_view key) const override;
    void reflash() override;

    // The CSRF token. Until one is stored (regenerate_token, or a session without a key), it is
    // derived from the id and the key given to derive_tokens_with, so a visitor who holds nothing
    // else needs no row for it.
    [[nodiscard]] const std::string& token() override;
    void regenerate_token() override;

    void regenerate() override;
    void invalidate() override;

    [[nodiscard]] const std::string& id() const override { return id_; }

    // The id the session was loaded under; empty for a fresh session. When it differs from id()
    // the old row must go.
    [[nodiscard]] const std::string& stored_id() const { return stored_id_; }
    // True once regenerate() or invalidate() gave the session a new id during this request.
    [[nodiscard]] bool renewed() const { return id_ != initial_id_; }
    // The signed-in user's id (kUserIdKey) when it holds an integer.
    [[nodiscard]] std::optional<std::int64_t> user_id() const;

    // Derive the CSRF token from the id with this key (the application key) instead of storing
    // a random one.
    void derive_tokens_with(std::string key) { token_key_ = std::move(key); }
    // True when this request handed out a token derived from the id: the browser must keep the
    // id (its cookie) even when the session needs no row.
    [[nodiscard]] bool handed_out_derived_token() const { return !derived_token_.empty(); }

    // End of a request: flash data that arrived with it is dropped, what was flashed during it
    // stays for the next one.
    void age_flash();
    // True when flash data arrived with this request.
    [[nodiscard]] bool has_arrived_flash() const { return !flash_old_.empty(); }
    // The flash data this session arrived with was already delivered by an earlier request whose
    // ageing is not stored yet: it is gone now, as if that request had stored it.
    void drop_arrived_flash();

    [[nodiscard]] std::string payload() const;
    // True when there is nothing worth a row: no values, no flash data, no token.
    [[nodiscard]] bool empty() const;

  private:
    std::string id_;
    std::string stored_id_;
    std::string initial_id_;
    boost::json::object data_;
    std::vector<std::string> flash_new_; // flashed during this request
    std::vector<std::string> flash_old_; // arrived with this request, dropped at its end
    std::vector<std::string> arrived_;   // what flashed() answers for, fixed at load
    std::string token_;
    std::string token_key_;
    std::string derived_token_; // token_ is empty: what token() derived for the current id
};

} // namespace bilumo::framework::session
