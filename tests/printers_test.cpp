// Network printers through the real HTTP stack and the print queue: a fake printer (a TCP
// listener that records what it receives) gets exactly the bytes sent; printers that refuse,
// stall or drop the connection give failed jobs with their reason; and nobody can make the
// server connect anywhere but a configured printer on the local network.
#include "app/services/print_queue.hpp"
#include "framework/crypto/crypto.hpp"
#include "tests/support/shop.hpp"
#include "tests/support/sockets.hpp"
#include "tests/support/test_app.hpp"
#include "tests/support/test_browser.hpp"

#include <gtest/gtest.h>

#include <boost/json.hpp>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace bilumo::tests {
namespace {

namespace json = boost::json;
using app::models::Role;
using namespace std::chrono_literals;

// A printer on 127.0.0.1. `record` reads every connection to its end; `stall` accepts and never
// reads; `drop` reads a few bytes and resets the connection.
class FakePrinter {
  public:
    enum class Mode { record, stall, drop };

    // Port 0 lets the system pick a free port; a given number brings a printer up at an address
    // that is already configured. If listening fails it throws before the thread exists, so there
    // is nothing to join.
    explicit FakePrinter(Mode mode = Mode::record, std::uint16_t port = 0) : mode_(mode) {
        listener_ = tcp_socket();
        // Lets a port that a probe has just released be bound again without waiting for old
        // connections to expire.
        set_socket_option(listener_, SOL_SOCKET, SO_REUSEADDR, 1);
        // Set before listen() so that accepted sockets inherit it. With so little room on the
        // receiving side, a sender's writes soon stop making progress.
        if (mode == Mode::stall) set_socket_option(listener_, SOL_SOCKET, SO_RCVBUF, 4096);
        const sockaddr_in address = loopback_address(port);
        if (::bind(listener_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener_, 8) != 0)
            throw std::runtime_error("fake printer: cannot listen");
        // With port 0 the number is known only after bind, so it is read back from the socket.
        port_ = local_port(listener_);
        thread_ = std::thread([this] { serve(); });
    }
    // The thread sees the flag within about 20 ms, as its waits are cut into slices of that
    // length. The sockets are closed only after the join, because until then serve() may still be
    // using them.
    ~FakePrinter() {
        stop_ = true;
        thread_.join();
        for (int fd : held_) close_socket(fd);
        close_socket(listener_);
    }

    [[nodiscard]] std::uint16_t port() const { return port_; }
    // What each finished connection delivered, in order.
    [[nodiscard]] std::vector<std::string> received() {
        // Returns a copy made under the lock, as the serving thread may append at any moment. A
        // connection shows up here only after it has been closed, so tests wait for it instead of
        // reading once.
        std::lock_guard lock(mutex_);
        return received_;
    }

  private:
    // Waits without a limit of its own, in short slices so that the destructor is never kept
    // waiting. False means the printer is being shut down, not that the time ran out. The
    // qualified call is needed because this member hides the free function of the same name.
    bool wait_readable(int fd) {
        while (!stop_) {
            if (tests::wait_readable(fd, 20ms)) return true;
        }
        return false;
    }
    void serve() {
        // Connections are served one after another on this single thread, so the order of
        // received_ is the order in which they were accepted.
        while (wait_readable(listener_)) {
            const int client = ::accept(listener_, nullptr, nullptr);
            if (client < 0) continue;
            if (mode_ == Mode::stall) {
                // Kept open and unread until the destructor, so the sender is connected but gets
                // no further. Closing it here would look like a dropped connection instead.
                held_.push_back(client);
                continue;
            }
            std::string bytes;
            char buffer[4096];
            while (wait_readable(client)) {
                const auto got =
                    receive_some(client, buffer, mode_ == Mode::drop ? 10 : sizeof buffer);
                // Zero is the sender's orderly end and a negative value an error; either way what
                // came so far is recorded.
                if (got <= 0) break;
                bytes.append(buffer, static_cast<std::size_t>(got));
                if (mode_ == Mode::drop) break;
            }
            if (mode_ == Mode::drop) {
                // Lingering switched on with zero seconds makes close() reset the connection and
                // discard what is pending, where a plain close could pass for a normal end.
                set_socket_option(client, SOL_SOCKET, SO_LINGER, linger{1, 0});
            }
            close_socket(client);
            std::lock_guard lock(mutex_);
            received_.push_back(std::move(bytes));
        }
    }

