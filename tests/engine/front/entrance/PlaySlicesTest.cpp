// Slices of a vod channel played through the local API whose segments can never be fetched: each
// request gets an error status in good time, and addresses the engine does not speak are never
// fetched at all.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "engine/front/common/UrlCodec.h"
#include "tests/engine/channels/LoopbackCdn.h"
#include "tests/engine/channels/QuietLoopback.h"
#include "tests/engine/front/entrance/EntranceTestSupport.h"
#include "tests/support/ConnectionFlood.h"
#include "tests/support/LoopbackPorts.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Answer {
    int status = 0;
    std::string body;
    // Whether the reply was whole before the deadline.
    bool inTime = false;
};

// A GET of `target` that gives up at `deadline`; the reply ends with its Content-Length or with the
// connection.
Answer getBefore(uint16_t port, const std::string& target, Clock::time_point deadline) {
    Answer answer;
    const int fd = testing_support::connectLoopback(port);
    if (fd < 0)
        return answer;
    const std::string request = "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                                "\r\nConnection: close\r\n\r\n";
    for (size_t sent = 0; sent < request.size();) {
        ssize_t n = ::send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            break;
        sent += static_cast<size_t>(n);
    }
    std::string input;
    char buffer[65536];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        pollfd waiting{fd, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&waiting, 1, static_cast<int>(left.count())) <= 0)
            break;
        ssize_t n = ::recv(fd, buffer, sizeof(buffer), 0);
        if (n <= 0) {
            answer.inTime = true;
            break;
        }
        input.append(buffer, static_cast<size_t>(n));
        const size_t headEnd = input.find("\r\n\r\n");
        std::smatch length;
        if (headEnd != std::string::npos &&
            std::regex_search(input.cbegin(), input.cbegin() + static_cast<long>(headEnd), length,
                              std::regex("\r\nContent-Length: *([0-9]+)", std::regex::icase)) &&
            input.size() - headEnd - 4 >= std::stoull(length[1])) {
            answer.inTime = true;
            break;
        }
    }
    ::close(fd);
    const size_t headEnd = input.find("\r\n\r\n");
    const size_t space = input.find(' ');
    if (headEnd == std::string::npos || space == std::string::npos)
        return answer;
    answer.status = std::atoi(input.c_str() + space + 1);
    answer.body = input.substr(headEnd + 4);
    return answer;
}

// The slice addresses of the local playlist that /play answers for `address`.
std::vector<std::string> playSlices(uint16_t port, const std::string& address) {
    const auto play = entrance_testing::get(port, "/play?enc=raw&url=" + core::common::urlEncode(address));
    EXPECT_EQ(play.status, 200) << play.body.substr(0, 200);
    std::regex slice("(/play/slices/[^\\s]+)");
    std::vector<std::string> targets;
    for (std::sregex_iterator it(play.body.begin(), play.body.end(), slice), end; it != end; ++it)
        targets.push_back((*it)[1]);
    return targets;
}

// Well inside the five minutes a parked request may wait without traffic, and with room for a loaded
// machine.
constexpr std::chrono::seconds kAnswerBound(60);
// A segment that can never be fetched is answered 502 in about 7 s (the retries of a 404 or a refused
// connection; an address of another scheme at once). Room for a loaded machine, while a give-up three
// times slower fails.
constexpr std::chrono::seconds kGiveUpBound(20);
// A slice of a segment already given up is answered at once, with no fetch to wait for. A request parked
// until the nodes' next news of the segment waits about 6 s: a third of that leaves room for a loaded
// machine, while the parked request fails.
constexpr std::chrono::seconds kAgainBound(2);

class PlaySlicesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        folder = fs::temp_directory_path() / ("playslices-" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder / "data");
    }
    void TearDown() override { fs::remove_all(folder); }
    channel_testing::QuietLoopback quiet;
    fs::path folder;
};

