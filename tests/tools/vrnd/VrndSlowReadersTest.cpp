// Many players that ask the engine daemon for a large play list and never read it: the daemon's resident
// memory stays within tens of megabytes, since they share one copy of the answer.

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <arpa/inet.h>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/engine/channels/LoopbackCdn.h"
#include "tests/support/TestSupport.h"
#include "tests/support/VrndProcess.h"

#ifdef PALVUE_HAS_VRND

namespace {

long residentKb(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6);
    }
    return 0;
}

// A client with a small receive window that sends one request and reads nothing.
int stalledClient(int port, const std::string& target) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int small = 4096;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof(small));
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    ::inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof(to)) != 0) {
        ::close(fd);
        return -1;
    }
    const std::string request = "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    return fd;
}

bool answerArrived(int fd) {
    int waiting = 0;
    return ::ioctl(fd, FIONREAD, &waiting) == 0 && waiting > 0;
}

TEST(VrndSlowReadersTest, PlayersThatNeverReadALargePlayListShareOneCopyOfIt) {
    // Freed memory goes back at once, so that what is resident is what the daemon holds.
    std::string sanitizer = std::getenv("ASAN_OPTIONS") ? std::getenv("ASAN_OPTIONS") : "";
    ::setenv("ASAN_OPTIONS", (sanitizer + (sanitizer.empty() ? "" : ":") + "quarantine_size_mb=0").c_str(),
             1);
    // About 45,000 segments: an answer of several megabytes.
    channel_testing::LoopbackCdn cdn(channel_testing::patternSegments(45000, 188, 1.0), 188);
    testing_support::TempHome home(false);
    testing_support::VrndEngine engine(std::string(PALVUE_BIN_DIR) + "/vrnd", "127.0.0.1",
                                       home.path() / "data");
    if (sanitizer.empty())
        ::unsetenv("ASAN_OPTIONS");
    else
        ::setenv("ASAN_OPTIONS", sanitizer.c_str(), 1);
    ASSERT_GT(engine.port, 0);
    const std::string play = "/play?enc=raw&url=" + testing_support::percentEncoded(cdn.playlistUrl());
    const auto first = engine.get(play);
    ASSERT_EQ(first.status, 200);
    ASSERT_GT(first.body.size(), 3u * 1024 * 1024);
    const long before = residentKb(engine.pid());

    constexpr int kClients = 256;
    std::vector<int> clients;
    for (int i = 0; i < kClients; ++i) {
        int fd = stalledClient(engine.port, play);
        ASSERT_GE(fd, 0);
        clients.push_back(fd);
    }
    // Every client has the start of its answer: the daemon has made and queued all of them.
    for (int fd : clients)
        ASSERT_TRUE(testing_support::pollUntil([&] { return answerArrived(fd); }))
            << "a client got no answer";
    const long after = residentKb(engine.pid());
    EXPECT_LT(after - before, 64 * 1024) << "resident " << before << " kB before, " << after << " kB after";
    for (int fd : clients)
        ::close(fd);
}

}  // namespace

#endif
