#pragma once

#include "app/models/printer.hpp"
#include "framework/broadcast/publisher.hpp"
#include "framework/database/database.hpp"
#include "framework/result.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace bilumo::app::actions {

// Who hears printer and print-job changes: the outlet's screens, but the requester's connection.
struct PrinterListeners {
    framework::broadcast::Publisher& publisher;
    std::string exclude_socket_id;
};

// A printer's settings as validated by the handler (host checked, port 1 to 65535, paper 58 or
// 80, role receipt/checker/both).
struct PrinterSettings {
    std::string name;
    std::string host;
    std::int32_t port = 9100;
    std::int32_t paper = 58;
    std::string role = "both";
    bool is_enabled = true;
};

// Adds, changes or removes a printer of the outlet and announces PrintersChanged. A printer of
// another outlet is not found.
[[nodiscard]] Result<models::Printer> add_printer(bilumo::framework::database::Database& database,
                                                  const PrinterListeners& listeners,
                                                  std::int64_t outlet_id,
                                                  const PrinterSettings& settings);
[[nodiscard]] Result<models::Printer>
change_printer(bilumo::framework::database::Database& database, const PrinterListeners& listeners,
               std::int64_t outlet_id, std::int64_t printer_id, const PrinterSettings& settings);
[[nodiscard]] Result<models::Printer>
remove_printer(bilumo::framework::database::Database& database, const PrinterListeners& listeners,
               std::int64_t outlet_id, std::int64_t printer_id);

// The outlet's printer; not found for another outlet's or a missing one.
[[nodiscard]] Result<models::Printer>
find_outlet_printer(bilumo::framework::database::Database& database, std::int64_t outlet_id,
                    std::int64_t printer_id);

// Queues the bytes (Base64, already checked) for an enabled printer of the outlet. Refuses
// `printer_id` PRINTER_NOT_AVAILABLE for a printer that is missing, disabled or of another
// outlet. Announces PrintJobUpdated.
[[nodiscard]] Result<models::PrintJob>
queue_print_job(bilumo::framework::database::Database& database, const PrinterListeners& listeners,
                std::int64_t outlet_id, std::int64_t printer_id, std::string data_base64,
                std::string created_by_name);

// Puts a failed job of the outlet back in the queue, to be sent at once. Not found for another
// outlet's job; a job that is not failed is left as it is.
[[nodiscard]] Result<models::PrintJob>
retry_print_job(bilumo::framework::database::Database& database, const PrinterListeners& listeners,
                std::int64_t outlet_id, std::int64_t job_id);

// The job as its outlet's screens may see it; not found for another outlet's job.
[[nodiscard]] Result<models::PrintJob>
find_outlet_print_job(bilumo::framework::database::Database& database, std::int64_t outlet_id,
                      std::int64_t job_id);

// Writes a job's new state (the print queue's transitions) and announces it.
[[nodiscard]] Result<void> record_print_job(bilumo::framework::database::Database& database,
                                            framework::broadcast::Publisher& publisher,
                                            const models::PrintJob& job);

// Takes the job for sending when it is still queued; false when another worker took it.
[[nodiscard]] Result<bool> claim_print_job(bilumo::framework::database::Database& database,
                                           framework::broadcast::Publisher& publisher,
                                           models::PrintJob& job);

} // namespace bilumo::app::actions
