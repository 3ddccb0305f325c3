// What an unauthenticated client on the shop's Wi-Fi can do to the till: a flood of sign-in posts
// from many addresses (with the shipped bcrypt cost), a thousand clients trickling request bodies,
// and cookieless page loads. Prints the latency of /up (a fresh connection each time, as a tablet
// opening the app) and of a signed-in /pos during each flood, next to the same without a flood,
// and how many session rows the page loads wrote. Build with -DBILUMO_BENCH=ON (Release) and run
// ./build/bench_flood [seconds per flood].
#include "framework/crypto/crypto.hpp"
#include "tests/support/shop.hpp"
#include "tests/support/test_app.hpp"
#include "tests/support/test_browser.hpp"

#include <boost/json.hpp>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using bilumo::tests::Shop;
using bilumo::tests::TestApp;
using bilumo::tests::TestBrowser;

// A plain TCP connection from a chosen loopback address (127.0.0.x stands for another device).
class Raw {
  public:
    Raw(std::uint16_t port, const std::string& from = "127.0.0.1") {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        timeval limit{10, 0};
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        sockaddr_in source{};
        source.sin_family = AF_INET;
        ::inet_pton(AF_INET, from.c_str(), &source.sin_addr);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&source), sizeof source);
        sockaddr_in target{};
        target.sin_family = AF_INET;
        target.sin_port = htons(port);
        target.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ok_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&target), sizeof target) == 0;
    }
    ~Raw() {
        if (fd_ >= 0) ::close(fd_);
    }
    Raw(const Raw&) = delete;
    Raw& operator=(const Raw&) = delete;

    [[nodiscard]] bool ok() const { return ok_; }
    bool send(const std::string& data) {
        std::size_t done = 0;
        while (done < data.size()) {
            const auto sent = ::send(fd_, data.data() + done, data.size() - done, MSG_NOSIGNAL);
            if (sent <= 0) return ok_ = false;
            done += static_cast<std::size_t>(sent);
        }
        return true;
    }
    // One answer (headers and a Content-Length body); empty when the connection ended first.
    std::string answer() {
        std::string data;
        char chunk[8192];
        for (;;) {
            const auto end = data.find("\r\n\r\n");
            if (end != std::string::npos) {
                std::size_t length = 0;
                if (auto at = data.find("Content-Length: "); at != std::string::npos && at < end) {
                    length = std::strtoul(data.c_str() + at + 16, nullptr, 10);
                }
                if (data.size() >= end + 4 + length) return data.substr(0, end + 4 + length);
            }
            const auto got = ::recv(fd_, chunk, sizeof chunk, 0);
            if (got <= 0) {
                ok_ = false;
                return {};
            }
            data.append(chunk, static_cast<std::size_t>(got));
        }
    }
    // True when the server has closed this connection (checked without waiting).
    bool closed_by_server() {
        char byte;
        const auto got = ::recv(fd_, &byte, 1, MSG_DONTWAIT | MSG_PEEK);
        return got == 0;
    }

  private:
    int fd_ = -1;
    bool ok_ = false;
};

std::string cookie_of(const std::string& answer, const std::string& name) {
    const auto at = answer.find("Set-Cookie: " + name + "=");
    if (at == std::string::npos) return {};
    const auto start = at + 13 + name.size();
    return answer.substr(start, answer.find(';', start) - start);
}

struct Latency {
    std::vector<double> ms;
    std::size_t failed = 0;
};

double percentile(std::vector<double> values, double share) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[static_cast<std::size_t>(share * static_cast<double>(values.size() - 1))];
}

void print(const char* what, const Latency& latency) {
    std::printf("  %-34s p50 %7.1f ms  p99 %7.1f ms  max %7.1f ms  (%zu samples, %zu failed)\n",
                what, percentile(latency.ms, 0.5), percentile(latency.ms, 0.99),
                latency.ms.empty() ? 0.0 : *std::max_element(latency.ms.begin(), latency.ms.end()),
                latency.ms.size(), latency.failed);
}

