#pragma once

#include "framework/http/context.hpp"

namespace bilumo::app::handlers::backups {

// The owner's backups section; every route needs settings.manage (403).

// GET /settings/backups: page Settings/Backups with `backups` (newest first: name, kind,
// taken_at, size) and `folder`, where they are kept.
[[nodiscard]] framework::http::Response index(framework::http::Context& context);
// POST /settings/backups: a copy now; back with the toast settings:backups.created.
[[nodiscard]] framework::http::Response store(framework::http::Context& context);
// GET /settings/backups/{backup}: the copy as a download; 404 for a name that is not listed.
[[nodiscard]] framework::http::Response show(framework::http::Context& context);
// POST /settings/backups/{backup}/restore and POST /settings/backups/upload (file `backup`): puts
// the copy back and signs this browser out like every other (to /login). Refusals on `backup`:
// BACKUP_INVALID, BACKUP_TOO_NEW.
[[nodiscard]] framework::http::Response restore(framework::http::Context& context);
[[nodiscard]] framework::http::Response upload(framework::http::Context& context);

} // namespace bilumo::app::handlers::backups
