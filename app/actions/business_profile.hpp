#pragma once

#include "app/actions/items.hpp"
#include "app/models/business.hpp"
#include "framework/database/database.hpp"
#include "framework/result.hpp"
#include "framework/storage/public_store.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace bilumo::app::actions {

// The validated fields of the business profile form; `whatsapp` as typed.
struct ProfileInput {
    std::string name;
    std::string address;
    std::optional<std::string> whatsapp;
    std::string locale; // "id" or "en"
};

// The store folder logos are written to.
inline constexpr std::string_view kLogoFolder = "logos";

// Writes name, address, WhatsApp number (normalised; none when empty) and locale of the business,
// leaving its logo and time zone alone. Not found when no business has the id.
[[nodiscard]] Result<models::Business> save_profile(bilumo::framework::database::Database& database,
                                                    std::int64_t business_id,
                                                    const ProfileInput& input);

// Stores the logo under logos/ and points the business at it; the previous logo's file is deleted
// after the commit. A store that cannot write fails before anything changes; a failed database
// write removes the new file and keeps the old logo. Not found when no business has the id.
[[nodiscard]] Result<models::Business> replace_logo(bilumo::framework::database::Database& database,
                                                    const framework::storage::PublicStore& store,
                                                    std::int64_t business_id,
                                                    const PhotoUpload& logo);

// Points the business at no logo and deletes the previous file after the commit; succeeds the
// same way when there was none. Not found when no business has the id.
[[nodiscard]] Result<models::Business> remove_logo(bilumo::framework::database::Database& database,
                                                   const framework::storage::PublicStore& store,
                                                   std::int64_t business_id);

} // namespace bilumo::app::actions
