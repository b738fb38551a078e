// A vod address played end to end through the local API: /play answers the local playlist, its
// slices carry the CDN's bytes, ffmpeg reads the whole stream, and /state/current shows the channel.

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <boost/asio/io_context.hpp>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "engine/front/common/Md5.h"
#include "engine/front/common/UrlCodec.h"
#include "engine/front/entrance/HlsServer.h"
#include "engine/front/entrance/VrnEngine.h"
#include "engine/front/json/Reader.h"
#include "engine/transport/Enviroment.h"
#include "tests/engine/channels/LoopbackCdn.h"
#include "tests/engine/channels/QuietLoopback.h"
#include "tests/engine/front/entrance/EntranceTestSupport.h"
#include "tests/support/LoopbackPorts.h"
#include "tests/support/MissingTool.h"
#include "tests/support/NginxCdn.h"
#include "tests/support/TestSupport.h"
#include "tests/support/TimeService.h"

namespace {

namespace fs = std::filesystem;

class VodPlayTest : public ::testing::Test {
  protected:
    void SetUp() override {
        folder = fs::temp_directory_path() / ("vodplay-" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder / "data");
    }
    void TearDown() override { fs::remove_all(folder); }
    channel_testing::QuietLoopback quiet;
    fs::path folder;
};

// Plays `address` through the local API on `port`: every slice of the answered playlist carries the
// bytes of the CDN's segment, and ffmpeg copies the whole stream.
void playsIdentically(uint16_t port, const std::string& address, const channel_testing::LoopbackCdn& cdn,
                      const fs::path& out) {
    const std::string play = "/play?enc=raw&url=" + core::common::urlEncode(address);
    const auto answer = entrance_testing::get(port, play);
    ASSERT_EQ(answer.status, 200) << answer.body;
    std::regex slice("(/play/slices/[^\\s]+)");
    std::vector<std::string> targets;
    for (std::sregex_iterator it(answer.body.begin(), answer.body.end(), slice), end; it != end; ++it)
        targets.push_back((*it)[1]);
    ASSERT_EQ(targets.size(), cdn.segments().size());
    for (size_t i = 0; i < targets.size(); ++i) {
        const auto reply = entrance_testing::get(port, targets[i]);
        EXPECT_EQ(reply.status, 200) << targets[i];
        EXPECT_EQ(core::common::md5Hex(reply.body, false),
                  core::common::md5Hex(cdn.segments()[i].data, false))
            << targets[i];
    }
    const std::string command = testing_support::findTool("ffmpeg") +
                                " -v error -y -i 'http://127.0.0.1:" + std::to_string(port) + play +
                                "' -c copy '" + out.string() + "'";
    EXPECT_EQ(testing_support::runCommand(command), 0);
    EXPECT_GT(fs::exists(out) ? fs::file_size(out) : 0u, 0u);
}

TEST_F(VodPlayTest, PlaysAnHttpAddressEndToEnd) {
    if (!entrance_testing::makeHls(folder / "hls", 4))
        SKIP_FOR_MISSING_TOOL() << "ffmpeg is not available";
    channel_testing::LoopbackCdn cdn(channel_testing::folderSegments(folder / "hls"), 188 * 64);
    entrance_testing::EngineServer engine(folder / "data");
    playsIdentically(engine.port(), cdn.gslbUrl(), cdn, folder / "out.ts");
    const std::string id = core::common::md5Hex(cdn.gslbUrl(), false);

    const auto state = entrance_testing::get(engine.port(), "/state/current");
    ASSERT_EQ(state.status, 200);
    json::Value report;
    json::Reader reader;
    ASSERT_TRUE(reader.parse(state.body, report, false)) << state.body;
    bool found = false;
    for (const auto& channel : report["state"]["resources"]) {
        if (channel["taskid"].asString() != id)
            continue;
        found = true;
        EXPECT_EQ(channel["info"]["type"].asString(), "vod");
        EXPECT_TRUE(channel["playing"].asBool());
        EXPECT_GT(channel["stats"]["total_payload_cdn_size"].asInt64(), 0);
    }
    EXPECT_TRUE(found) << state.body;

    // The full view, asked with an engine version.
    const auto full = entrance_testing::get(engine.port(), "/state/current?vrn=1");
    ASSERT_EQ(full.status, 200);
    ASSERT_TRUE(reader.parse(full.body, report, false)) << full.body;
    found = false;
    for (const auto& channel : report["channels"]) {
        if (channel["id"].asString() != id)
            continue;
        found = true;
        EXPECT_EQ(channel["type"].asString(), "vod");
        EXPECT_EQ(channel["metaResponseCode"].asInt(), 200);
        EXPECT_GT(channel["statData"]["totalReceiveBytes"].asInt64(), 0);
        EXPECT_EQ(channel["metaData"]["segmentCount"].asInt(), static_cast<int>(cdn.segments().size()));
        EXPECT_GT(channel["stablePeers"].size(), 0u);
    }
    EXPECT_TRUE(found) << full.body;
}

// Some CDNs send "Content-Encoding: deflate" bodies as raw deflate data, without the zlib wrapping.
TEST_F(VodPlayTest, PlaysAPlaylistSentAsRawDeflateData) {
    if (!entrance_testing::makeHls(folder / "hls", 2))
        SKIP_FOR_MISSING_TOOL() << "ffmpeg is not available";
    channel_testing::LoopbackCdn cdn(channel_testing::folderSegments(folder / "hls"), 188 * 64);
    cdn.setRawDeflatePlaylist(true);
    entrance_testing::EngineServer engine(folder / "data");
    playsIdentically(engine.port(), cdn.playlistUrl(), cdn, folder / "raw.ts");
    EXPECT_GT(cdn.playlistHits(), 0);
}

TEST_F(VodPlayTest, TheStartedEnginePlaysAPlainPlaylistFromItsStorage) {
    if (!entrance_testing::makeHls(folder / "hls", 4))
        SKIP_FOR_MISSING_TOOL() << "ffmpeg is not available";
    // No piece lines: every segment is one piece of unknown size, fetched whole.
    channel_testing::LoopbackCdn cdn(channel_testing::folderSegments(folder / "hls"), 0);
    testing_support::TimeService time;
    const std::string text =
        "port=0&data_dir=" + (folder / "data").string() +
        "&log_type=0&test_report=1&test_report_address=127.0.0.1:9&time_host=" + time.host();
    ASSERT_EQ(vrn_start_service(text.c_str(), "palvue"), 2);
    const int port = vrn_service_port();
    playsIdentically(static_cast<uint16_t>(port), cdn.playlistUrl(), cdn, folder / "started.ts");
    EXPECT_EQ(vrn_stop_service(), 0);
}

TEST_F(VodPlayTest, PlaysFromNginxWithMergedPieceRequests) {
    if (!testing_support::NginxCdn::available())
        SKIP_FOR_MISSING_TOOL() << "nginx is not installed";
    if (!entrance_testing::makeHls(folder / "hls", 4))
        SKIP_FOR_MISSING_TOOL() << "ffmpeg is not available";
    // The same segments under a playlist that lists each one in pieces of 12 KiB with their checksums.
    constexpr size_t kPiece = 188 * 64;
    const channel_testing::LoopbackCdn pieced(channel_testing::folderSegments(folder / "hls"), kPiece);
    {
        std::ofstream out(folder / "hls" / "pieced.m3u8", std::ios::binary);
        out << pieced.playlist();
    }
    testing_support::NginxCdn nginx;
    ASSERT_TRUE(nginx.start(folder / "hls"));
    entrance_testing::EngineServer engine(folder / "data");
    const std::string address = nginx.baseURL() + "/pieced.m3u8";
    playsIdentically(engine.port(), address, pieced, folder / "out.ts");
    for (const auto& segment : pieced.segments()) {
        const auto requests = nginx.requestsFor("/" + segment.name);
        ASSERT_FALSE(requests.empty()) << segment.name;
        for (const auto& request : requests) {
            // A request covers the pieces asked together: the whole file, or one range of several pieces.
            if (request.range.empty())
                continue;
            const size_t dash = request.range.find('-');
            ASSERT_NE(dash, std::string::npos) << request.range;
            const long long first = std::stoll(request.range.substr(6, dash - 6));
            const long long last = std::stoll(request.range.substr(dash + 1));
            EXPECT_TRUE(last + 1 - first > static_cast<long long>(kPiece) ||
                        last + 1 == static_cast<long long>(segment.data.size()))
                << segment.name << " " << request.range;
        }
    }
}

TEST_F(VodPlayTest, OnlyHttpAddressesOpenChannels) {
    entrance_testing::EngineServer engine(folder / "data");
    const std::pair<const char*, const char*> cases[] = {
        {"file:///etc/passwd", "400 - play address scheme(file) not supported"},
        {"ftp://127.0.0.1/a.m3u8", "400 - play address scheme(ftp) not supported"},
        {"gopher://127.0.0.1/a", "400 - play address scheme(gopher) not supported"},
        // Real-time streams are off unless the engine is started with them.
        {"rtmp://127.0.0.1/live/a", "400 - play address not supported"},
        {"/etc/passwd", "400 - play address without scheme"},
    };
    for (const auto& [address, text] : cases) {
        const auto answer = entrance_testing::get(
            engine.port(), std::string("/play?enc=raw&url=") + core::common::urlEncode(address));
        EXPECT_EQ(answer.status, 400) << address;
        EXPECT_EQ(answer.body, text) << address;
    }
    EXPECT_EQ(entrance_testing::get(engine.port(), "/play").body, "400 - play address missing");
    size_t open = 1;
    engine.onServiceThread([&] { open = engine.server().channels().channelCount(); });
    EXPECT_EQ(open, 0u);
}

TEST_F(VodPlayTest, APlayListOfMoreSegmentsThanAnyRealOneIsRefusedUnread) {
    if (!testing_support::NginxCdn::available())
        SKIP_FOR_MISSING_TOOL() << "nginx is not installed";
    fs::create_directories(folder / "cdn");
    {
        std::ofstream out(folder / "cdn" / "endless.m3u8", std::ios::binary);
        out << "#EXTM3U\n#EXT-X-TARGETDURATION:2\n";
        // One past the 50,000 segments a channel takes.
        for (size_t i = 0; i <= 50000; ++i)
            out << "#EXTINF:2.0,\ns" << i << ".ts\n";
        out << "#EXT-X-ENDLIST\n";
    }
    testing_support::NginxCdn nginx;
    ASSERT_TRUE(nginx.start(folder / "cdn"));
    entrance_testing::EngineServer engine(folder / "data");
    const auto answer = entrance_testing::get(
        engine.port(), "/play?enc=raw&url=" + core::common::urlEncode(nginx.baseURL() + "/endless.m3u8"));
    EXPECT_EQ(answer.status, 500) << answer.head;
    EXPECT_EQ(answer.body, "Meta Response Failed");
}

// An origin on 127.0.0.1 whose every request fails: the first `kPromptFailures` at once, the later ones
// only once `release` has run (until then they wait at the origin); released, it fails every request at
// once.
class FailingOrigin {
  public:
    enum class Failure {
        NotFound,  // a 404 reply
        NoHttp,    // bytes that are no HTTP, then the end of the connection
        Reset,     // the connection reset before any reply
    };
    static constexpr int kPromptFailures = 3;