TEST_F(PlaySlicesTest, ASliceWhoseSegmentCanNeverBeFetchedIsAnsweredWithAnErrorInTime) {
    constexpr int kSegments = 8;
    channel_testing::LoopbackCdn cdn(channel_testing::patternSegments(kSegments, 188 * 4, 2.0), 188);
    testing_support::RefusingPort refusing;
    ASSERT_GT(refusing.port(), 0);
    // A local file that a segment address names: its bytes must never reach the player.
    const std::string secret = "local file bytes that no slice may carry";
    testing_support::writeFile(folder / "local.ts", secret);
    // "127.0.0.1:port" of the CDN.
    const std::string node = cdn.base().substr(std::string("http://").size());
    struct Case {
        const char* what;
        // The segment's line in the CDN's playlist; the segment names of the other schemes are ones the
        // CDN serves, so that fetching them at all would show in its log.
        std::string address;
        std::string servedName;
    };
    const std::vector<Case> cases = {
        {"closed port", "http://127.0.0.1:" + std::to_string(refusing.port()) + "/vod/seg1.ts", ""},
        {"file scheme", "file://" + (folder / "local.ts").string(), ""},
        {"ftp scheme", "ftp://" + node + "/vod/seg3.ts", "seg3.ts"},
        {"gopher scheme", "gopher://" + node + "/vod/seg4.ts", "seg4.ts"},
        {"1 MB address", "http://" + node + "/vod/seg5.ts?pad=" + std::string(1 << 20, 'a'), "seg5.ts"},
        {"404", "segmissing.ts", ""},
    };
    // Segment i + 1 of the playlist is case i; segment 0 and the last one are served as they are.
    std::string playlist = cdn.playlist();
    for (size_t i = 0; i < cases.size(); ++i) {
        const std::string listed = "\nseg" + std::to_string(i + 1) + ".ts\n";
        const size_t at = playlist.find(listed);
        ASSERT_NE(at, std::string::npos) << listed;
        playlist.replace(at, listed.size(), "\n" + cases[i].address + "\n");
    }
    cdn.setPlaylistText(playlist);

    entrance_testing::EngineServer engine(folder / "data");
    const auto targets = playSlices(engine.port(), cdn.playlistUrl());
    ASSERT_EQ(targets.size(), static_cast<size_t>(kSegments));

    const auto first = getBefore(engine.port(), targets[0], Clock::now() + kAnswerBound);
    EXPECT_EQ(first.status, 200);
    EXPECT_TRUE(first.body == cdn.segments()[0].data);
    for (size_t i = 0; i < cases.size(); ++i) {
        const auto answer = getBefore(engine.port(), targets[i + 1], Clock::now() + kGiveUpBound);
        EXPECT_TRUE(answer.inTime) << cases[i].what;
        EXPECT_EQ(answer.status, 502) << cases[i].what << ": " << answer.body.substr(0, 80);
        EXPECT_EQ(answer.body.find(secret), std::string::npos) << cases[i].what;
        // Asked again, the segment given up is answered from what the engine knows, without a wait.
        const auto sent = Clock::now();
        const auto again = getBefore(engine.port(), targets[i + 1], Clock::now() + kAgainBound);
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - sent).count();
        std::printf("%s asked again: %d in %lld ms\n", cases[i].what, again.status,
                    static_cast<long long>(took));
        EXPECT_TRUE(again.inTime) << cases[i].what;
        EXPECT_EQ(again.status, 502) << cases[i].what << ": " << again.body.substr(0, 80);
    }
    for (const auto& entry : cdn.segmentLog()) {
        for (const auto& c : cases)
            EXPECT_TRUE(c.servedName.empty() || entry.rfind(c.servedName + "|", 0) != 0)
                << c.what << " was fetched";
    }
    const auto last = getBefore(engine.port(), targets.back(), Clock::now() + kAnswerBound);
    EXPECT_EQ(last.status, 200);
    EXPECT_TRUE(last.body == cdn.segments().back().data);
}

TEST_F(PlaySlicesTest, ANodeThatNeverConnectedDoesNotHoldASliceTheOthersGaveUp) {
    channel_testing::LoopbackCdn cdn(channel_testing::patternSegments(3, 188 * 4, 2.0), 188);
    std::string playlist = cdn.playlist();
    const size_t at = playlist.find("\nseg1.ts\n");
    ASSERT_NE(at, std::string::npos);
    playlist.replace(at, 9, "\nsegmissing.ts\n");
    cdn.setPlaylistText(playlist);
    // A further node whose playlist never loads: it is never asked for a segment.
    testing_support::RefusingPort refusing;
    ASSERT_GT(refusing.port(), 0);
    cdn.addNode("http://127.0.0.1:" + std::to_string(refusing.port()) + "/vod/index.m3u8");

    entrance_testing::EngineServer engine(folder / "data");
    const auto targets = playSlices(engine.port(), cdn.gslbUrl());
    ASSERT_EQ(targets.size(), 3u);
    const auto answer = getBefore(engine.port(), targets[1], Clock::now() + kGiveUpBound);
    EXPECT_TRUE(answer.inTime);
    EXPECT_EQ(answer.status, 502) << answer.body.substr(0, 80);
    const auto present = getBefore(engine.port(), targets[2], Clock::now() + kAnswerBound);
    EXPECT_EQ(present.status, 200);
    EXPECT_TRUE(present.body == cdn.segments()[2].data);
}

