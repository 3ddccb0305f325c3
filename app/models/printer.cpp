/*
 * Turns printers and print jobs into the JSON their screens read, and converts a job's status to
 * and from its text form.
 */
#include "app/models/printer.hpp"

#include "app/models/json_fields.hpp"

namespace bilumo::app::models {

bool is_printer_role(std::string_view role) {
    return role == "receipt" || role == "checker" || role == "both";
}

boost::json::object to_json(const Printer& printer) {
    boost::json::object out;
    out["id"] = printer.id;
    out["name"] = printer.name;
    out["host"] = printer.host;
    out["port"] = printer.port;
    out["paper"] = printer.paper;
    out["role"] = printer.role;
    out["is_enabled"] = printer.is_enabled;
    return out;
}

std::string_view to_string(PrintJobStatus status) {
    switch (status) {
    case PrintJobStatus::queued:
        return "queued";
    case PrintJobStatus::printing:
        return "printing";
    case PrintJobStatus::printed:
        return "printed";
    case PrintJobStatus::failed:
        return "failed";
    }
    // Reached only by a value outside the enumeration, since the switch returns for each
    // enumerator.
    return "queued";
}

std::optional<PrintJobStatus> parse_print_job_status(std::string_view text) {
    // Each status is compared through to_string, so both directions share one spelling; the match
    // is exact, and "Queued" gives none. A new status must join this list too, or job_from_row
    // fails on the rows that hold it.
    for (auto status : {PrintJobStatus::queued, PrintJobStatus::printing, PrintJobStatus::printed,
                        PrintJobStatus::failed}) {
        if (to_string(status) == text) return status;
    }
    return std::nullopt;
}

boost::json::object to_json(const PrintJob& job) {
    boost::json::object out;
    out["id"] = job.id;
    out["printer_id"] = job.printer_id;
    out["status"] = to_string(job.status);
    out["attempts"] = job.attempts;
    out["error"] = json_fields::optional_text(job.error);
    out["printed_at"] = json_fields::timestamp(job.printed_at);
    return out;
}

} // namespace bilumo::app::models
