/*
 * Builds the JSON of a device and hashes its token.
 */
#include "app/models/device.hpp"

#include "app/models/json_fields.hpp"
#include "framework/crypto/crypto.hpp"

namespace bilumo::app::models {

// Keys are written in the order they are set, and the tests compare the whole text. token_hash
// must stay out, and outlet appears only once that relation is loaded.
boost::json::object to_json(const Device& device) {
    boost::json::object out;
    out["id"] = device.id;
    out["business_id"] = device.business_id;
    out["outlet_id"] = device.outlet_id;
    out["name"] = device.name;
    out["last_seen_at"] = json_fields::timestamp(device.last_seen_at);
    out["created_at"] = json_fields::timestamp(device.created_at);
    out["updated_at"] = json_fields::timestamp(device.updated_at);
    json_fields::add_relation(out, "outlet", device.outlet);
    return out;
}

std::string hash_device_token(std::string_view token) {
    return framework::crypto::sha256_hex(token);
}

} // namespace bilumo::app::models