    Mode mode_;
    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    // Needs no lock: only the serving thread adds to it, and the destructor reads it after the
    // join.
    std::vector<int> held_;
    std::mutex mutex_;
    std::vector<std::string> received_;
};

// A port nothing listens on: bound once to learn a free number, then released.
std::uint16_t closed_port() {
    // The probe is destroyed on return, after its port has been read, so the number is free again
    // when the caller gets it.
    FakePrinter probe;
    return probe.port();
}

// Waits for a condition the print queue brings about on its own thread.
bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds limit = 20s) {
    // Measured in real time on the steady clock, apart from the application's clock, which the
    // tests move by hand. The last check after the loop catches a condition that came true during
    // the final sleep.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition()) return true;
        std::this_thread::sleep_for(5ms);
    }
    return condition();
}

// A receipt and a kitchen ticket as the client's encoder produces them (init, feed, modes, text).
const std::string kReceipt = std::string("\x1b@\x1bJP\x1b"
                                         "a\x01\x1b"
                                         "E\x01\x1d!\x01Kopi Senja\n",
                                         24) +
                             std::string("\x1b"
                                         "a\x00\x1b"
                                         "E\x00\x1d!\x00Pesanan #12      LUNAS\n",
                                         30) +
                             std::string("\x1b"
                                         "E\x00\x1d!\x00\x1b"
                                         "a\x00\x1bJP",
                                         12);
// The literals are split where a hex escape is followed by a character that is itself a hex digit:
// "\x01" joined to "2x" would be read as the one escape \x012. The explicit lengths are there
// because a zero byte would otherwise end the string early.
const std::string kChecker = std::string("\x1b@\x1bJP\x1b"
                                         "a\x01\x1b"
                                         "E\x01\x1d!\x11#12\n",
                                         17) +
                             std::string("\x1b"
                                         "a\x00\x1b"
                                         "E\x01\x1d!\x01"
                                         "2x Nasi Goreng\n",
                                         24);

// The print queue does not run until a test calls start_queue(), so a test can put rows in place
// first or leave accepted jobs unsent. Requests go through the web stack as the owner or a staff
// member, while direct SQL sets up states the forms would refuse.
class PrintersTest : public ::testing::Test {
  protected:
    // Each backoff entry allows one more try: {1s, 1s} gives three attempts in all, the first and
    // two retries. These waits follow the application's clock, so a job stays queued until a test
    // advances it, while the connection timeouts pass in real time.
    void start_queue(std::vector<std::chrono::seconds> backoff = {1s, 1s},
                     std::chrono::milliseconds write_timeout = 2000ms) {
        app::services::PrintQueueOptions options;
        options.poll_interval = 10ms;
        options.backoff = std::move(backoff);
        options.limits.connect_timeout = 2000ms;
        options.limits.write_timeout = write_timeout;
        // The fake printers close at once after the last byte, so a long watch costs nothing and a
        // reset that arrives late on a busy machine is still seen.
        options.limits.settle_time = 3000ms;
        app_.application().start_print_queue(options);
    }

    // Goes through the settings form as a user would. The form answers with a redirect and no id,
    // so the newest row is taken as the printer just added.
    std::int64_t add_printer(std::uint16_t port, const std::string& name = "Dapur") {
        auto answer = shop_.owner().post("/settings/printers", json::object{{"name", name},
                                                                            {"host", "127.0.0.1"},
                                                                            {"port", port},
                                                                            {"paper", 58},
                                                                            {"role", "both"}});
        EXPECT_TRUE(answer.is_redirect()) << answer.describe();
        return shop_.number("SELECT MAX(id) FROM printers");
    }

    // The bytes are sent as base64, since a JSON string cannot carry raw control codes and binary
    // data as they are. The answer is returned unchecked so that tests of refusals can use it too.
    BrowserResponse print(TestBrowser& browser, std::int64_t printer, const std::string& bytes) {
        return browser.post("/print-jobs",
                            json::object{{"printer_id", printer},
                                         {"data", framework::crypto::base64_encode(bytes)}});
    }

    // For jobs that must be accepted. 201 means only that the job was stored; whether it prints is
    // learned later through status().
    std::int64_t job_of(const BrowserResponse& answer) {
        EXPECT_EQ(answer.status, 201) << answer.describe();
        return answer.json().at("job").at("id").as_int64();
    }

