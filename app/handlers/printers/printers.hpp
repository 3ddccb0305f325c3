#pragma once

#include "framework/http/context.hpp"
#include "framework/http/response.hpp"

namespace bilumo::app::handlers::printers {

// The active outlet's network printers, managed by whoever holds settings.manage or
// device.manage: POST /settings/printers, PUT and DELETE /settings/printers/{printer}.
framework::http::Response store(framework::http::Context& context);
framework::http::Response update(framework::http::Context& context);
framework::http::Response destroy(framework::http::Context& context);

// Print jobs, for whoever may print receipts (pos.use or orders.view), answered as JSON:
// POST /print-jobs {printer_id, data (Base64 ESC/POS)}, GET /print-jobs/{job},
// POST /print-jobs/{job}/retry.
framework::http::Response store_job(framework::http::Context& context);
framework::http::Response show_job(framework::http::Context& context);
framework::http::Response retry_job(framework::http::Context& context);

} // namespace bilumo::app::handlers::printers
