// Sources that would hold a download task or the engine's loop, driven through a running vrnd's local
// API: playlists with absurd segment durations, an address that serves media where an answer of the
// scheduling service belongs, a scheduling service that refuses every connection, and a playlist of
// 49,000 segments played and downloaded while another client keeps polling.

#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "engine/front/json/Value.h"
#include "tests/support/ConnectionFlood.h"
#include "tests/support/LoopbackPorts.h"
#include "tests/support/MissingTool.h"
#include "tests/support/NginxCdn.h"
#include "tests/support/TestSupport.h"
#include "tests/support/TsPieces.h"
#include "tests/support/VrndProcess.h"

#ifdef PALVUE_HAS_VRND

// Named, since the test sources are compiled together.
namespace hostile_source {

namespace fs = std::filesystem;
using testing_support::percentEncoded;
using Clock = std::chrono::steady_clock;

std::string vrndBinary() {
    return std::string(PALVUE_BIN_DIR) + "/vrnd";
}

json::Value downloads(const testing_support::VrndEngine& engine) {
    json::Value root;
    root.parse(engine.get("/state/downloads").body, false);
    return root["state"]["resources"];
}

std::string addTarget(const std::string& url, const fs::path& path, const std::string& taskId) {
    return "/download/add?enc=raw&downloadtype=1&mediatype=m3u8&url=" + percentEncoded(url) +
           "&filepath=" + percentEncoded(path.string()) + "&taskid=" + taskId;
}

// The lines of the maker's GSLB client about failed tries in an engine's log, by channel: what follows
// the channel of each ("N try times, retry again ..." or "N try times, gslb failed").
std::map<std::string, std::vector<std::string>> gslbFailures(const std::string& log) {
    std::map<std::string, std::vector<std::string>> failures;
    static const std::string kLine = "Gslb timeout, server(";
    static const std::string kChannel = " for channel(";
    for (size_t at = log.find(kLine); at != std::string::npos; at = log.find(kLine, at + 1)) {
        size_t end = std::min(log.find('\n', at), log.size());
        if (end > at && log[end - 1] == '\r')
            end -= 1;
        const size_t channel = log.find(kChannel, at);
        const size_t begin = log.rfind('\n', at);
        const size_t client = log.find("GslbOrvu(", begin == std::string::npos ? 0 : begin);
        if (client == std::string::npos || client > at || channel == std::string::npos || channel > end)
            continue;
        const size_t named = log.find("), ", channel);
        if (named == std::string::npos || named > end)
            continue;
        const size_t from = channel + kChannel.size();
        failures[log.substr(from, named - from)].push_back(log.substr(named + 3, end - named - 3));
    }
    return failures;
}

// What a query the service never answers usably logs: a retry after each of the first hundred failed
// tries, and the failure of the query on the hundred and first.
std::vector<std::string> hundredAndOneFailures() {
    std::vector<std::string> lines;
    for (int tries = 1; tries <= 101; ++tries)
        lines.push_back(std::to_string(tries) + " try times, " +
                        (tries <= 100 ? "retry again ..." : "gslb failed"));
    return lines;
}

// Nanoseconds the thread whose schedstat is at `path` has spent runnable, waiting for a processor; -1
// when the system does not keep the figure.
int64_t processorWait(const std::string& path) {
    std::ifstream in(path);
    long long running = 0;
    long long waited = -1;
    if (!(in >> running >> waited))
        return -1;
    return waited;
}

// The thread of the engine's loop, the one its log says began serving `port`; 0 while not logged yet.
pid_t loopThread(const fs::path& log, int port) {
    const std::string text = testing_support::readFile(log);
    const size_t at = text.find("::[" + std::to_string(port) + "]Thread start");
    if (at == std::string::npos)
        return 0;
    const size_t newline = text.rfind('\n', at);
    const size_t named = text.find("] [", newline == std::string::npos ? 0 : newline);
    return named == std::string::npos || named > at ? 0 : std::atoi(text.c_str() + named + 3);
}

// Polls "/state/ok" of an engine every 10 ms from a thread of its own and keeps the longest time the
// loop held a poll: the poll's time less what the loop's thread and the polling thread spent waiting
// for a processor meanwhile. On a loaded machine those waits are most of a poll's time; what is left
// is the loop's work ahead of the poll and what the loop waited on, which grow with work done on the
// loop, or waited for there, and hardly with the machine's load.
class Poller {
  public:
    Poller(const testing_support::VrndEngine& engine, pid_t loop)
        : port_(engine.port),
          loopStat_("/proc/" + std::to_string(engine.pid()) + "/task/" + std::to_string(loop) + "/schedstat"),
          thread_([this] { run(); }) {}
    ~Poller() { stop(); }
    void stop() {
        running_ = false;
        if (thread_.joinable())
            thread_.join();
    }
    double longestHeldMillis() const { return longestHeld_.load(); }
    double longestMillis() const { return longest_.load(); }
    int polls() const { return polls_.load(); }
    int failures() const { return failures_.load(); }
    // Polls whose waits for a processor could not be read.
    int unmeasured() const { return unmeasured_.load(); }