TEST_F(PlaySlicesTest, APlayerHeldOnAGivenUpSegmentLetsTheChannelFetchTheNextOnes) {
    channel_testing::LoopbackCdn cdn(channel_testing::patternSegments(4, 188 * 4, 2.0), 188);
    const std::string node = cdn.base().substr(std::string("http://").size());
    std::string playlist = cdn.playlist();
    const size_t at = playlist.find("\nseg1.ts\n");
    ASSERT_NE(at, std::string::npos);
    playlist.replace(at, 9, "\ngopher://" + node + "/vod/seg1.ts\n");
    cdn.setPlaylistText(playlist);

    entrance_testing::EngineServer engine(folder / "data");
    const auto targets = playSlices(engine.port(), cdn.playlistUrl());
    ASSERT_EQ(targets.size(), 4u);
    EXPECT_EQ(getBefore(engine.port(), targets[0], Clock::now() + kAnswerBound).status, 200);
    EXPECT_EQ(getBefore(engine.port(), targets[1], Clock::now() + kGiveUpBound).status, 502);
    // The player's segment stays the one given up; the channel still fetches ahead of it, each segment
    // once, rather than cancelling and asking again what it fetches after it.
    auto asked = [&](const std::string& name) {
        const auto log = cdn.segmentLog();
        return std::count_if(log.begin(), log.end(),
                             [&](const std::string& entry) { return entry.rfind(name + "|", 0) == 0; });
    };
    ASSERT_TRUE(testing_support::pollUntil([&] { return asked("seg2.ts") > 0 && asked("seg3.ts") > 0; },
                                           kAnswerBound));
    ASSERT_TRUE(testing_support::pollUntil(
        [&] {
            const auto answer = getBefore(engine.port(), targets[3], Clock::now() + kAnswerBound);
            return answer.status == 200 && answer.body == cdn.segments()[3].data;
        },
        kAnswerBound));
    // One request each; a second at most where a slow machine let a range time out.
    EXPECT_LE(asked("seg2.ts"), 2);
    EXPECT_LE(asked("seg3.ts"), 2);
    EXPECT_EQ(asked("seg1.ts"), 0);
}

// A port on 127.0.0.1 whose connections the kernel completes and nobody ever reads or answers: a fetch
// from it waits for its own time-out.
class SilentListener {
  public:
    SilentListener() {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
            ::listen(fd_, 1024) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        port_ = ntohs(address.sin_port);
    }
    ~SilentListener() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    SilentListener(const SilentListener&) = delete;
    SilentListener& operator=(const SilentListener&) = delete;
    uint16_t port() const { return port_; }

  private:
    int fd_ = -1;
    uint16_t port_ = 0;
};

// More slice requests than the server holds connections, all parked on a segment whose source never
// answers, do not keep the player's polls out: the requests waiting longest give way to them.
TEST_F(PlaySlicesTest, SlicesParkedOnASegmentThatNeverArrivesDoNotKeepThePlayersPollsOut) {
    constexpr size_t kParked = 300;
    channel_testing::LoopbackCdn cdn(channel_testing::patternSegments(3, 188 * 4, 2.0), 188);
    SilentListener silent;
    ASSERT_GT(silent.port(), 0);
    std::string playlist = cdn.playlist();
    const size_t at = playlist.find("\nseg1.ts\n");
    ASSERT_NE(at, std::string::npos);
    playlist.replace(at, 9, "\nhttp://127.0.0.1:" + std::to_string(silent.port()) + "/vod/seg1.ts\n");
    cdn.setPlaylistText(playlist);

    entrance_testing::EngineServer engine(folder / "data");
    const uint16_t port = engine.port();
    const auto targets = playSlices(port, cdn.playlistUrl());
    ASSERT_EQ(targets.size(), 3u);
    const std::string slice = "GET " + targets[1] + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                              "\r\nConnection: close\r\n\r\n";
    std::vector<int> parked;
    for (size_t i = 0; i < kParked; ++i) {
        const int fd = testing_support::connectLoopback(port);
        ASSERT_GE(fd, 0) << i;
        ASSERT_EQ(::send(fd, slice.data(), slice.size(), MSG_NOSIGNAL), static_cast<ssize_t>(slice.size()));
        parked.push_back(fd);
    }
    const std::string poll =
        "GET /state/ok HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\nConnection: close\r\n\r\n";
    std::vector<int64_t> latencies;
    const auto end = Clock::now() + std::chrono::seconds(4);
    while (Clock::now() < end) {
        const auto sent = Clock::now();
        const std::string reply = testing_support::exchangeOnce(port, poll, std::chrono::seconds(20));
        latencies.push_back(
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - sent).count());
        ASSERT_EQ(reply.rfind("HTTP/1.1 200", 0), 0u) << "poll " << latencies.size() << ": " << reply;
    }
    for (const int fd : parked)
        ::close(fd);
    const int64_t slowest = *std::max_element(latencies.begin(), latencies.end());
    std::printf("%zu polls beside %zu parked slices, slowest %lld ms\n", latencies.size(), kParked,
                static_cast<long long>(slowest));
    // Every poll above was answered while all the parked requests were still held open, each within the
    // exchange's deadline: before, no poll got in for a minute, until the parked ones timed out.
    // The segment after it still plays.
    const auto present = getBefore(port, targets[2], Clock::now() + kAnswerBound);
    EXPECT_EQ(present.status, 200);
}

}  // namespace