// Samples /up on a fresh connection and /pos in the owner's browser every 50 ms for `duration`.
void sample(TestApp& app, TestBrowser& owner, std::chrono::seconds duration, Latency& up,
            Latency& pos) {
    const auto until = Clock::now() + duration;
    while (Clock::now() < until) {
        auto start = Clock::now();
        {
            Raw tablet(app.port());
            tablet.send("GET /up HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
            const auto answer = tablet.answer();
            if (answer.starts_with("HTTP/1.1 200")) {
                up.ms.push_back(
                    std::chrono::duration<double, std::milli>(Clock::now() - start).count());
            } else {
                ++up.failed;
            }
        }
        start = Clock::now();
        const auto page = owner.visit("/pos");
        if (page.status == 200) {
            pos.ms.push_back(
                std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        } else {
            ++pos.failed;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

// 120 clients from 120 addresses, each with a session, posting sign-ins with random e-mails.
void sign_in_flood(TestApp& app, TestBrowser& owner, std::chrono::seconds duration) {
    constexpr int kClients = 120;
    std::atomic<bool> stop{false};
    std::atomic<std::size_t> refused{0}, other{0};
    std::vector<std::thread> attackers;
    for (int i = 0; i < kClients; ++i) {
        attackers.emplace_back([&, i] {
            const std::string from = "127.0.0." + std::to_string(10 + i);
            while (!stop) {
                Raw raw(app.port(), from);
                raw.send("GET /login HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
                const auto page = raw.answer();
                const std::string session = cookie_of(page, "bilumo_session");
                const std::string token = cookie_of(page, "XSRF-TOKEN");
                while (!stop && raw.ok()) {
                    const std::string body = R"({"email":")" +
                                             bilumo::framework::crypto::random_alphanumeric(12) +
                                             R"(@example.com","password":"salah-sekali"})";
                    raw.send("POST /login HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Inertia: true\r\n"
                             "Content-Type: application/json\r\nCookie: bilumo_session=" +
                             session + "; XSRF-TOKEN=" + token + "\r\nX-XSRF-TOKEN: " + token +
                             "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" +
                             body);
                    const auto answer = raw.answer();
                    if (answer.empty()) break;
                    // A refused sign-in is a redirect back to the form (its flash says why).
                    if (answer.starts_with("HTTP/1.1 302") || answer.starts_with("HTTP/1.1 303")) {
                        ++refused;
                    } else {
                        ++other;
                    }
                }
            }
        });
    }
    Latency up, pos;
    sample(app, owner, duration, up, pos);
    stop = true;
    for (auto& attacker : attackers) attacker.join();
    std::printf("sign-in flood: %d clients on %d addresses, bcrypt cost 12\n", kClients, kClients);
    print("/up (fresh connection)", up);
    print("/pos (signed in)", pos);
    std::printf("  sign-in posts refused: %zu, other answers: %zu\n", refused.load(), other.load());
}

// 1,100 connections that sent their headers and trickle the body one byte at a time.
void slow_bodies(TestApp& app, TestBrowser& owner, std::chrono::seconds duration) {
    constexpr int kClients = 1100;
    std::vector<std::unique_ptr<Raw>> slow;
    for (int i = 0; i < kClients; ++i) {
        slow.push_back(std::make_unique<Raw>(app.port(), "127.0.1." + std::to_string(1 + i % 250)));
        slow.back()->send("POST /login HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: "
                          "application/json\r\nContent-Length: 100000\r\n\r\n{");
    }
    std::atomic<bool> stop{false};
    std::thread trickle([&] {
        while (!stop) {
            for (auto& connection : slow) connection->send("x");
            std::this_thread::sleep_for(std::chrono::seconds(1));
        }
    });
    Latency up, pos;
    sample(app, owner, duration, up, pos);
    stop = true;
    trickle.join();
    std::size_t closed = 0;
    for (auto& connection : slow) closed += connection->closed_by_server() ? 1 : 0;
    std::printf("slow bodies: %d connections trickling a byte a second\n", kClients);
    print("/up (fresh connection)", up);
    print("/pos (signed in)", pos);
    std::printf("  slow connections closed by the server to make room: %zu\n", closed);
}

// The time of refused sign-ins, which must not tell whether the address has an account: a known
// and an unknown address, each with a password over bcrypt's 72 bytes and with a short one.
void refusal_times(TestApp& app) {
    struct Case {
        const char* what;
        std::string email;
        std::string password;
    };
    const Case cases[] = {
        {"known address, 80-byte password", "sari@example.com", std::string(80, 'p')},
        {"unknown address, 80-byte password", "nobody@example.com", std::string(80, 'p')},
        {"known address, wrong password", "sari@example.com", "salah-sekali"},
        {"unknown address, any password", "nobody@example.com", "salah-sekali"},
    };
    std::printf("refused sign-ins (4 each, bcrypt cost 12)\n");
    for (const auto& c : cases) {
        app.clock().advance(
            std::chrono::seconds(61)); // each case in a rate-limit window of its own
        TestBrowser browser(app);
        browser.visit("/login");
        std::vector<double> ms;
        for (int i = 0; i < 4; ++i) {
            const auto start = Clock::now();
            browser.post("/login",
                         boost::json::object{{"email", c.email}, {"password", c.password}});
            ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        }
        std::printf("  %-34s p50 %7.1f ms\n", c.what, percentile(ms, 0.5));
    }
}

void cookieless_loads(TestApp& app, Shop& shop) {
    constexpr int kLoads = 2000;
    const auto before = shop.number("SELECT COUNT(*) FROM sessions");
    const auto start = Clock::now();
    for (int i = 0; i < kLoads; ++i) {
        Raw raw(app.port());
        raw.send("GET /login HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
        (void)raw.answer();
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf("cookieless page loads: %d in %.2f s, session rows written: %lld\n", kLoads,
                seconds,
                static_cast<long long>(shop.number("SELECT COUNT(*) FROM sessions") - before));
}

} // namespace

int main(int argc, char** argv) {
    const std::chrono::seconds duration(argc > 1 ? std::atoi(argv[1]) : 5);
    rlimit files{};
    ::getrlimit(RLIMIT_NOFILE, &files);
    files.rlim_cur = files.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &files);

    bilumo::tests::TestAppOptions options;
    options.password_cost = 12;
    TestApp app(std::move(options));
    Shop shop(app);
    shop.item("Es Teh", 9000);
    auto& owner = shop.owner();

    Latency up, pos;
    sample(app, owner, duration, up, pos);
    std::printf("no flood\n");
    print("/up (fresh connection)", up);
    print("/pos (signed in)", pos);
    refusal_times(app);
    sign_in_flood(app, owner, duration);
    slow_bodies(app, owner, duration);
    cookieless_loads(app, shop);
    return 0;
}
