/*
 * Creates an outlet or rewrites its settings, each in one transaction. Both paths copy the form
 * through the same helper, so a setting means the same in either; they differ in where the rest of
 * the row comes from. A new outlet starts from an empty model, a change from the stored row. Any
 * failure returns before the commit, so nothing is kept.
 */
#include "app/actions/outlets.hpp"

#include "app/models/outlet_store.hpp"
#include "app/support/phone/phone.hpp"
#include "framework/database/transaction.hpp"

#include <utility>

namespace bilumo::app::actions {

namespace {

// Overwrites the form's settings and leaves other fields alone, which is what lets a change
// preserve them. A new setting must be copied here to reach either path.
void apply(models::Outlet& outlet, const OutletSettings& settings) {
    outlet.name = settings.name;
    outlet.address = settings.address;
    outlet.phone = support::phone::normalize_optional(settings.phone);
    outlet.receipt_footer = settings.receipt_footer;
    outlet.tax_enabled = settings.tax_enabled;
    outlet.tax_name = settings.tax_name;
    outlet.tax_rate_bps = settings.tax_rate_bps;
    outlet.service_charge_enabled = settings.service_charge_enabled;
    outlet.service_charge_rate_bps = settings.service_charge_rate_bps;
    outlet.kitchen_enabled = settings.kitchen_enabled;
    outlet.checker_enabled = settings.checker_enabled;
    outlet.random_order_numbers = settings.random_order_numbers;
    outlet.first_order_number = settings.first_order_number;
    outlet.receipt_payment_details = settings.receipt_payment_details;
}

} // namespace

Result<models::Outlet> create_outlet(bilumo::framework::database::Database& database,
                                     std::int64_t business_id, const OutletSettings& settings) {
    models::Outlet outlet;
    outlet.business_id = business_id;
    apply(outlet, settings);
    // The settings carry no active flag, so it is set here.
    outlet.is_active = true;
    auto transaction = database.begin();
    if (!transaction) return transaction.error();
    // The insert leaves zero rates and an empty tax name to the schema's defaults.
    auto inserted = models::insert_outlet(*transaction, outlet);
    if (!inserted) return inserted.error();
    // Checked before the row is returned, so a caller never receives an outlet whose commit
    // failed.
    if (auto committed = transaction->commit(); !committed) return committed.error();
    return inserted;
}

Result<models::Outlet> change_outlet(bilumo::framework::database::Database& database,
                                     std::int64_t business_id, std::int64_t outlet_id,
                                     const OutletSettings& settings) {
    auto transaction = database.begin();
    if (!transaction) return transaction.error();
    auto found = models::find_outlet_of_business(transaction->connection(), business_id, outlet_id);
    if (!found) return found.error();
    // Two levels: the Result fails on a database error, while an empty optional inside it means
    // that this business has no such outlet.
    if (!*found) return Failure::not_found();
    // Read inside the transaction, so the columns this form does not own (time zone, active
    // flag) are written back as they are now.
    models::Outlet outlet = std::move(**found);
    apply(outlet, settings);
    auto updated = models::update_outlet(*transaction, outlet);
    if (!updated) return updated.error();
    // The update can also report that it matched no row, which gets the same answer as a failed
    // lookup.
    if (!*updated) return Failure::not_found();
    if (auto committed = transaction->commit(); !committed) return committed.error();
    return std::move(**updated);
}

} // namespace bilumo::app::actions