  private:
    static void raise(std::atomic<double>& longest, double millis) {
        double seen = longest.load();
        while (millis > seen && !longest.compare_exchange_weak(seen, millis)) {
        }
    }
    void run() {
        const std::string ownStat = "/proc/thread-self/schedstat";
        while (running_) {
            const int64_t loopBefore = processorWait(loopStat_);
            const int64_t ownBefore = processorWait(ownStat);
            const auto start = Clock::now();
            const auto reply = testing_support::vrndGet("127.0.0.1", port_, "/state/ok");
            const double millis = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            const int64_t loopAfter = processorWait(loopStat_);
            const int64_t ownAfter = processorWait(ownStat);
            failures_ += reply.status == 200 ? 0 : 1;
            polls_ += 1;
            raise(longest_, millis);
            if (loopBefore < 0 || ownBefore < 0 || loopAfter < 0 || ownAfter < 0)
                unmeasured_ += 1;
            else
                raise(longestHeld_,
                      millis - static_cast<double>(loopAfter - loopBefore + ownAfter - ownBefore) / 1e6);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    int port_;
    std::string loopStat_;
    std::atomic<bool> running_{true};
    std::atomic<double> longest_{0};
    std::atomic<double> longestHeld_{0};
    std::atomic<int> polls_{0};
    std::atomic<int> failures_{0};
    std::atomic<int> unmeasured_{0};
    std::thread thread_;
};

class HostileSourceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!testing_support::NginxCdn::available()) {
            SKIP_FOR_MISSING_TOOL() << "needs nginx";
        }
        fs::create_directories(cdnRoot());
        fs::create_directories(downloadRoot());
        segment_ = testing_support::tsPatternSegment(0, 188 * 64);
        testing_support::writeFile(cdnRoot() / "seg.ts", segment_);
    }
    void startCdn() { ASSERT_TRUE(cdn_.start(cdnRoot())); }
    // The CDN serves "long.m3u8", a vod of kSegments one-second segments.
    static constexpr int kSegments = 49000;
    void serveLongPlaylist() {
        std::string playlist =
            "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:1\n#EXT-X-MEDIA-SEQUENCE:0\n";
        for (int i = 0; i < kSegments; ++i)
            playlist += "#EXTINF:1.000,\nseg.ts?n=" + std::to_string(i) + "\n";
        testing_support::writeFile(cdnRoot() / "long.m3u8", playlist + "#EXT-X-ENDLIST\n");
        startCdn();
    }
    fs::path cdnRoot() const { return home_.path() / "cdn"; }
    fs::path downloadRoot() const { return home_.path() / "downloads"; }
    fs::path dataDir() const { return home_.path() / "data"; }
    // The node pool's GSLB and selector queries and the reports stay on loopback, where nobody answers.
    std::string params() const { return testing_support::downloadEngineParams(downloadRoot()); }
    // The thread of `engine`'s loop; 0 when its log never named it.
    pid_t loopOf(const testing_support::VrndEngine& engine) const {
        pid_t loop = 0;
        testing_support::pollUntil(
            [&] { return (loop = loopThread(dataDir() / "vrn.log", engine.port)) > 0; });
        return loop;
    }

