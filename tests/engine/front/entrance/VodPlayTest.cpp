// A vod address played end to end through the local API: /play answers the local playlist, its
// slices carry the CDN's bytes, ffmpeg reads the whole stream, and /state/current shows the channel.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <boost/asio/io_context.hpp>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <string>
#include <thread>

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

// Accepts connections on 127.0.0.1 and answers each with bytes that are no HTTP, then hangs up.
class GarbageOrigin {
  public:
    GarbageOrigin() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
            ::listen(fd_, 16) != 0 || ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        port = ntohs(address.sin_port);
        thread_ = std::thread([this] {
            for (;;) {
                int client = ::accept(fd_, nullptr, nullptr);
                if (client < 0)
                    return;
                const char garbage[] = "\x16\x03\x01 not a reply at all\r\n\r\n";
                ::send(client, garbage, sizeof(garbage) - 1, MSG_NOSIGNAL);
                ::close(client);
            }
        });
    }
    ~GarbageOrigin() {
        ::shutdown(fd_, SHUT_RDWR);
        if (thread_.joinable())
            thread_.join();
        ::close(fd_);
    }
    int port = 0;

  private:
    int fd_ = -1;
    std::thread thread_;
};

TEST_F(VodPlayTest, AFailingOriginIsAnsweredWithTheChannelsErrorNotLeftWaiting) {
    GarbageOrigin garbage;
    ASSERT_GT(garbage.port, 0);
    const int dead = testing_support::pickFreePort();
    ASSERT_GT(dead, 0);
    entrance_testing::EngineServer engine(folder / "data");
    for (int port : {dead, garbage.port}) {
        const std::string address = "http://127.0.0.1:" + std::to_string(port) + "/movie/index.m3u8";
        // Each failed try is followed by the next at once, so the channel's own answer after its last
        // try usually comes first; a server tick that falls among the tries tells the waiting player of
        // them instead. A later player hears the one or the other at once.
        for (int player = 0; player < 2; ++player) {
            const auto answer =
                entrance_testing::get(engine.port(), "/play?enc=raw&url=" + core::common::urlEncode(address));
            if (answer.status == 500) {
                EXPECT_EQ(answer.body, "Meta Request Failed") << address << " " << answer.head;
            } else {
                EXPECT_EQ(answer.status, 502) << address << " " << answer.head;
                EXPECT_NE(answer.body.find("Meta Request Failed, error code(53001)"), std::string::npos)
                    << answer.body;
            }
        }
    }
}

}  // namespace