    explicit FailingOrigin(Failure failure) : failure_(failure) {
        listener_ = testing_support::listenOnLoopback(16, port);
        if (listener_ >= 0)
            thread_ = std::thread([this] { serve(); });
    }
    ~FailingOrigin() {
        release();
        ::shutdown(listener_, SHUT_RDWR);
        if (thread_.joinable())
            thread_.join();
        ::close(listener_);
    }
    void release() {
        std::lock_guard<std::mutex> lock(mutex_);
        if (released_)
            return;
        released_ = true;
        for (int client : held_)
            fail(client);
        held_.clear();
    }
    // The requests read so far, and how many of them wait.
    int requests() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return requests_;
    }
    size_t waiting() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return held_.size();
    }
    int port = 0;

  private:
    void serve() {
        for (;;) {
            const int client = ::accept(listener_, nullptr, nullptr);
            if (client < 0)
                return;
            // The engine sends its whole request at once; one that stalls is failed without being read.
            timeval bound{10, 0};
            ::setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &bound, sizeof(bound));
            std::string head;
            char buffer[4096];
            while (head.find("\r\n\r\n") == std::string::npos) {
                const ssize_t n = ::recv(client, buffer, sizeof(buffer), 0);
                if (n <= 0)
                    break;
                head.append(buffer, static_cast<size_t>(n));
            }
            std::lock_guard<std::mutex> lock(mutex_);
            requests_ += 1;
            if (requests_ <= kPromptFailures || released_)
                fail(client);
            else
                held_.push_back(client);
        }
    }
    void fail(int client) const {
        static const std::string kNotFound =
            "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        static const std::string kNoHttp = "\x16\x03\x01 not a reply at all\r\n\r\n";
        if (failure_ == Failure::Reset) {
            const linger now{1, 0};
            ::setsockopt(client, SOL_SOCKET, SO_LINGER, &now, sizeof(now));
        } else {
            const std::string& reply = failure_ == Failure::NotFound ? kNotFound : kNoHttp;
            ::send(client, reply.data(), reply.size(), MSG_NOSIGNAL);
        }
        ::close(client);
    }

    const Failure failure_;
    int listener_ = -1;
    std::thread thread_;
    mutable std::mutex mutex_;
    bool released_ = false;
    int requests_ = 0;
    std::vector<int> held_;
};

