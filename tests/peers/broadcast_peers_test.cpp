// The broadcast server against the real protocol peers: pusher-js as the subscriber and the
// official server SDK as the publisher, each script run by node against a server in this process.
#include "framework/broadcast/server.hpp"
#include "tests/support/child_process.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#ifndef _WIN32
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace bilumo::framework::broadcast {
namespace {

using namespace std::chrono_literals;

constexpr const char* kSecret = "peer-test-secret";

using tests::node_available;

struct Run {
    int exit_code = -1;
    std::string output;
};

// Runs `node <script> <arguments>` from the repository root, stdout and stderr together, with a
// hard time limit so a hung peer fails the test.
Run run_node(const std::string& script, const std::string& arguments) {
    tests::ShellCommand node(tests::node_command(script + " " + arguments, 180s));
    Run run;
    run.exit_code = node.finish();
    run.output = node.output();
    return run;
}

class PeerServer {
  public:
    explicit PeerServer(ServerOptions options = {})
        : server_([&] {
              options.application = {"bilumo", "bilumo", kSecret};
              options.log = [this](std::string_view line) {
                  std::lock_guard lock(mutex_);
                  log_ += std::string(line) + "\n";
              };
              return std::move(options);
          }()) {
        auto listening = server_.listen();
        if (!listening) throw std::runtime_error(listening.error().message());
        thread_ = std::thread([this] { server_.run(); });
    }
    ~PeerServer() {
        server_.stop();
        thread_.join();
    }
    Run run(const std::string& script, const std::string& extra = {}) {
        return run_node(script, std::to_string(server_.port()) + " " + kSecret + extra);
    }
    std::string log() {
        std::lock_guard lock(mutex_);
        return log_;
    }

  private:
    std::mutex mutex_;
    std::string log_;
    Server server_;
    std::thread thread_;
};

#define SKIP_WITHOUT_NODE()                                                                        \
    if (!node_available()) GTEST_SKIP() << "node is not on PATH: protocol peer tests skipped"

TEST(BroadcastPeers, PusherJsReceivesWhatTheSdkPublishes) {
    SKIP_WITHOUT_NODE();
    PeerServer server;
    const auto run = server.run("tests/peers/broadcast_subscribers.mjs");
    EXPECT_EQ(run.exit_code, 0) << run.output << "\nserver log:\n" << server.log();
}

TEST(BroadcastPeers, ASlowConsumerIsCutOffWhileAFastOneKeepsUp) {
    SKIP_WITHOUT_NODE();
    ServerOptions options;
    options.outbox.max_bytes = 64 * 1024;
    // The paused client takes its close frame once it reads again, which comes only after the
    // fast one has every event: on a slow machine (Wine under load) that can take a while.
    options.close_timeout = 120s;
    PeerServer server(std::move(options));
    const auto run = server.run("tests/peers/broadcast_slow_consumer.mjs");
    EXPECT_EQ(run.exit_code, 0) << run.output << "\nserver log:\n" << server.log();
    EXPECT_NE(server.log().find("fell behind"), std::string::npos) << server.log();
}

TEST(BroadcastPeers, SilentClientsAreDroppedAndIdleOnesKept) {
    SKIP_WITHOUT_NODE();
    ServerOptions options;
    options.activity_timeout = 1s;
    options.activity_grace = 0s;
    options.pong_timeout = 1s;
    PeerServer server(std::move(options));
    const auto run = server.run("tests/peers/broadcast_liveness.mjs");
    EXPECT_EQ(run.exit_code, 0) << run.output << "\nserver log:\n" << server.log();
}

// Not a test: prints latency and memory figures. Run with
//   bilumo_tests --gtest_also_run_disabled_tests --gtest_filter='*BenchBroadcast*'
TEST(BroadcastPeers, DISABLED_BenchBroadcast) {
    SKIP_WITHOUT_NODE();
#ifdef _WIN32
    GTEST_SKIP() << "the bench raises the POSIX file limit and names this process to node";
#else
    // Ten thousand sockets on each side of the loopback.
    rlimit files{};
    ::getrlimit(RLIMIT_NOFILE, &files);
    files.rlim_cur = std::min<rlim_t>(files.rlim_max, 65536);
    ::setrlimit(RLIMIT_NOFILE, &files);

    ServerOptions options;
    options.max_channels_per_connection = 10;
    PeerServer server(std::move(options));
    const auto run = server.run("bench/broadcast/bench.mjs", " " + std::to_string(::getpid()));
    std::printf("%s", run.output.c_str());
    EXPECT_EQ(run.exit_code, 0) << server.log();
#endif
}

} // namespace
} // namespace bilumo::framework::broadcast
