#pragma once

#include "app/models/printer.hpp"
#include "framework/database/connection.hpp"
#include "framework/database/transaction.hpp"
#include "framework/result.hpp"

#include <optional>
#include <vector>

namespace bilumo::app::models {

// An outlet's printers, by name then id.
[[nodiscard]] Result<std::vector<Printer>>
printers_of(bilumo::framework::database::Connection& connection, std::int64_t outlet_id);
[[nodiscard]] Result<std::optional<Printer>>
find_printer(bilumo::framework::database::Connection& connection, std::int64_t id);
[[nodiscard]] Result<Printer> insert_printer(bilumo::framework::database::Transaction& transaction,
                                             const Printer& printer);
[[nodiscard]] Result<std::optional<Printer>>
update_printer(bilumo::framework::database::Transaction& transaction, const Printer& printer);
[[nodiscard]] Result<void> delete_printer(bilumo::framework::database::Transaction& transaction,
                                          std::int64_t id);

[[nodiscard]] Result<PrintJob>
insert_print_job(bilumo::framework::database::Transaction& transaction, const PrintJob& job);
[[nodiscard]] Result<std::optional<PrintJob>>
find_print_job(bilumo::framework::database::Connection& connection, std::int64_t id);
// The oldest queued job whose next attempt is due at `now`.
[[nodiscard]] Result<std::optional<PrintJob>>
next_due_print_job(bilumo::framework::database::Connection& connection, time::TimePoint now);
// The earliest next attempt among queued jobs, to sleep until then.
[[nodiscard]] Result<std::optional<time::TimePoint>>
next_print_attempt(bilumo::framework::database::Connection& connection);
// Writes status, attempts, next attempt, error and printed time of the job.
[[nodiscard]] Result<void> update_print_job(bilumo::framework::database::Transaction& transaction,
                                            const PrintJob& job);
// Jobs that were being sent when the program stopped go back to the queue; returns them.
[[nodiscard]] Result<std::vector<PrintJob>>
requeue_interrupted_print_jobs(bilumo::framework::database::Transaction& transaction);
// Deletes finished jobs created before `before`.
[[nodiscard]] Result<void> prune_print_jobs(bilumo::framework::database::Transaction& transaction,
                                            time::TimePoint before);

} // namespace bilumo::app::models