    std::string status(std::int64_t job) {
        auto answer = shop_.owner().visit("/print-jobs/" + std::to_string(job));
        return std::string(answer.json().at("job").at("status").as_string());
    }
    // A job without an error has null here, which is turned into an empty string so tests can
    // compare directly. The body is kept in a local because value refers into it.
    std::string error(std::int64_t job) {
        auto answer = shop_.owner().visit("/print-jobs/" + std::to_string(job));
        const auto body = answer.json();
        const auto& value = body.at("job").at("error");
        return value.is_null() ? "" : std::string(value.as_string());
    }
    // Read from the table, unlike the status and the error, which come from the job's page.
    std::int64_t attempts(std::int64_t job) {
        return shop_.number("SELECT attempts FROM print_jobs WHERE id = " + std::to_string(job));
    }
    bool settled(std::int64_t job, const std::string& want) { return status(job) == want; }

    // Declared before shop_, which is built from it and must be destroyed first.
    TestApp app_;
    Shop shop_{app_};
};

TEST_F(PrintersTest, AReceiptAndAKitchenTicketArriveByteForByte) {
    start_queue();
    FakePrinter printer;
    const auto id = add_printer(printer.port());
    const auto receipt = job_of(print(shop_.owner(), id, kReceipt));
    const auto checker = job_of(print(shop_.owner(), id, kChecker));
    // Waits for the second job only: jobs for one printer go out in order, so by then the receipt
    // must be done too.
    ASSERT_TRUE(eventually([&] { return settled(checker, "printed"); })) << status(checker);
    EXPECT_EQ(status(receipt), "printed");
    // The queue can mark a job printed a moment before the fake printer's thread has recorded the
    // connection, hence a second wait.
    ASSERT_TRUE(eventually([&] { return printer.received().size() == 2; }));
    EXPECT_EQ(printer.received(), (std::vector<std::string>{kReceipt, kChecker}));
    EXPECT_EQ(error(receipt), "");
}

TEST_F(PrintersTest, APrinterThatStaysOffFailsAfterItsRetriesAndBlocksNothing) {
    start_queue({1s, 1s});
    const auto off = add_printer(closed_port(), "Mati");
    const auto job = job_of(print(shop_.owner(), off, kReceipt));
    // Both halves are needed: a job not yet tried is queued as well, but with 0 attempts.
    ASSERT_TRUE(eventually([&] { return attempts(job) == 1 && status(job) == "queued"; }));
    EXPECT_EQ(error(job), "PRINTER_REFUSED");

    // While it waits for its next try, other printers still print.
    FakePrinter working;
    const auto other = job_of(print(shop_.owner(), add_printer(working.port()), kChecker));
    ASSERT_TRUE(eventually([&] { return settled(other, "printed"); }));
    // Still one attempt, because the application's clock has not moved and the first wait of 1s is
    // therefore not over.
    EXPECT_EQ(attempts(job), 1);

    // Each step of 1s releases one retry: the second attempt puts the job back in the queue, and
    // the third finds the backoff list used up and fails it.
    app_.clock().advance(1s);
    ASSERT_TRUE(eventually([&] { return attempts(job) == 2 && status(job) == "queued"; }));
    app_.clock().advance(1s);
    ASSERT_TRUE(eventually([&] { return settled(job, "failed"); }));
    EXPECT_EQ(attempts(job), 3);
    EXPECT_EQ(error(job), "PRINTER_REFUSED");

    // Retry puts it back at once.
    auto retried =
        shop_.owner().post("/print-jobs/" + std::to_string(job) + "/retry", json::object{});
    EXPECT_EQ(retried.status, 200) << retried.describe();
    // The count went from 3 back to 1, so a retry by hand starts the counting afresh, and its
    // first try needs no advance of the clock.
    EXPECT_TRUE(eventually([&] { return attempts(job) == 1; }));
}

TEST_F(PrintersTest, AJobQueuedWhileThePrinterIsOffPrintsOnceWhenItComesBack) {
    start_queue({2s, 2s});
    const auto port = closed_port();
    const auto id = add_printer(port);
    const auto job = job_of(print(shop_.owner(), id, kReceipt));
    ASSERT_TRUE(eventually([&] { return attempts(job) == 1 && status(job) == "queued"; }));

    // Takes the very port the printer row already names, as if the device had been switched on.
    FakePrinter printer(FakePrinter::Mode::record, port);
    app_.clock().advance(2s);
    ASSERT_TRUE(eventually([&] { return settled(job, "printed"); })) << status(job);
    ASSERT_TRUE(eventually([&] { return !printer.received().empty(); }));
    // The refused first try delivered nothing, so one copy is expected although two attempts were
    // made.
    EXPECT_EQ(printer.received(), std::vector<std::string>{kReceipt});
    EXPECT_EQ(attempts(job), 2);
}

