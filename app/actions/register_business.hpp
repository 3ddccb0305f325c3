#pragma once

#include <string>
#include <string_view>

#include "app/models/user.hpp"
#include "framework/database/database.hpp"
#include "framework/result.hpp"

namespace bilumo::app::actions {

struct Registration {
    std::string business_name;
    std::string owner_name;
    std::string email; // lower-cased already
    std::string password_hash;
    std::string locale;           // the guest's display language
    bool kitchen_enabled = false; // off in the desktop program
};

// Conflict code of register_business when the installation has its business already.
inline constexpr std::string_view kBusinessExists = "business exists";

// Creates the business, its first outlet, its built-in sources and its owner in one transaction,
// and returns the owner. A conflict (kBusinessExists) when a business exists by the time the
// transaction runs (another registration won); refuses `email` with EMAIL_TAKEN when another
// user took the address in the meantime; any other failure leaves nothing behind.
[[nodiscard]] Result<models::User>
register_business(bilumo::framework::database::Database& database,
                  const Registration& registration);

} // namespace bilumo::app::actions
