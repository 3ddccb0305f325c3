/*
 * Manages an outlet's printers and the print jobs sent to them. Each change runs in a transaction
 * of its own: it reads and checks where a rule applies, writes, registers a broadcast and commits,
 * and the broadcast leaves only after that commit. A job starts as queued, claim_print_job moves
 * it to printing, record_print_job stores the states that follow, and retry_print_job returns a
 * failed job to the queue. Lookups that take an outlet id never hand out a row of another outlet.
 */
#include "app/actions/printers.hpp"

#include "app/models/printer_store.hpp"
#include "app/support/errors/codes.hpp"
#include "framework/database/transaction.hpp"

#include <boost/json/serialize.hpp>

namespace bilumo::app::actions {

namespace errors = support::errors;
using bilumo::framework::database::Database;
using bilumo::framework::database::Transaction;

namespace {

// Outlet 7 gives "private-outlets.7.orders". Printer and job events share this one channel, and
// subscribers must use exactly the same name.
std::string outlet_channel(std::int64_t outlet_id) {
    return "private-outlets." + std::to_string(outlet_id) + ".orders";
}

// Registers the broadcast instead of sending it, so a transaction that fails to commit announces
// nothing. It must therefore be called before commit.
void announce_after_commit(Transaction& transaction, framework::broadcast::Publisher& publisher,
                           std::int64_t outlet_id, std::string event, boost::json::object payload,
                           std::string exclude = {}) {
    // The closure runs after this function has returned, so it owns the event, payload and
    // excluded socket. The publisher is held by reference and must live until the commit is done.
    transaction.after_commit([&publisher, outlet_id, event = std::move(event),
                              payload = std::move(payload), exclude = std::move(exclude)] {
        // A broadcast server that is down only costs the live refresh; screens also poll.
        (void)publisher.publish({outlet_channel(outlet_id)}, event, boost::json::serialize(payload),
                                exclude);
    });
}

// The payload names just the outlet, not what changed, so a screen has to load the printers again.
// The requester's own connection is left out.
void announce_printers(Transaction& transaction, const PrinterListeners& listeners,
                       std::int64_t outlet_id) {
    announce_after_commit(transaction, listeners.publisher, outlet_id, "PrintersChanged",
                          {{"outlet_id", outlet_id}}, listeners.exclude_socket_id);
}

// Takes the bare publisher rather than PrinterListeners, because record_print_job and
// claim_print_job have no requester whose socket could be excluded.
void announce_job(Transaction& transaction, framework::broadcast::Publisher& publisher,
                  const models::PrintJob& job) {
    // Everybody hears it, the requester included: its screen follows the job it sent.
    announce_after_commit(transaction, publisher, job.outlet_id, "PrintJobUpdated",
                          models::to_json(job));
}

// The lookup goes by id alone and the outlet is compared afterwards. A foreign printer and a
// missing one give the same answer, so a caller cannot learn that the id exists elsewhere. Reading
// through the transaction keeps this check together with the write that follows it.
Result<models::Printer> printer_of_outlet(Transaction& transaction, std::int64_t outlet_id,
                                          std::int64_t printer_id) {
    auto found = models::find_printer(transaction.connection(), printer_id);
    if (!found) return found.error();
    if (!*found || (*found)->outlet_id != outlet_id) return Failure::not_found();
    return **found;
}

// Works on a copy and overwrites the settings only. The id and outlet survive, which lets the same
// function serve a new printer and a stored one.
models::Printer with_settings(models::Printer printer, const PrinterSettings& settings) {
    printer.name = settings.name;
    printer.host = settings.host;
    printer.port = settings.port;
    printer.paper = settings.paper;
    printer.role = settings.role;
    printer.is_enabled = settings.is_enabled;
    return printer;
}

} // namespace

Result<models::Printer> add_printer(Database& database, const PrinterListeners& listeners,
                                    std::int64_t outlet_id, const PrinterSettings& settings) {
    auto transaction = database.begin();
    if (!transaction) return transaction.error();
    models::Printer printer;
    printer.outlet_id = outlet_id;
    // The outlet is set before the settings are applied, since PrinterSettings carries none. The
    // inserted row is what the caller gets back.
    auto inserted = models::insert_printer(*transaction, with_settings(printer, settings));
    if (!inserted) return inserted.error();
    announce_printers(*transaction, listeners, outlet_id);
    if (auto committed = transaction->commit(); !committed) return committed.error();
    return inserted;
}

Result<models::Printer> change_printer(Database& database, const PrinterListeners& listeners,
                                       std::int64_t outlet_id, std::int64_t printer_id,
                                       const PrinterSettings& settings) {
    auto transaction = database.begin();
    if (!transaction) return transaction.error();
    auto found = printer_of_outlet(*transaction, outlet_id, printer_id);
    if (!found) return found.error();
    auto updated = models::update_printer(*transaction, with_settings(*found, settings));
    if (!updated) return updated.error();
    // The update can succeed as a call and still return no row; that counts as not found, and
    // nothing is announced.
    if (!*updated) return Failure::not_found();
    announce_printers(*transaction, listeners, outlet_id);
    if (auto committed = transaction->commit(); !committed) return committed.error();
    return **updated;
}

// Returns the printer as it was read before the delete, so the caller can still tell which one
// went.
Result<models::Printer> remove_printer(Database& database, const PrinterListeners& listeners,
                                       std::int64_t outlet_id, std::int64_t printer_id) {
    auto transaction = database.begin();
    if (!transaction) return transaction.error();
    auto found = printer_of_outlet(*transaction, outlet_id, printer_id);
    if (!found) return found.error();
    if (auto removed = models::delete_printer(*transaction, printer_id); !removed)
        return removed.error();
    announce_printers(*transaction, listeners, outlet_id);
    if (auto committed = transaction->commit(); !committed) return committed.error();
    return found;
}

Result<models::PrintJob> queue_print_job(Database& database, const PrinterListeners& listeners,
                                         std::int64_t outlet_id, std::int64_t printer_id,
                                         std::string data_base64, std::string created_by_name) {
    auto transaction = database.begin();
    if (!transaction) return transaction.error();
    auto printer = models::find_printer(transaction->connection(), printer_id);
    if (!printer) return printer.error();
    // All three cases give one refusal on the input field, not a not-found, because here the
    // printer is a choice within the request. The null test must stay first, as the other two read
    // through the pointer.
    if (!*printer || (*printer)->outlet_id != outlet_id || !(*printer)->is_enabled)
        return Failure::refused("printer_id", std::string(errors::kPrinterNotAvailable));
    models::PrintJob job;
    job.outlet_id = outlet_id;
    job.printer_id = printer_id;
    job.status = models::PrintJobStatus::queued;
    job.data = std::move(data_base64);
    job.created_by_name = std::move(created_by_name);
    auto inserted = models::insert_print_job(*transaction, job);
    if (!inserted) return inserted.error();
    // Announces the inserted row rather than the local `job`, so that screens receive the stored
    // job.
    announce_job(*transaction, listeners.publisher, *inserted);
    if (auto committed = transaction->commit(); !committed) return committed.error();
    return inserted;
}

// Same outlet check as printer_of_outlet, but on a plain read, for callers that change nothing.
Result<models::Printer> find_outlet_printer(Database& database, std::int64_t outlet_id,
                                            std::int64_t printer_id) {
    auto found = database.read([&](bilumo::framework::database::Connection& connection) {
        return models::find_printer(connection, printer_id);
    });
    if (!found) return found.error();
    if (!*found || (*found)->outlet_id != outlet_id) return Failure::not_found();
    return **found;
}

// A job carries its own outlet id, so ownership is checked without looking up its printer.
Result<models::PrintJob> find_outlet_print_job(Database& database, std::int64_t outlet_id,
                                               std::int64_t job_id) {
    auto found = database.read([&](bilumo::framework::database::Connection& connection) {
        return models::find_print_job(connection, job_id);
    });
    if (!found) return found.error();
    if (!*found || (*found)->outlet_id != outlet_id) return Failure::not_found();
    return **found;
}

Result<models::PrintJob> retry_print_job(Database& database, const PrinterListeners& listeners,
                                         std::int64_t outlet_id, std::int64_t job_id) {
    auto transaction = database.begin();
    if (!transaction) return transaction.error();
    auto found = models::find_print_job(transaction->connection(), job_id);
    if (!found) return found.error();
    if (!*found || (*found)->outlet_id != outlet_id) return Failure::not_found();
    models::PrintJob job = **found;
    // Makes a repeated retry harmless: the first call turns failed into queued, the second finds
    // queued and returns the job with no write and no broadcast. Leaving without a commit loses
    // nothing, since nothing was written.
    if (job.status != models::PrintJobStatus::failed) return job;
    job.status = models::PrintJobStatus::queued;
    // The job starts over: the count returns to 0, so the next claim makes it 1, and the waiting
    // time and old error are cleared so that neither delays nor describes the new try.
    job.attempts = 0;
    job.next_attempt_at.reset();
    job.error.reset();
    if (auto updated = models::update_print_job(*transaction, job); !updated)
        return updated.error();
    announce_job(*transaction, listeners.publisher, job);
    if (auto committed = transaction->commit(); !committed) return committed.error();
    return job;
}

// Writes the given job without reading the stored one or comparing its status. The caller must
// pass a state built on the row it holds, such as the copy claim_print_job leaves in `job`.
Result<void> record_print_job(Database& database, framework::broadcast::Publisher& publisher,
                              const models::PrintJob& job) {
    auto transaction = database.begin();
    if (!transaction) return transaction.error();
    if (auto updated = models::update_print_job(*transaction, job); !updated)
        return updated.error();
    announce_job(*transaction, publisher, job);
    return transaction->commit();
}

// Decides on the stored status, not on the caller's copy, which may be out of date. `job` is both
// input and output: only its id is read, and on true it holds the claimed row.
Result<bool> claim_print_job(Database& database, framework::broadcast::Publisher& publisher,
                             models::PrintJob& job) {
    auto transaction = database.begin();
    if (!transaction) return transaction.error();
    auto current = models::find_print_job(transaction->connection(), job.id);
    if (!current) return current.error();
    // A job that is gone or no longer queued is not an error, just not this caller's to send;
    // `job` is left untouched.
    if (!*current || (*current)->status != models::PrintJobStatus::queued) return false;
    // Replacing the whole copy keeps changes made since the caller loaded it, such as a retry's
    // reset count, from being overwritten. If the update or commit below fails, `job` already
    // reads as printing, so use it only after true.
    job = **current;
    job.status = models::PrintJobStatus::printing;
    // The attempt counts when it is claimed, before anything is sent, so one that is cut short
    // still counts: a stored 2 becomes 3 here.
    job.attempts += 1;
    if (auto updated = models::update_print_job(*transaction, job); !updated)
        return updated.error();
    announce_job(*transaction, publisher, job);
    if (auto committed = transaction->commit(); !committed) return committed.error();
    return true;
}

} // namespace bilumo::app::actions
