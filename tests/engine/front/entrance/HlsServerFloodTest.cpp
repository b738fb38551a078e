// A running vrnd's local API flooded on loopback by clients that connect and send nothing and by clients
// that trickle a request head a byte at a time, while the player polls its state as it does: each poll
// on a connection of its own.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"
#include "tests/support/VrndProcess.h"

#ifdef PALVUE_HAS_VRND

namespace {

using Clock = std::chrono::steady_clock;

// A loopback client socket, connected (blocking) and then left non-blocking; -1 on failure.
int connectTo(int port) {
    int descriptor = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (descriptor < 0)
        return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        ::close(descriptor);
        return -1;
    }
    ::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) | O_NONBLOCK);
    return descriptor;
}

// The player's poll of its state on a new connection, read until the daemon closes it; empty when no
// whole answer came within `limit`.
std::string pollState(int port, std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    const int descriptor = connectTo(port);
    if (descriptor < 0)
        return std::string();
    const std::string request =
        "GET /state/ok HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\nConnection: close\r\n\r\n";
    std::string reply;
    bool ended = ::send(descriptor, request.data(), request.size(), MSG_NOSIGNAL) !=
                 static_cast<ssize_t>(request.size());
    while (!ended) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        pollfd waiting{descriptor, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&waiting, 1, static_cast<int>(left.count())) != 1) {
            reply.clear();
            break;
        }
        char buffer[4096];
        const ssize_t count = ::recv(descriptor, buffer, sizeof(buffer), 0);
        if (count > 0)
            reply.append(buffer, static_cast<size_t>(count));
        else
            ended = count == 0 || (errno != EAGAIN && errno != EINTR);
    }
    ::close(descriptor);
    return reply;
}

// Whether the daemon has ended the connection of this client socket: its end or a reset has come.
bool endedByServer(int descriptor) {
    char buffer[256];
    for (;;) {
        const ssize_t count = ::recv(descriptor, buffer, sizeof(buffer), 0);
        if (count == 0)
            return true;
        if (count < 0)
            return errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR;
    }
}

TEST(HlsServerFloodTest, ThePlayersPollsAreAnsweredThroughIdleAndTricklingConnections) {
    constexpr size_t kIdle = 1000;
    constexpr size_t kTrickling = 300;
    std::string somaxconn;
    testing_support::runCommand("cat /proc/sys/net/core/somaxconn", &somaxconn);
    if (std::atoi(somaxconn.c_str()) < static_cast<int>(kIdle + kTrickling))
        GTEST_SKIP() << "the system's listen queue is limited to " << somaxconn;
    // The flood's sockets are this process's descriptors; the daemon inherits the limit too.
    rlimit original{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &original), 0);
    const rlim_t needed = kIdle + kTrickling + 1024;
    ASSERT_GE(original.rlim_max, needed) << "the descriptor limit cannot be raised enough";
    rlimit raised = original;
    raised.rlim_cur = std::max(original.rlim_cur, needed);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &raised), 0);

    testing_support::TempHome home(false);
    testing_support::VrndEngine engine(std::string(PALVUE_BIN_DIR) + "/vrnd", "127.0.0.1",
                                       home.path() / "data");
    ASSERT_GT(engine.port, 0);
    ASSERT_EQ(engine.get("/state/ok").body, "OK");

    std::vector<int> idle;
    std::vector<int> trickling;
    for (size_t i = 0; i < kIdle; ++i)
        idle.push_back(connectTo(engine.port));
    const std::string start = "GET /state/ok HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: ";
    for (size_t i = 0; i < kTrickling; ++i) {
        trickling.push_back(connectTo(engine.port));
        ::send(trickling.back(), start.data(), start.size(), MSG_NOSIGNAL);
    }
    ASSERT_EQ(std::count(idle.begin(), idle.end(), -1), 0);
    ASSERT_EQ(std::count(trickling.begin(), trickling.end(), -1), 0);

    const auto pollingEnd = Clock::now() + std::chrono::seconds(4);
    auto nextTrickle = Clock::now();
    std::vector<int64_t> latencies;
    while (Clock::now() < pollingEnd) {
        if (Clock::now() >= nextTrickle) {
            for (int descriptor : trickling)
                ::send(descriptor, "a", 1, MSG_NOSIGNAL | MSG_DONTWAIT);
            nextTrickle = Clock::now() + std::chrono::milliseconds(100);
        }
        const auto sent = Clock::now();
        const std::string reply = pollState(engine.port, std::chrono::seconds(10));
        latencies.push_back(
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - sent).count());
        ASSERT_EQ(reply.rfind("HTTP/1.1 200", 0), 0u) << "poll " << latencies.size() << ": " << reply;
        ASSERT_EQ(reply.substr(reply.size() - 2), "OK") << reply;
    }
    const int64_t slowest = *std::max_element(latencies.begin(), latencies.end());
    std::printf("%zu polls through the flood, slowest %lld ms\n", latencies.size(),
                static_cast<long long>(slowest));
    // The slowest poll, the first, takes about a third of a second here; the bound leaves room for a
    // loaded machine under the sanitizers.
    EXPECT_LE(slowest, 2000);

    std::vector<int> flood = idle;
    flood.insert(flood.end(), trickling.begin(), trickling.end());
    const auto closingEnd = Clock::now() + std::chrono::seconds(20);
    size_t open = flood.size();
    while (open > 0 && Clock::now() < closingEnd) {
        open = static_cast<size_t>(std::count_if(flood.begin(), flood.end(),
                                                 [](int descriptor) { return !endedByServer(descriptor); }));
        if (open > 0) {
            std::vector<pollfd> waiting;
            for (int descriptor : flood)
                waiting.push_back({descriptor, POLLIN, 0});
            ::poll(waiting.data(), waiting.size(), 100);
        }
    }
    EXPECT_EQ(open, 0u);
    for (int descriptor : flood)
        ::close(descriptor);
    EXPECT_EQ(engine.get("/state/ok").body, "OK");
    EXPECT_EQ(engine.stop(), 0);
    setrlimit(RLIMIT_NOFILE, &original);
}

}  // namespace

#endif  // PALVUE_HAS_VRND