    testing_support::TempHome home_{false};
    testing_support::NginxCdn cdn_;
    std::string segment_;
};

// A segment longer than a day refuses the playlist: the task fails with the code of a playlist that
// does not parse instead of staying started on an estimated size of petabytes.
TEST_F(HostileSourceTest, ASegmentLongerThanADayFailsTheTaskWithTheBadPlaylistCode) {
    const struct {
        const char* id;
        const char* durations[2];
    } cases[] = {
        {"huge", {"0.001", "100000000000"}},
        {"hex", {"0.001", "0x7fffffff"}},
    };
    for (const auto& c : cases) {
        std::string playlist = "#EXTM3U\n#EXT-X-TARGETDURATION:1\n";
        for (int i = 0; i < 20; ++i)
            playlist += std::string("#EXTINF:") + c.durations[i == 0 ? 0 : 1] +
                        ",\nseg.ts?n=" + std::to_string(i) + "\n";
        testing_support::writeFile(cdnRoot() / (std::string(c.id) + ".m3u8"), playlist + "#EXT-X-ENDLIST\n");
    }
    startCdn();
    testing_support::VrndEngine engine(vrndBinary(), "127.0.0.1", dataDir(), params());
    ASSERT_GT(engine.port, 0);
    for (const auto& c : cases)
        engine.get(addTarget(cdn_.baseURL() + "/" + c.id + ".m3u8", downloadRoot() / c.id, c.id));
    std::map<std::string, json::Value> seen;
    ASSERT_TRUE(testing_support::pollUntil([&] {
        for (const auto& task : downloads(engine))
            seen[task["taskid"].asString()] = task;
        return std::all_of(std::begin(cases), std::end(cases),
                           [&](const auto& c) { return seen[c.id]["stateName"].asString() == "failed"; });
    })) << engine.get("/state/downloads").body;
    for (const auto& c : cases)
        EXPECT_EQ(seen[c.id]["errorCode"].asInt(), 53002) << seen[c.id].toFastString();
    EXPECT_EQ(engine.get("/state/ok").status, 200);
}

// An address outside direct playlist mode is first asked of the scheduling service; one that serves a
// TS file there never gives an answer that reads, and each such answer is a failed try followed by the
// next at once: the task fails with the code of a query that failed after its hundred and first try.
TEST_F(HostileSourceTest, MediaWhereTheSchedulingAnswerBelongsFailsTheTaskAfterItsTries) {
    startCdn();
    testing_support::VrndEngine engine(vrndBinary(), "127.0.0.1", dataDir(), params());
    ASSERT_GT(engine.port, 0);
    engine.get(addTarget(cdn_.baseURL() + "/seg.ts", downloadRoot() / "ts", "ts"));
    json::Value task;
    ASSERT_TRUE(testing_support::pollUntil([&] {
        json::Value list = downloads(engine);
        task = list.size() == 1 ? list[0u] : json::Value();
        return task["stateName"].asString() == "failed";
    })) << engine.get("/state/downloads").body;
    EXPECT_EQ(task["errorCode"].asInt(), 52000) << task.toFastString();
    EXPECT_EQ(task["errorDetails"].asString(), "GSLB Failed 52000");
    // nginx logs a request once its answer is out, which may be after the engine has read it.
    EXPECT_TRUE(testing_support::pollUntil([&] { return cdn_.requestsFor("/seg.ts").size() >= 101; }));
    EXPECT_EQ(cdn_.requestsFor("/seg.ts").size(), 101u);
    std::map<std::string, std::vector<std::string>> failures;
    ASSERT_TRUE(testing_support::pollUntil([&] {
        failures = gslbFailures(testing_support::readFile(dataDir() / "vrn.log"));
        return failures.size() == 1 && failures.begin()->second.size() >= 101;
    }));
    EXPECT_EQ(failures.begin()->second, hundredAndOneFailures());
}

