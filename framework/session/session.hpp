#pragma once

#include <boost/json/value.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace bilumo::framework::session {

// The session of one request: values stored in the `sessions` table under a random id that the
// signed session cookie carries. Values are JSON so integers, texts and objects survive as they
// were. The session middleware loads it before the handler and saves it after.
//
// Flash data lives for exactly one following request: what `flash` puts is readable during the
// next request (through `get`/`flashed`) and gone after it, unless `keep` or `reflash` keep it one
// more request. Requests marked "Purpose: prefetch" do not age flash data.
class Session {
  public:
    virtual ~Session() = default;

    [[nodiscard]] virtual std::optional<boost::json::value> get(std::string_view key) const = 0;
    [[nodiscard]] virtual bool has(std::string_view key) const = 0;
    virtual void put(std::string_view key, boost::json::value value) = 0;
    virtual void forget(std::string_view key) = 0;
    // Reads and removes in one step (url.intended).
    [[nodiscard]] virtual std::optional<boost::json::value> pull(std::string_view key) = 0;

    // Stores a value for the next request only.
    virtual void flash(std::string_view key, boost::json::value value) = 0;
    // The flash data that arrived with this request (set during the previous one), by key.
    [[nodiscard]] virtual std::optional<boost::json::value> flashed(std::string_view key) const = 0;
    // Keeps all of this request's flash data for one more request.
    virtual void reflash() = 0;

    // The CSRF token of this session (made on first use).
    [[nodiscard]] virtual const std::string& token() = 0;
    virtual void regenerate_token() = 0;

    // New id, same data (at sign-in): an id learned before sign-in is worthless after it.
    virtual void regenerate() = 0;
    // New id, no data (at sign-out).
    virtual void invalidate() = 0;

    [[nodiscard]] virtual const std::string& id() const = 0;
};

} // namespace bilumo::framework::session
