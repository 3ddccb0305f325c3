/*
 * Turns a stored JSON payload into a request's session, lets the request read and change it, and
 * turns it back into a payload. Flashed and lasting values sit together in data_; the flash lists
 * hold only keys, which pass from flash_new_ to flash_old_ between requests. id_ may change, while
 * stored_id_ keeps the row the request began with, which is how the store tells an update from a
 * replacement. At the end of a request age_flash() has to run before payload() for arrived flash
 * data to disappear.
 */
#include "framework/session/stored_session.hpp"

#include "framework/crypto/crypto.hpp"
#include "framework/session/session_id.hpp"

#include <boost/json/array.hpp>
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include <algorithm>
#include <system_error>
#include <utility>

namespace bilumo::framework::session {

namespace {

constexpr std::size_t kTokenLength = 40;

bool contains(const std::vector<std::string>& keys, std::string_view key) {
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

void remove(std::vector<std::string>& keys, std::string_view key) {
    keys.erase(std::remove(keys.begin(), keys.end(), key), keys.end());
}

// A missing member gives an empty list, but a non-array or a non-string item gives nullopt, which
// makes from_payload reject the whole payload.
std::optional<std::vector<std::string>> key_list(const boost::json::value* value) {
    std::vector<std::string> keys;
    if (value == nullptr) return keys;
    const auto* array = value->if_array();
    if (array == nullptr) return std::nullopt;
    for (const auto& item : *array) {
        const auto* text = item.if_string();
        if (text == nullptr) return std::nullopt;
        keys.emplace_back(*text);
    }
    return keys;
}

boost::json::array to_array(const std::vector<std::string>& keys) {
    boost::json::array array;
    for (const auto& key : keys) array.emplace_back(key);
    return array;
}

} // namespace

// initial_id_ copies id_, so id_ must stay declared before it; stored_id_ stays empty, which makes
// the store insert a row.
StoredSession::StoredSession() : id_(new_session_id()), initial_id_(id_) {}

StoredSession::StoredSession(std::string id) : id_(std::move(id)), initial_id_(id_) {}

std::optional<StoredSession> StoredSession::from_payload(std::string id, std::string_view payload) {
    std::error_code error;
    boost::json::value parsed = boost::json::parse(payload, error);
    if (error) return std::nullopt;
    auto* root = parsed.if_object();
    if (root == nullptr) return std::nullopt;

    StoredSession session;
    if (auto* data = root->if_contains("data")) {
        auto* object = data->if_object();
        if (object == nullptr) return std::nullopt;
        session.data_ = std::move(*object);
    }
    if (auto* token = root->if_contains("token")) {
        auto* text = token->if_string();
        if (text == nullptr) return std::nullopt;
        session.token_ = std::string(*text);
    }
    // The keys the previous request left for this one: this request arrived with them.
    auto flashed_keys = key_list(root->if_contains("flash"));
    if (!flashed_keys) return std::nullopt;
    session.flash_old_ = std::move(*flashed_keys);
    session.arrived_ = session.flash_old_;

    // Replaces the random id from the default constructor. With all three ids equal, renewed() is
    // false and the store updates the existing row.
    session.id_ = id;
    session.initial_id_ = id;
    session.stored_id_ = std::move(id);
    return session;
}

std::optional<boost::json::value> StoredSession::get(std::string_view key) const {
    if (const auto* value = data_.if_contains(key)) return *value;
    return std::nullopt;
}

// A stored JSON null counts as absent here, although get() still returns it.
bool StoredSession::has(std::string_view key) const {
    const auto* value = data_.if_contains(key);
    return value != nullptr && !value->is_null();
}

void StoredSession::put(std::string_view key, boost::json::value value) {
    data_[key] = std::move(value);
}

// The key leaves both flash lists too; otherwise a later put() under it would be erased by
// age_flash(). arrived_ may keep it, since flashed() also needs a value in data_.
void StoredSession::forget(std::string_view key) {
    data_.erase(key);
    remove(flash_new_, key);
    remove(flash_old_, key);
}

std::optional<boost::json::value> StoredSession::pull(std::string_view key) {
    auto value = get(key);
    forget(key);
    return value;
}

void StoredSession::flash(std::string_view key, boost::json::value value) {
    data_[key] = std::move(value);
    remove(flash_old_, key);
    if (!contains(flash_new_, key)) flash_new_.emplace_back(key);
}

std::optional<boost::json::value> StoredSession::flashed(std::string_view key) const {
    if (!contains(arrived_, key)) return std::nullopt;
    return get(key);
}

void StoredSession::reflash() {
    for (auto& key : flash_old_) {
        // Moved-from strings stay behind in flash_old_ only until the clear below.
        if (!contains(flash_new_, key)) flash_new_.push_back(std::move(key));
    }
    flash_old_.clear();
}

// A stored token wins; without one or a key, a random token is made and stored. A derived token is
// computed anew on each call, so it follows id_, and its 64 hex digits are cut to 40.
const std::string& StoredSession::token() {
    if (!token_.empty()) return token_;
    if (token_key_.empty()) {
        token_ = crypto::random_alphanumeric(kTokenLength);
        return token_;
    }
    // Kept apart from other values signed with the same key; hex is alphanumeric, as tokens are.
    derived_token_ =
        crypto::hmac_sha256_hex(token_key_, "csrf-token:" + id_).substr(0, kTokenLength);
    return derived_token_;
}

void StoredSession::regenerate_token() {
    token_ = crypto::random_alphanumeric(kTokenLength);
}

void StoredSession::regenerate() {
    // The token stays what it was; one derived from the old id must now be stored to stay.
    if (token_.empty() && !token_key_.empty()) token_ = std::string(token());
    derived_token_.clear();
    // stored_id_ and initial_id_ keep the old id, so renewed() turns true and the store deletes
    // the old row.
    id_ = new_session_id();
}

// token_key_ survives, so the next token() derives a different token from the new id.
void StoredSession::invalidate() {
    data_.clear();
    flash_new_.clear();
    flash_old_.clear();
    arrived_.clear();
    token_.clear();
    derived_token_.clear();
    id_ = new_session_id();
}

std::optional<std::int64_t> StoredSession::user_id() const {
    const auto* value = data_.if_contains(kUserIdKey);
    if (value == nullptr) return std::nullopt;
    if (const auto* number = value->if_int64()) return *number;
    // A number put as unsigned during this request is held as uint64; one above INT64_MAX gives no
    // id instead of wrapping to a negative one.
    if (const auto* number = value->if_uint64()) {
        if (*number <= static_cast<std::uint64_t>(INT64_MAX)) {
            return static_cast<std::int64_t>(*number);
        }
    }
    return std::nullopt;
}

// If a and b arrived and the request flashed b and c, flash_old_ holds a and flash_new_ holds b
// and c: a's value is erased, and b and c become flash_old_. A second call would erase those as
// well.
void StoredSession::age_flash() {
    for (const auto& key : flash_old_) {
        if (!contains(flash_new_, key)) data_.erase(key);
    }
    flash_old_ = std::move(flash_new_);
    flash_new_.clear();
}

// A key flashed again during this request has already left flash_old_, so its new value survives.
void StoredSession::drop_arrived_flash() {
    for (const auto& key : flash_old_) data_.erase(key);
    flash_old_.clear();
    arrived_.clear();
}

std::string StoredSession::payload() const {
    boost::json::object root;
    root["data"] = data_;
    // After age_flash() only this request's flashes are left; a prefetch skips aging, so what it
    // arrived with is handed on together with anything it flashed.
    std::vector<std::string> keys = flash_old_;
    for (const auto& key : flash_new_) {
        if (!contains(keys, key)) keys.push_back(key);
    }
    root["flash"] = to_array(keys);
    // A derived token is never written, so after loading token_ is empty and token() derives it
    // again from the same id.
    if (!token_.empty()) root["token"] = token_;
    return boost::json::serialize(root);
}

bool StoredSession::empty() const {
    return data_.empty() && flash_new_.empty() && flash_old_.empty() && token_.empty();
}

} // namespace bilumo::framework::session