// A play whose scheduling service refuses every connection at once takes its hundred and one tries on
// the loop that answers the local API, which answers a client polling it all the while.
TEST(RefusingSchedulingTest, TheLocalApiAnswersWhileARefusingServiceTakesItsTries) {
    testing_support::TempHome home(false);
    testing_support::RefusingPort refusing;
    testing_support::VrndEngine engine(vrndBinary(), "127.0.0.1", home.path() / "data");
    ASSERT_GT(engine.port, 0);
    // Odd while a play waits for its answer.
    std::atomic<int> phase{0};
    std::atomic<int> answeredDuringAPlay{0};
    std::atomic<int> unanswered{0};
    std::atomic<bool> polling{true};
    std::atomic<double> longest{0};
    std::thread poller([&] {
        while (polling) {
            const int before = phase.load();
            const auto start = Clock::now();
            const auto reply = engine.get("/state/ok");
            const double millis = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            if (reply.status != 200)
                unanswered += 1;
            else if (before % 2 == 1 && phase.load() == before)
                answeredDuringAPlay += 1;
            if (millis > longest.load())
                longest = millis;
        }
    });
    std::vector<testing_support::VrndReply> answers;
    // Plays one source after another until a poll has been answered while one of them took its tries;
    // the first play nearly always suffices.
    const bool caught = testing_support::pollUntil([&] {
        const std::string source = "http://127.0.0.1:" + std::to_string(refusing.port()) + "/video" +
                                   std::to_string(answers.size()) + ".mp4";
        phase += 1;
        answers.push_back(engine.get("/play?enc=raw&url=" + percentEncoded(source)));
        phase += 1;
        return answeredDuringAPlay.load() > 0 || answers.back().status != 500;
    });
    polling = false;
    poller.join();
    ASSERT_TRUE(caught);
    std::printf("%d polls answered during %zu plays, longest %.1f ms\n", answeredDuringAPlay.load(),
                answers.size(), longest.load());
    EXPECT_GT(answeredDuringAPlay.load(), 0);
    EXPECT_EQ(unanswered.load(), 0);
    // Each player hears the channel's answer after its last try.
    for (const auto& answer : answers) {
        EXPECT_EQ(answer.status, 500);
        EXPECT_EQ(answer.body, "GSLB Request Failed");
    }
    std::map<std::string, std::vector<std::string>> failures;
    ASSERT_TRUE(testing_support::pollUntil([&] {
        failures = gslbFailures(testing_support::readFile(home.path() / "data" / "vrn.log"));
        return failures.size() == answers.size() &&
               std::all_of(failures.begin(), failures.end(),
                           [](const auto& f) { return f.second.size() >= 101; });
    })) << failures.size()
        << " channels logged failed tries";
    for (const auto& [channel, lines] : failures)
        EXPECT_EQ(lines, hundredAndOneFailures()) << channel;
}

// A playlist of 49,000 segments, downloaded and played at once: the loop that answers the local API
// is never held long by reading it, building its local playlists or storing the task's index.
TEST_F(HostileSourceTest, AHugePlaylistNeverHoldsTheLocalApi) {
    serveLongPlaylist();
    // A queue started by hand, so that the play does not suspend the download.
    testing_support::VrndEngine engine(vrndBinary(), "127.0.0.1", dataDir(), params() + "&auto_download=0");
    ASSERT_GT(engine.port, 0);
    const std::string source = cdn_.baseURL() + "/long.m3u8";
    const pid_t loop = loopOf(engine);
    ASSERT_GT(loop, 0);
    Poller poller(engine, loop);

    const fs::path item = downloadRoot() / "long";
    engine.get(addTarget(source, item, "long"));
    EXPECT_NE(engine.get("/download/startDownload").body.find("\"code\":1"), std::string::npos);
    const auto played = engine.get("/play?enc=raw&url=" + percentEncoded(source));
    EXPECT_EQ(played.status, 200);
    EXPECT_EQ(std::count(played.body.begin(), played.body.end(), '\n'), 5 + 2 * kSegments + 1);
    // Ready once its index and local playlist are stored; then schedule rounds and index saves.
    ASSERT_TRUE(testing_support::pollUntil([&] {
        return fs::exists(item / "download.index") && fs::exists(item / "index.m3u8");
    })) << engine.get("/state/downloads").body;
    const auto ready = Clock::now();
    ASSERT_TRUE(testing_support::pollUntil([&] { return Clock::now() - ready > std::chrono::seconds(20); }));
    EXPECT_EQ(downloads(engine)[0u]["stateName"].asString(), "started");
    poller.stop();

    EXPECT_GT(poller.polls(), 100);
    EXPECT_EQ(poller.failures(), 0);
    EXPECT_EQ(poller.unmeasured(), 0);
    // Unheld, a poll takes a few milliseconds under the sanitizers; while both open, the longest took
    // 100 to 250 ms on a busy machine and 160 to 190 ms on two cores shared with other tests, of which
    // the loop held it 50 to 105 ms with eight copies of this suite at a load of 35 (every pass over
    // 49,000 segments on the loop costs tens of them). Reading the playlist on the loop held it for more
    // than a second.
    EXPECT_LT(poller.longestHeldMillis(), 600.0);
    std::printf("longest poll %.1f ms, held %.1f ms, of %d\n", poller.longestMillis(),
                poller.longestHeldMillis(), poller.polls());
}