TEST_F(PrintersTest, StalledAndDroppedConnectionsFailWithTheirReasonAndAreNotRetried) {
    // Long enough that a busy machine still sees the dropped connection drop, not stall.
    start_queue({1s}, 2000ms);
    // Big enough that the stalled printer cannot take it all in and the write times out, yet under
    // the size limit, which a later test exceeds with 300 KiB.
    const std::string large(200 * 1024, 'x');
    FakePrinter stalled(FakePrinter::Mode::stall);
    FakePrinter dropping(FakePrinter::Mode::drop);
    const auto stall_job = job_of(print(shop_.owner(), add_printer(stalled.port()), large));
    const auto drop_job = job_of(print(shop_.owner(), add_printer(dropping.port()), large));
    ASSERT_TRUE(eventually([&] { return settled(stall_job, "failed"); })) << status(stall_job);
    EXPECT_EQ(error(stall_job), "PRINTER_STALLED");
    ASSERT_TRUE(eventually([&] { return settled(drop_job, "failed"); })) << status(drop_job);
    EXPECT_EQ(error(drop_job), "PRINTER_DROPPED");
    // One attempt although a backoff of 1s was configured. The connection had been made in both
    // cases and bytes may have gone out, so another try could print part of the job twice.
    EXPECT_EQ(attempts(stall_job), 1);
    EXPECT_EQ(attempts(drop_job), 1);
}

TEST_F(PrintersTest, JobsCaughtMidSendAreSentAfterARestart) {
    FakePrinter printer;
    const auto id = add_printer(printer.port());
    // Leaves the row as a process stopped in the middle of sending would: 'printing' with one
    // attempt counted. It must be there before start_queue(), since picking up such rows at the
    // start is what is tested.
    shop_.exec("INSERT INTO print_jobs (outlet_id, printer_id, status, data, attempts, "
               "created_by_name) VALUES (" +
               std::to_string(shop_.outlet()) + ", " + std::to_string(id) + ", 'printing', '" +
               framework::crypto::base64_encode(kChecker) + "', 1, 'Sari')");
    const auto job = shop_.number("SELECT MAX(id) FROM print_jobs");
    start_queue();
    ASSERT_TRUE(eventually([&] { return settled(job, "printed"); })) << status(job);
    EXPECT_EQ(printer.received(), std::vector<std::string>{kChecker});
}

