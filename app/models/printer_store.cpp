/*
 * Reads and writes printers and their print jobs as database rows. Selects share one column list
 * per table, and a mapper reads each row by position in that same order. A queued job is picked by
 * next_due_print_job, its progress is written back by update_print_job, and prune_print_jobs
 * deletes it once it is printed or failed and old enough. Times are compared as stored text, so
 * the queries rely on that text sorting in time order.
 */
#include "app/models/printer_store.hpp"

#include "app/models/store_support.hpp"
#include "framework/time/time_text.hpp"

namespace bilumo::app::models {

namespace ss = store_support;
using bilumo::framework::database::Connection;
using bilumo::framework::database::Statement;
using bilumo::framework::database::Transaction;

namespace {

// The order must match the reads in printer_from_row, which go by position and not by name. Built
// on first use and kept for the program's life, so the reference stays valid.
const std::string& printer_columns() {
    static const std::string columns =
        ss::column_list("printers", {"id", "outlet_id", "name", "host", "port", "paper", "role",
                                     "is_enabled", "created_at", "updated_at"});
    return columns;
}

// Tied in the same way to job_from_row: a column added here needs its read at the same place
// there.
const std::string& job_columns() {
    static const std::string columns =
        ss::column_list("print_jobs", {"id", "outlet_id", "printer_id", "status", "data",
                                       "attempts", "next_attempt_at", "error", "created_by_name",
                                       "printed_at", "created_at", "updated_at"});
    return columns;
}

// Each read moves on by one column, so swapping two lines would put values into the wrong fields.
Result<Printer> printer_from_row(const Statement& row) {
    ss::RowReader read(row);
    Printer printer;
    printer.id = read.int64();
    printer.outlet_id = read.int64();
    printer.name = read.text();
    printer.host = read.text();
    printer.port = read.int32();
    printer.paper = read.int32();
    printer.role = read.text();
    printer.is_enabled = read.boolean();
    printer.created_at = read.optional_timestamp();
    printer.updated_at = read.optional_timestamp();
    // A malformed timestamp does not stop the reads above; it is remembered and becomes an error
    // here, so a half-read printer is never returned.
    if (auto done = read.finish(); !done) return done.error();
    return printer;
}

Result<PrintJob> job_from_row(const Statement& row) {
    ss::RowReader read(row);
    PrintJob job;
    job.id = read.int64();
    job.outlet_id = read.int64();
    job.printer_id = read.int64();
    // Unknown text leaves the default, queued, in this field, but finish() then fails the row, so
    // a damaged job is never returned as one waiting to print.
    job.status = read.enumeration(parse_print_job_status);
    job.data = read.text();
    job.attempts = read.int32();
    job.next_attempt_at = read.optional_timestamp();
    job.error = read.optional_text();
    job.created_by_name = read.text();
    job.printed_at = read.optional_timestamp();
    job.created_at = read.optional_timestamp();
    job.updated_at = read.optional_timestamp();
    if (auto done = read.finish(); !done) return done.error();
    return job;
}

auto map_printer = [](const Statement& row) { return printer_from_row(row); };
auto map_job = [](const Statement& row) { return job_from_row(row); };

// The columns that insert and update have in common. outlet_id is absent because only the insert
// sets it: an update cannot move a printer to another outlet.
ss::Columns printer_fields(const Printer& printer) {
    ss::Columns columns;
    columns.set("name", printer.name)
        .set("host", printer.host)
        .set("port", printer.port)
        .set("paper", printer.paper)
        .set("role", printer.role)
        .set("is_enabled", printer.is_enabled);
    return columns;
}

} // namespace

Result<std::vector<Printer>> printers_of(Connection& connection, std::int64_t outlet_id) {
    return ss::query_all(connection,
                         "SELECT " + printer_columns() +
                             " FROM printers WHERE printers.outlet_id = ?"
                             " ORDER BY printers.name, printers.id",
                         map_printer, outlet_id);
}

Result<std::optional<Printer>> find_printer(Connection& connection, std::int64_t id) {
    return ss::query_one(connection,
                         "SELECT " + printer_columns() + " FROM printers WHERE printers.id = ?",
                         map_printer, id);
}

Result<Printer> insert_printer(Transaction& transaction, const Printer& printer) {
    auto columns = printer_fields(printer);
    columns.set("outlet_id", printer.outlet_id).timestamps(transaction.now_text());
    return ss::insert_returning(transaction.connection(), "printers", columns, printer_columns(),
                                map_printer);
}

Result<std::optional<Printer>> update_printer(Transaction& transaction, const Printer& printer) {
    auto columns = printer_fields(printer);
    columns.set("updated_at", transaction.now_text());
    return ss::update_returning(transaction.connection(), "printers", printer.id, columns,
                                printer_columns(), map_printer);
}

// Deleting an id that has no row is not an error in SQL, so success does not prove that a printer
// existed.
Result<void> delete_printer(Transaction& transaction, std::int64_t id) {
    return transaction.connection().run("DELETE FROM printers WHERE id = ?", id);
}

// Status, attempts and next attempt are stored as the caller set them, while the job's own id,
// created_at and updated_at are ignored; the returned job carries the stored ones.
Result<PrintJob> insert_print_job(Transaction& transaction, const PrintJob& job) {
    ss::Columns columns;
    columns.set("outlet_id", job.outlet_id)
        .set("printer_id", job.printer_id)
        .set("status", std::string(to_string(job.status)))
        .set("data", job.data)
        .set("attempts", job.attempts)
        .set("next_attempt_at", job.next_attempt_at)
        .set("error", job.error)
        .set("created_by_name", job.created_by_name)
        .set("printed_at", job.printed_at)
        .timestamps(transaction.now_text());
    return ss::insert_returning(transaction.connection(), "print_jobs", columns, job_columns(),
                                map_job);
}

Result<std::optional<PrintJob>> find_print_job(Connection& connection, std::int64_t id) {
    return ss::query_one(connection,
                         "SELECT " + job_columns() + " FROM print_jobs WHERE print_jobs.id = ?",
                         map_job, id);
}

// A job without a next attempt time is due at once. With now at 10:00, queued job 7 set for 10:05
// is passed over and job 8 without a time is returned. Among due jobs the lowest id wins, even if
// another has been due for longer.
Result<std::optional<PrintJob>> next_due_print_job(Connection& connection, time::TimePoint now) {
    return ss::query_one(
        connection,
        "SELECT " + job_columns() +
            " FROM print_jobs WHERE print_jobs.status = 'queued' AND"
            " (print_jobs.next_attempt_at IS NULL OR print_jobs.next_attempt_at <= ?)"
            " ORDER BY print_jobs.id LIMIT 1",
        map_job, time::to_stored(now));
}

// The coalesce turns a missing time into empty text, which sorts before every stored time, so a
// job that can go at once comes ahead of the scheduled ones.
Result<std::optional<time::TimePoint>> next_print_attempt(Connection& connection) {
    auto soonest = ss::query_one(
        connection,
        "SELECT " + job_columns() +
            " FROM print_jobs WHERE print_jobs.status = 'queued'"
            " ORDER BY coalesce(print_jobs.next_attempt_at, ''), print_jobs.id LIMIT 1",
        map_job);
    if (!soonest) return soonest.error();
    // None means that nothing is queued.
    if (!*soonest) return std::optional<time::TimePoint>{};
    // A queued job without a time gives the default TimePoint instead of none, so the caller can
    // tell "ready now" from "nothing queued".
    return (*soonest)->next_attempt_at ? (*soonest)->next_attempt_at
                                       : std::optional<time::TimePoint>(time::TimePoint{});
}

// The ticket's data, printer and outlet stay as inserted. Empty optionals are written as null, so
// the caller must pass the whole job as it should stand: leaving out the error clears it.
Result<void> update_print_job(Transaction& transaction, const PrintJob& job) {
    ss::Columns columns;
    columns.set("status", std::string(to_string(job.status)))
        .set("attempts", job.attempts)
        .set("next_attempt_at", job.next_attempt_at)
        .set("error", job.error)
        .set("printed_at", job.printed_at)
        .set("updated_at", transaction.now_text());
    // Asks only for the id back, which avoids reading the ticket's data again.
    auto updated = ss::update_returning(
        transaction.connection(), "print_jobs", job.id, columns, "id",
        [](const Statement& row) { return Result<std::int64_t>(row.column_int64(0)); });
    // Only a failed statement is reported; when no row has the id, the call still succeeds.
    if (!updated) return updated.error();
    return {};
}

Result<std::vector<PrintJob>> requeue_interrupted_print_jobs(Transaction& transaction) {
    // Read before the update, because afterwards nothing would set these jobs apart from those
    // already queued.
    auto interrupted = ss::query_all(transaction.connection(),
                                     "SELECT " + job_columns() +
                                         " FROM print_jobs WHERE print_jobs.status = 'printing'",
                                     map_job);
    if (!interrupted) return interrupted.error();
    if (auto run = transaction.connection().run(
            "UPDATE print_jobs SET status = 'queued', updated_at = ? WHERE status = 'printing'",
            transaction.now_text());
        !run)
        return run.error();
    // The copies were read while still printing, so their status is brought in line with the table
    // here. Attempts and next attempt time are left as they were.
    for (auto& job : *interrupted) job.status = PrintJobStatus::queued;
    return interrupted;
}

// Queued and printing jobs stay whatever their age, and so does a finished job created exactly at
// `before`, as the comparison is strict.
Result<void> prune_print_jobs(Transaction& transaction, time::TimePoint before) {
    return transaction.connection().run(
        "DELETE FROM print_jobs WHERE status IN ('printed', 'failed') AND created_at < ?",
        time::to_stored(before));
}

} // namespace bilumo::app::models
