/*
 * Builds the JSON object a page receives for a business, one key per field in a fixed order. The
 * stored logo path leaves as a URL under a different key.
 */
#include "app/models/business.hpp"

#include "app/models/json_fields.hpp"

namespace bilumo::app::models {

boost::json::object to_json(const Business& business) {
    boost::json::object out;
    out["id"] = business.id;
    out["name"] = business.name;
    out["address"] = business.address;
    out["whatsapp"] = json_fields::optional_text(business.whatsapp);
    // For example, "logos/senja.png" is sent as "/storage/logos/senja.png".
    out["logo_url"] = json_fields::photo_url(business.logo_path);
    out["locale"] = business.locale;
    out["timezone"] = business.timezone;
    out["created_at"] = json_fields::timestamp(business.created_at);
    out["updated_at"] = json_fields::timestamp(business.updated_at);
    // Relations that were not loaded add no key, whereas loaded but empty ones add an empty array.
    json_fields::add_relation(out, "outlets", business.outlets);
    json_fields::add_relation(out, "users", business.users);
    json_fields::add_relation(out, "devices", business.devices);
    json_fields::add_relation(out, "categories", business.categories);
    json_fields::add_relation(out, "items", business.items);
    json_fields::add_relation(out, "modifier_groups", business.modifier_groups);
    json_fields::add_relation(out, "order_sources", business.order_sources);
    return out;
}

} // namespace bilumo::app::models