TEST_F(PrintersTest, TheServerConnectsOnlyToConfiguredLocalPrintersOfTheUsersOutlet) {
    start_queue();
    auto& owner = shop_.owner();
    owner.visit("/pos");
    // Public addresses, links and odd numeric forms are refused when configured.
    for (const char* host : {"8.8.8.8", "http://192.168.1.5", "3232235777", "printer.local:80"}) {
        auto refused = owner.post(
            "/settings/printers",
            json::object{
                {"name", "Luar"}, {"host", host}, {"port", 9100}, {"paper", 58}, {"role", "both"}});
        // The form's errors are read from the next page visited, not from the answer to the post.
        EXPECT_EQ(owner.visit("/pos").errors().at("host").as_string(), "PRINTER_HOST_INVALID")
            << host << " " << refused.describe();
    }
    EXPECT_EQ(shop_.number("SELECT COUNT(*) FROM printers"), 0);

    // A printer row pointing outside (written behind the settings' back) is never connected to.
    shop_.exec("INSERT INTO printers (outlet_id, name, host, port) VALUES (" +
               std::to_string(shop_.outlet()) + ", 'Luar', '8.8.8.8', 9100)");
    const auto outside = shop_.number("SELECT MAX(id) FROM printers");
    // The job is accepted with 201 and fails only when the queue takes it up, so the address is
    // checked again at sending time and not just in the settings form.
    const auto job = job_of(print(owner, outside, kReceipt));
    ASSERT_TRUE(eventually([&] { return settled(job, "failed"); }));
    EXPECT_EQ(error(job), "PRINTER_ADDRESS_NOT_ALLOWED");

    // Another business's printer, a missing one and a disabled one cannot be targeted.
    shop_.exec("INSERT INTO businesses (name) VALUES ('Warung Lain')");
    shop_.exec("INSERT INTO outlets (business_id, name) SELECT MAX(id), 'Cabang' FROM businesses");
    const auto other_outlet = shop_.number("SELECT MAX(id) FROM outlets");
    shop_.exec("INSERT INTO printers (outlet_id, name, host, port) VALUES (" +
               std::to_string(other_outlet) + ", 'Cabang', '127.0.0.1', 9100)");
    const auto elsewhere = shop_.number("SELECT MAX(id) FROM printers");
    shop_.exec("INSERT INTO printers (outlet_id, name, host, port, is_enabled) VALUES (" +
               std::to_string(shop_.outlet()) + ", 'Mati', '127.0.0.1', 9100, 0)");
    const auto disabled = shop_.number("SELECT MAX(id) FROM printers");
    // The last id belongs to no printer. All three get the same answer, so it does not tell a user
    // whether a printer exists elsewhere.
    for (auto target : {elsewhere, disabled, disabled + 100}) {
        auto refused = print(owner, target, kReceipt);
        EXPECT_EQ(refused.status, 422) << refused.describe();
        EXPECT_EQ(refused.json().at("errors").at("printer_id").as_string(),
                  "PRINTER_NOT_AVAILABLE");
    }
    // Another outlet's printer is not found, whether the form is empty or valid, and stays as it
    // was.
    const auto elsewhere_path = "/settings/printers/" + std::to_string(elsewhere);
    // The empty form matters: a 404 for it shows that ownership is settled before the fields are
    // validated, as otherwise it would get validation errors.
    for (const char* body :
         {"{}", R"({"name":"Diubah","host":"127.0.0.1","port":9100,"paper":58,"role":"both"})"}) {
        auto changed = owner.send("PUT", elsewhere_path, body, "application/json");
        EXPECT_EQ(changed.status, 404) << body << " " << changed.describe();
    }
    EXPECT_EQ(shop_.number("SELECT COUNT(*) FROM printers WHERE name = 'Diubah'"), 0);
    // Another outlet's job is not found.
    shop_.exec("INSERT INTO print_jobs (outlet_id, printer_id, status, data, created_by_name) "
               "VALUES (" +
               std::to_string(other_outlet) + ", " + std::to_string(elsewhere) +
               ", 'failed', 'AA==', 'x')");
    const auto foreign = shop_.number("SELECT MAX(id) FROM print_jobs");
    EXPECT_EQ(owner.visit("/print-jobs/" + std::to_string(foreign)).status, 404);

    // Size and content are bounded.
    FakePrinter printer;
    const auto id = add_printer(printer.port());
    // The 200 KiB jobs of the stall test are accepted, so the limit lies between the two sizes.
    auto too_large = print(owner, id, std::string(300 * 1024, 'x'));
    EXPECT_EQ(too_large.status, 422) << too_large.describe();
    // The percent sign is not in the base64 alphabet, so the data cannot be decoded.
    auto not_base64 = owner.post("/print-jobs", json::object{{"printer_id", id}, {"data", "%%%"}});
    EXPECT_EQ(not_base64.status, 422) << not_base64.describe();
}

TEST_F(PrintersTest, CashiersPrintButOnlySettingsHoldersManagePrintersAndTheKitchenDoesNeither) {
    FakePrinter printer;
    const auto id = add_printer(printer.port());
    auto cashier = shop_.staff(Role::cashier, "Rina");
    // The queue is not started in this test, so 201 shows the right to print and nothing is sent.
    EXPECT_EQ(print(*cashier, id, kReceipt).status, 201);
    auto managed = cashier->post(
        "/settings/printers",
        json::object{
            {"name", "X"}, {"host", "127.0.0.1"}, {"port", 9100}, {"paper", 58}, {"role", "both"}});
    EXPECT_EQ(managed.status, 403) << managed.describe();
    EXPECT_EQ(cashier->send("DELETE", "/settings/printers/" + std::to_string(id), "", "").status,
              403);

    auto kitchen = shop_.staff(Role::kitchen, "Joko");
    EXPECT_EQ(print(*kitchen, id, kReceipt).status, 403);

    // The outlet's screens receive the printers with their settings.
    auto page = shop_.owner().visit("/pos");
    const auto& listed = page.prop("printers").as_array();
    // Exactly one printer, the original, also shows that the cashier's refused post and delete
    // changed nothing.
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed.at(0).at("name").as_string(), "Dapur");
    EXPECT_EQ(listed.at(0).at("port").as_int64(), printer.port());
}

} // namespace
} // namespace bilumo::tests