// A player waits for the channel's own answer after the last of its hundred and one tries, however many
// of them had failed when it asked: the scheduling query's failure for an address asked of the
// scheduling service, the playlist's for a playlist address. A later player hears that answer at once.
TEST_F(VodPlayTest, PlayersOfAFailingOriginHearTheChannelsAnswerAfterItsLastTry) {
    using Failure = FailingOrigin::Failure;
    const struct {
        const char* path;
        Failure failure;
        const char* how;
        const char* answer;
    } cases[] = {
        {"/movie.mp4", Failure::NotFound, "404", "GSLB Request Failed"},
        {"/movie.mp4", Failure::NoHttp, "no HTTP", "GSLB Request Failed"},
        {"/movie.mp4", Failure::Reset, "reset", "GSLB Request Failed"},
        {"/movie/index.m3u8", Failure::NotFound, "404", "Meta Request Failed"},
        {"/movie/index.m3u8", Failure::NoHttp, "no HTTP", "Meta Request Failed"},
        {"/movie/index.m3u8", Failure::Reset, "reset", "Meta Request Failed"},
    };
    entrance_testing::EngineServer engine(folder / "data");
    for (const auto& c : cases) {
        const std::string what = c.path + std::string(" ") + c.how;
        // Declared before the origin, whose end lets the channel fail at once: a player still waiting
        // when a check below gives up is answered before its future is dropped.
        std::string play;
        std::future<entrance_testing::Reply> first;
        std::future<entrance_testing::Reply> second;
        FailingOrigin origin(c.failure);
        ASSERT_GT(origin.port, 0);
        play = "/play?enc=raw&url=" +
               core::common::urlEncode("http://127.0.0.1:" + std::to_string(origin.port) + c.path);
        first = std::async(std::launch::async, [&] { return entrance_testing::get(engine.port(), play); });
        // The prompt failures are counted by the channel once its next try waits at the origin.
        ASSERT_TRUE(testing_support::pollUntil([&] { return origin.waiting() > 0; })) << what;
        second = std::async(std::launch::async, [&] { return entrance_testing::get(engine.port(), play); });
        size_t parked = 0;
        ASSERT_TRUE(testing_support::pollUntil([&] {
            engine.onServiceThread([&] { parked = engine.server().notifierCount(); });
            return parked == 2 || second.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
        })) << what;
        EXPECT_EQ(parked, 2u) << what << ": a player was answered before the channel's last try";
        origin.release();
        for (auto* player : {&first, &second}) {
            const auto answer = player->get();
            EXPECT_EQ(answer.status, 500) << what << " " << answer.head;
            EXPECT_EQ(answer.body, c.answer) << what;
        }
        const auto later = entrance_testing::get(engine.port(), play);
        EXPECT_EQ(later.status, 500) << what << " " << later.head;
        EXPECT_EQ(later.body, c.answer) << what;
        EXPECT_EQ(origin.requests(), 101) << what;
    }
}

}  // namespace