// Closing a channel of 49,000 segments, once played and while its playlist is still being read (the
// read abandoned), never holds the loop that answers the local API: the model goes off the loop.
TEST_F(HostileSourceTest, ClosingAHugeChannelOrAbandoningItsReadNeverHoldsTheLocalApi) {
    serveLongPlaylist();
    testing_support::VrndEngine engine(vrndBinary(), "127.0.0.1", dataDir(), params());
    ASSERT_GT(engine.port, 0);
    const std::string source = percentEncoded(cdn_.baseURL() + "/long.m3u8");
    const auto port = static_cast<uint16_t>(engine.port);
    const std::string host = "Host: 127.0.0.1:" + std::to_string(port) + "\r\n";
    const pid_t loop = loopOf(engine);
    ASSERT_GT(loop, 0);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        ASSERT_EQ(engine.get("/play?enc=raw&url=" + source).status, 200);
        Poller poller(engine, loop);
        ASSERT_TRUE(testing_support::pollUntil([&] { return poller.polls() > 3; }));
        EXPECT_EQ(engine.get("/play/stop?enc=raw&url=" + source).body, "Stop OK");
        const int afterClose = poller.polls();
        ASSERT_TRUE(testing_support::pollUntil([&] { return poller.polls() > afterClose + 10; }));
        const double closeHeld = poller.longestHeldMillis();
        // A play whose playlist is then read off the loop, stopped before the read ends: the stop follows
        // this play's own fetch, not one an earlier play made.
        const size_t fetchesBefore = cdn_.requestsFor("/long.m3u8").size();
        const int client = testing_support::connectLoopback(port);
        ASSERT_GE(client, 0);
        const std::string play = "GET /play?enc=raw&url=" + source + " HTTP/1.1\r\n" + host + "\r\n";
        ASSERT_EQ(::send(client, play.data(), play.size(), MSG_NOSIGNAL), static_cast<ssize_t>(play.size()));
        ASSERT_TRUE(testing_support::pollUntil(
            [&] { return cdn_.requestsFor("/long.m3u8").size() > fetchesBefore; }));
        engine.get("/play/stop?enc=raw&url=" + source);
        const int pollsAtStop = poller.polls();
        ASSERT_TRUE(testing_support::pollUntil([&] { return poller.polls() > pollsAtStop + 20; }));
        ::close(client);
        poller.stop();
        EXPECT_EQ(poller.failures(), 0);
        EXPECT_EQ(poller.unmeasured(), 0);
        std::printf(
            "longest poll held %.1f ms after the close, %.1f ms in all (%.1f ms with the waits), of %d\n",
            closeHeld, poller.longestHeldMillis(), poller.longestMillis(), poller.polls());
        // Unheld, a poll takes a few milliseconds under the sanitizers, and was held up to 75 ms with eight
        // copies of this suite at a load of 35 (the loop waits for the abandoned read to see its stop, and
        // that thread for a processor); a lookup per segment in the close held the loop for 0.3 to 0.4 s
        // there, and waiting for the abandoned read to end 0.4 to 0.5 s.
        EXPECT_LT(poller.longestHeldMillis(), 200.0);
    }
}

}  // namespace hostile_source

#endif
