#pragma once

#include "framework/broadcast/publisher.hpp"
#include "framework/database/database.hpp"
#include "framework/log/app_log.hpp"
#include "framework/net/raw_client.hpp"
#include "framework/time/clock.hpp"

#include <chrono>
#include <memory>
#include <string_view>
#include <vector>

namespace bilumo::app::services {

// Why a print job failed, as the job records it; the client owns the texts.
inline constexpr std::string_view kPrinterRefused = "PRINTER_REFUSED";
inline constexpr std::string_view kPrinterTimeout = "PRINTER_TIMEOUT";
inline constexpr std::string_view kPrinterStalled = "PRINTER_STALLED";
inline constexpr std::string_view kPrinterDropped = "PRINTER_DROPPED";
inline constexpr std::string_view kPrinterNotResolved = "PRINTER_NOT_RESOLVED";
inline constexpr std::string_view kPrinterAddressNotAllowed = "PRINTER_ADDRESS_NOT_ALLOWED";
inline constexpr std::string_view kPrinterDisabled = "PRINTER_DISABLED";

struct PrintQueueOptions {
    // How often the queue looks for due jobs (real time).
    std::chrono::milliseconds poll_interval{250};
    // Waits before the 2nd, 3rd, ... attempt when a printer could not be reached (clock time):
    // a printer switched on again within about half a minute still prints the ticket.
    std::vector<std::chrono::seconds> backoff{std::chrono::seconds(2), std::chrono::seconds(5),
                                              std::chrono::seconds(10), std::chrono::seconds(15)};
    framework::net::RawSendLimits limits;
    // Finished jobs are kept this long, then deleted.
    std::chrono::hours keep{24 * 7};
};

// Sends queued print jobs to network printers, one at a time, on a thread of its own. Jobs are
// rows in the database, so a restart loses none: jobs caught mid-send go back to the queue.
// Only addresses of the local network or this machine are ever connected to.
class PrintQueue {
  public:
    PrintQueue(bilumo::framework::database::Database& database,
               framework::broadcast::Publisher& publisher, const time::Clock& clock,
               framework::log::AppLog& log, PrintQueueOptions options);
    // Stops after the job under way (bounded by the send limits).
    ~PrintQueue();
    PrintQueue(const PrintQueue&) = delete;
    PrintQueue& operator=(const PrintQueue&) = delete;

  private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace bilumo::app::services
