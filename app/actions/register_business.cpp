/*
 * Sets up a new installation in one transaction: the business, its first outlet, the built-in
 * order sources and the owner's account. The business goes first because the other three are
 * created with its id. Only the commit at the end makes any of it last, so a failed step leaves
 * the installation open for another registration.
 */
#include "app/actions/register_business.hpp"

#include "app/actions/builtin_sources.hpp"
#include "app/models/business_store.hpp"
#include "app/models/outlet_store.hpp"
#include "app/models/user_store.hpp"
#include "app/support/errors/codes.hpp"
#include "framework/database/sqlite_failure.hpp"
#include "framework/database/transaction.hpp"

namespace bilumo::app::actions {

Result<models::User> register_business(bilumo::framework::database::Database& database,
                                       const Registration& registration) {
    auto transaction = database.begin();
    if (!transaction) return transaction.error();
    // The installation holds one business: of registrations sent together only the first counts.
    auto exists = models::any_business(transaction->connection());
    if (!exists) return exists.error();
    // A conflict rather than a refusal on a field, because no change to the form could make this
    // registration succeed.
    if (*exists) return Failure::conflict(std::string(kBusinessExists));

    models::Business business;
    business.name = registration.business_name;
    business.locale = registration.locale;
    auto stored_business = models::insert_business(*transaction, business);
    if (!stored_business) return stored_business.error();

    models::Outlet outlet;
    outlet.business_id = stored_business->id;
    // Registration asks for no outlet name, so the first outlet takes the name of the business.
    outlet.name = registration.business_name;
    outlet.receipt_payment_details = true;
    outlet.is_active = true;
    outlet.kitchen_enabled = registration.kitchen_enabled;
    auto stored_outlet = models::insert_outlet(*transaction, outlet);
    if (!stored_outlet) return stored_outlet.error();

    if (auto sources = create_builtin_sources(*transaction, stored_business->id); !sources) {
        return sources.error();
    }

    models::User owner;
    owner.business_id = stored_business->id;
    owner.name = registration.owner_name;
    owner.email = registration.email;
    // Arrives hashed already and is stored as given; a plain password must never be passed in this
    // field.
    owner.password_hash = registration.password_hash;
    owner.role = models::Role::owner;
    owner.locale = stored_business->locale;
    owner.is_active = true;
    auto stored_owner = models::insert_user(*transaction, owner);
    if (!stored_owner) {
        // The form checked the address; a registration racing this one may still have taken it.
        if (bilumo::framework::database::is_unique_violation(stored_owner.error())) {
            return Failure::refused("email", std::string(support::errors::kEmailTaken));
        }
        // Other failures are passed on unchanged, so that they are not mistaken for a taken
        // address.
        return stored_owner.error();
    }

    if (auto committed = transaction->commit(); !committed) return committed.error();
    return stored_owner;
}

} // namespace bilumo::app::actions
