// A running vrnd's local API flooded on loopback by clients that connect and send nothing, by clients
// that trickle a request head a byte at a time and by clients that never read their answers, while the
// player polls its state as it does: each poll on a connection of its own.

#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/ConnectionFlood.h"
#include "tests/support/MissingTool.h"
#include "tests/support/TestSupport.h"
#include "tests/support/VrndProcess.h"

#ifdef PALVUE_HAS_VRND

namespace {

using Clock = std::chrono::steady_clock;

// Each poll is answered through a thousand silent connections beside three hundred trickling heads,
// and through three thousand trickling heads, and the flood is cleared. That the polls get in because
// the flood gives way, not because it times out, HttpServerTest holds, where the server's time-outs can
// be made a minute; the engine's own head time-out is 5 s, too near for a wait on a loaded machine.
TEST(HlsServerFloodTest, ThePlayersPollsAreAnsweredThroughIdleAndTricklingConnections) {
    struct Case {
        size_t idle;
        size_t trickling;
    };
    for (const Case& c : {Case{1000, 300}, Case{0, 3000}}) {
        SCOPED_TRACE(std::to_string(c.idle) + " idle, " + std::to_string(c.trickling) + " trickling");
        testing_support::ConnectionFlood flood(c.idle, c.trickling);
        if (!flood.unavailable().empty())
            SKIP_FOR_UNCHECKABLE() << flood.unavailable();
        testing_support::TempHome home(false);
        testing_support::VrndEngine engine(std::string(PALVUE_BIN_DIR) + "/vrnd", "127.0.0.1",
                                           home.path() / "data");
        ASSERT_GT(engine.port, 0);
        ASSERT_EQ(engine.get("/state/ok").body, "OK");
        const auto port = static_cast<uint16_t>(engine.port);
        ASSERT_EQ(flood.open(port), 0u);

        const std::string poll = "GET /state/ok HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                                 "\r\nConnection: close\r\n\r\n";
        const auto pollingEnd = Clock::now() + std::chrono::seconds(4);
        std::vector<int64_t> latencies;
        while (Clock::now() < pollingEnd) {
            flood.trickle();
            const auto sent = Clock::now();
            const std::string reply = testing_support::exchangeOnce(port, poll, std::chrono::seconds(10));
            latencies.push_back(
                std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - sent).count());
            ASSERT_EQ(reply.rfind("HTTP/1.1 200", 0), 0u) << "poll " << latencies.size() << ": " << reply;
            ASSERT_EQ(reply.substr(reply.size() - 2), "OK") << reply;
        }
        const int64_t slowest = *std::max_element(latencies.begin(), latencies.end());
        std::printf("%zu polls through %zu idle and %zu trickling connections, slowest %lld ms\n",
                    latencies.size(), c.idle, c.trickling, static_cast<long long>(slowest));
        EXPECT_EQ(flood.openAfter(std::chrono::seconds(20)), 0u);
        EXPECT_EQ(engine.get("/state/ok").body, "OK");
        EXPECT_EQ(engine.stop(), 0);
    }
}

// A whole server's worth of clients that ask for a large local file and never read a byte of it do not
// keep the player's polls out: the answers stalled longest give way to them.
TEST(HlsServerFloodTest, ClientsThatNeverReadABigAnswerDoNotKeepThePlayersPollsOut) {
    constexpr size_t kReaders = 256;
    testing_support::TempHome home(false);
    const std::filesystem::path data = home.path() / "data";
    std::filesystem::create_directories(data);
    testing_support::writeFile(data / "big.mp4", std::string(size_t{32} << 20, 'v'));
    testing_support::VrndEngine engine(std::string(PALVUE_BIN_DIR) + "/vrnd", "127.0.0.1", data);
    ASSERT_GT(engine.port, 0);
    const auto port = static_cast<uint16_t>(engine.port);
    const std::string host = "Host: 127.0.0.1:" + std::to_string(port) + "\r\n";
    const std::string big =
        "GET /play/locals/big.mp4?file=" + testing_support::percentEncoded((data / "big.mp4").string()) +
        " HTTP/1.1\r\n" + host + "\r\n";
    std::vector<int> readers;
    for (size_t i = 0; i < kReaders; ++i) {
        const int fd = testing_support::connectLoopback(port);
        ASSERT_GE(fd, 0) << i;
        // A small window: the answer stops at once for want of room, as for a client that stopped reading.
        const int window = 4096;
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &window, sizeof(window));
        ASSERT_EQ(::send(fd, big.data(), big.size(), MSG_NOSIGNAL), static_cast<ssize_t>(big.size()));
        readers.push_back(fd);
    }
    const std::string poll = "GET /state/ok HTTP/1.1\r\n" + host + "Connection: close\r\n\r\n";
    std::vector<int64_t> latencies;
    const auto pollingEnd = Clock::now() + std::chrono::seconds(4);
    while (Clock::now() < pollingEnd) {
        const auto sent = Clock::now();
        const std::string reply = testing_support::exchangeOnce(port, poll, std::chrono::seconds(20));
        latencies.push_back(
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - sent).count());
        ASSERT_EQ(reply.rfind("HTTP/1.1 200", 0), 0u) << "poll " << latencies.size() << ": " << reply;
    }
    // Every poll above was answered while all the clients that never read still held their connections,
    // within the exchange's 20 s: the first waits for the longest stalled answer's give-way (0.3 s);
    // before, no poll got in until a stalled answer's write time-out (60 s) closed its connection.
    for (const int fd : readers)
        ::close(fd);
    const int64_t slowest = *std::max_element(latencies.begin(), latencies.end());
    std::printf("%zu polls beside %zu clients that never read, slowest %lld ms\n", latencies.size(), kReaders,
                static_cast<long long>(slowest));
    EXPECT_EQ(engine.stop(), 0);
}

