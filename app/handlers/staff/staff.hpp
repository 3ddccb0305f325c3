#pragma once

#include "framework/http/context.hpp"

namespace bilumo::app::handlers::staff {

// Every route here needs staff.manage; `{user}` names a user of the workspace's business (404
// otherwise).

// GET /staff: the staff page with the `staff` list.
[[nodiscard]] framework::http::Response index(framework::http::Context& context);
// POST /staff: adds a member. Field errors: name NAME_REQUIRED, NAME_TOO_LONG; role INVALID_ROLE;
// email INVALID_EMAIL, EMAIL_TAKEN; pin INVALID_PIN_FORMAT; locale INVALID_LOCALE; outlet_ids
// OUTLET_REQUIRED, OUTLET_NOT_FOUND.
[[nodiscard]] framework::http::Response store(framework::http::Context& context);
// PUT /staff/{user}: changes a member; the errors of store, and on role CANNOT_CHANGE_OWN_ROLE,
// LAST_OWNER.
[[nodiscard]] framework::http::Response update(framework::http::Context& context);
// POST /staff/{user}/deactivation. Field errors: staff CANNOT_DEACTIVATE_SELF; role LAST_OWNER.
[[nodiscard]] framework::http::Response store_deactivation(framework::http::Context& context);
// DELETE /staff/{user}/deactivation: reactivates.
[[nodiscard]] framework::http::Response destroy_deactivation(framework::http::Context& context);
// DELETE /staff/{user}/pin-lock: lifts a PIN lock on every device before it lapses.
[[nodiscard]] framework::http::Response destroy_pin_lock(framework::http::Context& context);
// POST /staff/{user}/invitation: a new invitation link, flashed as `invitation` (url,
// expires_at). Field error: staff STAFF_INACTIVE.
[[nodiscard]] framework::http::Response store_invitation(framework::http::Context& context);

} // namespace bilumo::app::handlers::staff
