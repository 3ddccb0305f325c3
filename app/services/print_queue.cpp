/*
 * Runs a single worker thread that takes due print jobs from the database one after another. Each
 * job is claimed, sent to its printer and then recorded as printed, queued for another attempt or
 * failed. The worker first requeues interrupted jobs, then works until nothing is due and sleeps
 * for one poll interval. It learns of new jobs only by reading the database; the constructor
 * starts the thread and the destructor stops and joins it.
 */
#include "app/services/print_queue.hpp"

#include "app/actions/printers.hpp"
#include "app/models/printer_store.hpp"
#include "app/support/printers/addresses.hpp"
#include "framework/crypto/crypto.hpp"
#include "framework/database/transaction.hpp"

#include <condition_variable>
#include <mutex>
#include <stop_token>
#include <thread>

namespace bilumo::app::services {

using bilumo::framework::database::Connection;
using framework::net::RawSendError;

namespace {

constexpr auto kPruneEvery = std::chrono::hours(1);

std::string_view reason_of(RawSendError error) {
    switch (error) {
    case RawSendError::not_resolved:
        return kPrinterNotResolved;
    case RawSendError::not_allowed:
        return kPrinterAddressNotAllowed;
    case RawSendError::refused:
        return kPrinterRefused;
    case RawSendError::connect_timeout:
        return kPrinterTimeout;
    case RawSendError::write_timeout:
        return kPrinterStalled;
    case RawSendError::dropped:
    case RawSendError::none:
        break;
    }
    return kPrinterDropped;
}

// Only a printer that never took the connection is tried again: once bytes went out, a second
// try could print half a ticket twice.
bool worth_retrying(RawSendError error) {
    return error == RawSendError::refused || error == RawSendError::connect_timeout ||
           error == RawSendError::not_resolved;
}

} // namespace

// Everything the thread uses. The referenced objects must outlive the queue. The mutex guards no
// data; the timed wait needs one to lock. The condition variable is the _any kind because only
// that one can wait on a stop token.
struct PrintQueue::State {
    bilumo::framework::database::Database& database;
    framework::broadcast::Publisher& publisher;
    const time::Clock& clock;
    framework::log::AppLog& log;
    PrintQueueOptions options;
    std::mutex mutex;
    std::condition_variable_any wake;
    std::jthread thread;

    void recover() {
        auto transaction = database.begin();
        if (!transaction) return;
        auto requeued = models::requeue_interrupted_print_jobs(*transaction);
        if (requeued && transaction->commit() && !requeued->empty())
            log.info("print queue: " + std::to_string(requeued->size()) +
                     " interrupted job(s) queued again");
    }

    void prune() {
        auto transaction = database.begin();
        if (!transaction) return;
        if (models::prune_print_jobs(*transaction, clock.now() - options.keep)) {
            (void)transaction->commit();
        }
    }

    void send(models::PrintJob job) {
        auto claimed = actions::claim_print_job(database, publisher, job);
        if (!claimed || !*claimed) return;
        auto printer = database.read([&](Connection& connection) {
            return models::find_printer(connection, job.printer_id);
        });
        // These two values decide the outcome below. An empty reason means printed. The checks
        // before the send set a reason but leave error at none, which is not worth retrying, so
        // those jobs fail at once.
        RawSendError error = RawSendError::none;
        std::string reason;
        std::string bytes;
        if (!printer || !*printer || !(*printer)->is_enabled) {
            reason = kPrinterDisabled;
        } else if (!support::printers::is_acceptable_printer_host((*printer)->host)) {
            reason = kPrinterAddressNotAllowed;
        } else if (!framework::crypto::base64_decode(job.data, bytes)) {
            reason = kPrinterDropped;
        } else {
            // The host may be a name, so its text alone does not settle where the connection goes;
            // the lambda lets send_raw judge the address as well.
            auto sent = framework::net::send_raw(
                (*printer)->host, static_cast<std::uint16_t>((*printer)->port), bytes,
                options.limits, [](std::string_view address) {
                    return support::printers::is_local_network_address(address);
                });
            error = sent.error;
            if (error != RawSendError::none) {
                reason = reason_of(error);
                log.warning("print job " + std::to_string(job.id) + " to " + (*printer)->name +
                            ": " + reason + " (" + sent.detail + ")");
            }
        }

        const auto now = clock.now();
        if (reason.empty()) {
            job.status = models::PrintJobStatus::printed;
            job.printed_at = now;
            job.error.reset();
            job.next_attempt_at.reset();
        } else if (worth_retrying(error) &&
                   static_cast<std::size_t>(job.attempts) <= options.backoff.size()) {
            // With the default waits, attempts 1 to 4 are queued again after 2, 5, 10 and 15
            // seconds and a fifth failure is final. The index needs attempts to be at least 1
            // here.
            job.status = models::PrintJobStatus::queued;
            job.next_attempt_at = now + options.backoff[static_cast<std::size_t>(job.attempts) - 1];
            job.error = reason;
        } else {
            job.status = models::PrintJobStatus::failed;
            job.error = reason;
            job.next_attempt_at.reset();
        }
        if (auto recorded = actions::record_print_job(database, publisher, job); !recorded)
            log.error("print queue: " + recorded.error().message());
    }

    void run(const std::stop_token& stop) {
        recover();
        prune();
        auto last_prune = std::chrono::steady_clock::now();
        while (!stop.stop_requested()) {
            auto due = database.read([&](Connection& connection) {
                return models::next_due_print_job(connection, clock.now());
            });
            if (due && *due) {
                send(**due);
                // Looks for the next job without sleeping, so a backlog is worked off in one go;
                // pruning waits until nothing is due.
                continue;
            }
            if (std::chrono::steady_clock::now() - last_prune > kPruneEvery) {
                prune();
                last_prune = std::chrono::steady_clock::now();
            }
            std::unique_lock lock(mutex);
            // The predicate is constantly false and nothing notifies wake, so this ends only at
            // the timeout or on a stop request. A new job may therefore wait up to one poll
            // interval.
            wake.wait_for(lock, stop, options.poll_interval, [] { return false; });
        }
    }
};

PrintQueue::PrintQueue(bilumo::framework::database::Database& database,
                       framework::broadcast::Publisher& publisher, const time::Clock& clock,
                       framework::log::AppLog& log, PrintQueueOptions options)
    : state_(new State{database, publisher, clock, log, std::move(options), {}, {}, {}}) {
    // Started once State is complete, since the thread uses it immediately. The raw pointer stays
    // valid because the destructor joins the thread before state_ is released.
    state_->thread = std::jthread([state = state_.get()](std::stop_token stop) {
        // An exception leaving a thread function would end the whole process; a std::exception is
        // logged here and only the queue stops.
        try {
            state->run(stop);
        } catch (const std::exception& failure) {
            state->log.error(std::string("print queue stopped: ") + failure.what());
        }
    });
}

PrintQueue::~PrintQueue() {
    state_->thread.request_stop();
    if (state_->thread.joinable()) state_->thread.join();
}

} // namespace bilumo::app::services