// Clients that send a whole head announcing a body and then trickle that body are refused at the head:
// no path of the local API takes a body, so none holds a connection for its body's time-out.
TEST(HlsServerFloodTest, HeadsWhoseBodiesTrickleDoNotKeepThePlayersPollsOut) {
    constexpr size_t kSenders = 600;
    testing_support::TempHome home(false);
    testing_support::VrndEngine engine(std::string(PALVUE_BIN_DIR) + "/vrnd", "127.0.0.1",
                                       home.path() / "data");
    ASSERT_GT(engine.port, 0);
    const auto port = static_cast<uint16_t>(engine.port);
    const std::string host = "Host: 127.0.0.1:" + std::to_string(port) + "\r\n";
    const std::string head = "POST /state/ok HTTP/1.1\r\n" + host + "Content-Length: 100000\r\n\r\n";
    std::vector<int> senders;
    for (size_t i = 0; i < kSenders; ++i) {
        const int fd = testing_support::connectLoopback(port);
        ASSERT_GE(fd, 0) << i;
        ASSERT_EQ(::send(fd, head.data(), head.size(), MSG_NOSIGNAL), static_cast<ssize_t>(head.size()));
        senders.push_back(fd);
    }
    const std::string poll = "GET /state/ok HTTP/1.1\r\n" + host + "Connection: close\r\n\r\n";
    std::vector<int64_t> latencies;
    const auto pollingEnd = Clock::now() + std::chrono::seconds(4);
    auto nextByte = Clock::now();
    while (Clock::now() < pollingEnd) {
        if (Clock::now() >= nextByte) {
            for (const int fd : senders)
                ::send(fd, "b", 1, MSG_NOSIGNAL | MSG_DONTWAIT);
            nextByte = Clock::now() + std::chrono::milliseconds(100);
        }
        const auto sent = Clock::now();
        const std::string reply = testing_support::exchangeOnce(port, poll, std::chrono::seconds(20));
        latencies.push_back(
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - sent).count());
        ASSERT_EQ(reply.rfind("HTTP/1.1 200", 0), 0u) << "poll " << latencies.size() << ": " << reply;
    }
    // Every sender was answered 413 and its connection ended, as its head came: a body taken would hold
    // its connection until it gave way to a poll (up to 1.9 s for each poll), and be closed unanswered.
    size_t refused = 0;
    for (const int fd : senders) {
        char buffer[512];
        const ssize_t count = ::recv(fd, buffer, sizeof(buffer) - 1, MSG_DONTWAIT);
        refused += count > 0 && std::string(buffer, static_cast<size_t>(count)).rfind("HTTP/1.1 413", 0) == 0;
        ::close(fd);
    }
    EXPECT_EQ(refused, kSenders);
    const int64_t slowest = *std::max_element(latencies.begin(), latencies.end());
    std::printf("%zu polls beside %zu trickled bodies, slowest %lld ms\n", latencies.size(), kSenders,
                static_cast<long long>(slowest));
    EXPECT_EQ(engine.stop(), 0);
}

}  // namespace

#endif  // PALVUE_HAS_VRND
