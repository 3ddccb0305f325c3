#pragma once

#include "framework/time/clock.hpp"

#include <boost/json/object.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace bilumo::app::models {

// A network thermal printer of an outlet (ESC/POS over TCP, usually port 9100).
struct Printer {
    std::int64_t id = 0;
    std::int64_t outlet_id = 0;
    std::string name;
    std::string host;
    std::int32_t port = 9100;
    std::int32_t paper = 58;   // mm: 58 or 80
    std::string role = "both"; // receipt, checker or both
    bool is_enabled = true;
    std::optional<time::TimePoint> created_at;
    std::optional<time::TimePoint> updated_at;
};

[[nodiscard]] bool is_printer_role(std::string_view role);

// The page form: everything but the outlet id.
[[nodiscard]] boost::json::object to_json(const Printer& printer);

enum class PrintJobStatus { queued, printing, printed, failed };

[[nodiscard]] std::string_view to_string(PrintJobStatus status);
[[nodiscard]] std::optional<PrintJobStatus> parse_print_job_status(std::string_view text);

// One ticket on its way to a printer; the bytes are those the client's encoder produced.
struct PrintJob {
    std::int64_t id = 0;
    std::int64_t outlet_id = 0;
    std::int64_t printer_id = 0;
    PrintJobStatus status = PrintJobStatus::queued;
    std::string data; // Base64
    std::int32_t attempts = 0;
    std::optional<time::TimePoint> next_attempt_at;
    std::optional<std::string> error;
    std::string created_by_name;
    std::optional<time::TimePoint> printed_at;
    std::optional<time::TimePoint> created_at;
    std::optional<time::TimePoint> updated_at;
};

// The form a screen polls: id, printer_id, status, attempts, error, printed_at (no bytes).
[[nodiscard]] boost::json::object to_json(const PrintJob& job);

} // namespace bilumo::app::models
