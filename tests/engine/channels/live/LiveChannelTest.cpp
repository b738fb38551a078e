#include "engine/channels/live/LiveChannel.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <boost/asio/io_context.hpp>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/channels/base/BlockRequestSchedule.h"
#include "engine/channels/base/ChannelManager.h"
#include "engine/channels/base/Peer.h"
#include "engine/channels/base/RequestScheduleGlobal.h"
#include "engine/front/common/Md5.h"
#include "engine/front/json/Value.h"
#include "engine/front/storage/MemoryBucket.h"
#include "engine/protocols/base/Clock.h"
#include "engine/protocols/base/Manager.h"
#include "engine/protocols/base/Message.h"
#include "engine/protocols/base/Pool.h"
#include "engine/protocols/base/Protocol.h"
#include "engine/protocols/base/Session.h"
#include "engine/transport/Context.h"
#include "engine/transport/Enviroment.h"
#include "engine/transport/playlist/MetaData.h"
#include "tests/engine/channels/ChannelFixture.h"
#include "tests/engine/channels/FakePeers.h"
#include "tests/engine/channels/LoopbackCdn.h"
#include "tests/engine/channels/LoopbackHttp.h"
#include "tests/engine/channels/QuietLoopback.h"
#include "tests/engine/channels/live/LiveWindow.h"
#include "tests/support/IoLoop.h"
#include "tests/support/TestSupport.h"

namespace {

using channel_testing::LiveWindow;

class LiveChannelTest : public channel_testing::ChannelFixture<logic::live::Channel> {
  protected:
    void SetUp() override {
        // Channels on the steady clock leave its times in the process-wide upload schedule; other
        // suites run on hand-moved clocks and find it as it was.
        savedGlobal = logic::base::BlockRequestSchedule::global();
    }
    void TearDown() override {
        closeChannel();
        logic::base::BlockRequestSchedule::global() = savedGlobal;
    }
    std::shared_ptr<logic::live::Channel> make(const std::string& address) {
        auto made = services(&protocol::base::Clock::steady());
        made.streamKeys = streamKeys;
        auto live = std::make_shared<logic::live::Channel>(address, made, nullptr);
        live->applyOpenParams(params, json::Value(json::objectValue), {});
        return live;
    }

    protocol::base::ManualClock manualClock;
    logic::base::RequestScheduleGlobal savedGlobal{nullptr};
    // What make() hands the channels it makes.
    const logic::base::StreamKeyTable* streamKeys = nullptr;
    json::Value params{json::objectValue};
};

// Stream key settings for one test, put back as they were afterwards.
class StreamKeySettings {
  public:
    StreamKeySettings(std::map<std::string, std::string> keys, std::string defaultKey)
        : keys_(logic::base::StreamKeyTable::settingKeys),
          defaultKey_(logic::base::StreamKeyTable::settingDefaultKey) {
        logic::base::StreamKeyTable::settingKeys = std::move(keys);
        logic::base::StreamKeyTable::settingDefaultKey = std::move(defaultKey);
    }
    ~StreamKeySettings() {
        logic::base::StreamKeyTable::settingKeys = keys_;
        logic::base::StreamKeyTable::settingDefaultKey = defaultKey_;
    }

  private:
    std::map<std::string, std::string> keys_;
    std::string defaultKey_;
};

TEST(LiveChannelRequest, LiveAddressesAreKnownByStreamParameterOrStreamId) {
    const struct {
        const char* url;
        const char* stream;
        bool live;
    } cases[] = {
        {"http://127.0.0.1/a.m3u8?stream_id=x", nullptr, true},
        {"http://127.0.0.1/a.m3u8", "1", true},
        {"http://127.0.0.1/a.m3u8", "0", false},
        {"http://127.0.0.1/a.m3u8?id=2", nullptr, false},
    };
    for (const auto& c : cases) {
        json::Value params(json::objectValue);
        if (c.stream != nullptr)
            params["stream"] = c.stream;
        EXPECT_EQ(logic::live::Channel::isLiveRequest(c.url, params), c.live) << c.url;
    }
}

TEST_F(LiveChannelTest, TheWindowMovesAndItsSegmentsPlay) {
    LiveWindow window;
    ASSERT_TRUE(window.hls.running());
    ASSERT_TRUE(runUntil([&] { return window.hls.listed() >= 2; }));
    channel = make(window.url());
    channel->liveMetaRefreshInterval = 1000;
    ASSERT_TRUE(channel->open());
    ASSERT_TRUE(runUntil([&] { return channel->answered; }));
    ASSERT_EQ(channel->answerCode, 200) << channel->answerReason;
    EXPECT_TRUE(channel->directMetaMode);
    EXPECT_EQ(channel->livePlayOffset, 60);
    EXPECT_EQ(channel->livePlayMaxTimeLength, 150);
    const auto& segments = channel->metaData().segments;
    ASSERT_FALSE(segments.empty());
    const int64_t firstNewest = segments.back().id;
    // Reloads append what ffmpeg adds; the window's newest segment moves on.
    ASSERT_TRUE(runUntil([&] { return !segments.empty() && segments.back().id >= firstNewest + 3; }));
    EXPECT_GE(channel->metaParseCount, 2);
    json::Value state(json::objectValue);
    channel->stateReport(json::Value(json::objectValue), state);
    EXPECT_EQ(state["liveStreamId"].asString(), "cam1");
    EXPECT_EQ(state["livePlayOffset"].asInt64(), 60);

    const int64_t wanted = segments.back().id;
    std::string data;
    ASSERT_TRUE(runUntil([&] {
        auto got = read(wanted, wanted);
        if (!got.known || got.piece != -1 || got.data.empty())
            return false;
        data = std::move(got.data);
        return true;
    }));
    const auto file = window.folder.path() / "served.ts";
    testing_support::writeFile(file, data);
    std::string probe;
    const std::string ffprobe = testing_support::findTool("ffprobe");
    ASSERT_FALSE(ffprobe.empty());
    EXPECT_EQ(
        testing_support::runCommand(
            ffprobe + " -v error -show_entries stream=codec_name -of csv=p=0 '" + file.string() + "' 2>&1",
            &probe),
        0);
    // Every stream line names the codec and nothing else, no error among them.
    std::istringstream lines(probe);
    int streams = 0;
    for (std::string line; std::getline(lines, line);) {
        if (line.empty())
            continue;
        EXPECT_EQ(line, "h264");
        streams += 1;
    }
    EXPECT_GE(streams, 1);
}

// A live source whose playlist the test replaces; its segments are never served, so they stay incomplete.
class SwitchedPlaylist {
  public:
    SwitchedPlaylist() {
        server.Get("/g/index.m3u8", [this](const httplib::Request&, httplib::Response& response) {
            std::lock_guard<std::mutex> lock(mutex);
            hits += 1;
            response.set_content(text, "application/vnd.apple.mpegurl");
        });
        server.Get("/g/gslb", [this](const httplib::Request&, httplib::Response& response) {
            response.set_content(
                "{\"ercode\":0,\"livesftime\":10,\"curtime\":1000000,\"location\":\"http://127.0.0.1:" +
                    std::to_string(port) + "/g/index.m3u8\"}",
                "application/json");
        });
        serving_ = std::make_unique<channel_testing::Serving>(server);
        port = serving_->port();
    }
    void program(const std::string& id, int64_t firstSegment) {
        std::string playlist = "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:2\n";
        for (int64_t segment = firstSegment; segment < firstSegment + 3; ++segment)
            playlist += "#EXT-ORVU-PROGRAM-ID:" + id + "\n#EXT-ORVU-SEGMENT-ID:" + std::to_string(segment) +
                        "\n#EXTINF:2.000,\n" + id + std::to_string(segment) + ".ts\n";
        std::lock_guard<std::mutex> lock(mutex);
        text = playlist;
    }
    int count() {
        std::lock_guard<std::mutex> lock(mutex);
        return hits;
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port) + "/g/gslb?stream_id=g"; }

    httplib::Server server;
    int port = 0;

  private:
    std::mutex mutex;
    std::string text;
    int hits = 0;
    std::unique_ptr<channel_testing::Serving> serving_;
};

// A live window of pattern segments on 127.0.0.1 whose oldest segment is held back until the test
// lets it go, so that what the channel asks the CDN for next stays queued; logs every segment asked.
class HeldLiveCdn {
  public:
    explicit HeldLiveCdn(int count)
        : segments_(channel_testing::patternSegments(count, kPieceBytes * 3, 2.0)) {
        const auto now = static_cast<long long>(std::time(nullptr));
        playlist_ =
            "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:2\n#EXT-X-MEDIA-SEQUENCE:0\n"
            "#EXT-ORVU-PROGRAM-ID:p1\n";
        int64_t pieceId = 1;
        for (int i = 0; i < count; ++i) {
            playlist_ += "#EXT-ORVU-SEGMENT-ID:" + std::to_string(i) +
                         "\n#EXT-ORVU-START-TIME:" + std::to_string(now - 2 * (count - i)) + "\n";
            const std::string& data = segments_[static_cast<size_t>(i)].data;
            for (size_t offset = 0; offset < data.size(); offset += kPieceBytes)
                playlist_ +=
                    "#EXT-ORVU-CKS:PN=" + std::to_string(pieceId++) + ",SZ=" + std::to_string(kPieceBytes) +
                    ",CKS=" + std::to_string(channel_testing::tsChecksum(data.substr(offset, kPieceBytes))) +
                    "\n";
            playlist_ += "#EXTINF:2.000,\n" + segments_[static_cast<size_t>(i)].name + "\n";
        }
        server_.Get("/live/index.m3u8", [this](const httplib::Request&, httplib::Response& response) {
            response.set_content(playlist_, "application/vnd.apple.mpegurl");
        });
        server_.Get(R"(/live/seg(\d+)\.ts)",
                    [this](const httplib::Request& request, httplib::Response& response) {
                        const auto index = static_cast<size_t>(std::stoul(request.matches[1].str()));
                        std::unique_lock<std::mutex> lock(mutex_);
                        log_.push_back(static_cast<int64_t>(index));
                        if (index == 0)
                            released_.wait(lock, [this] { return open_; });
                        if (index >= segments_.size()) {
                            response.status = 404;
                            return;
                        }
                        response.set_content(segments_[index].data, "video/mp2t");
                    });
        serving_ = std::make_unique<channel_testing::Serving>(server_);
    }
    ~HeldLiveCdn() { release(); }
    void release() {
        std::lock_guard<std::mutex> lock(mutex_);
        open_ = true;
        released_.notify_all();
    }
    std::vector<int64_t> log() {
        std::lock_guard<std::mutex> lock(mutex_);
        return log_;
    }
    std::string url() const {
        return "http://127.0.0.1:" + std::to_string(serving_->port()) + "/live/index.m3u8?stream_id=p1";
    }
    static constexpr size_t kPieceBytes = 188 * 40;

  private:
    std::vector<channel_testing::Segment> segments_;
    std::string playlist_;
    httplib::Server server_;
    std::mutex mutex_;
    std::condition_variable released_;
    bool open_ = false;
    std::vector<int64_t> log_;
    std::unique_ptr<channel_testing::Serving> serving_;
};

// Before the player's first request the channel asks the CDN from the window's oldest segment on; the
// player starts nearer the newest. What is still queued behind the player's segment is taken back and
// never fetched.
TEST_F(LiveChannelTest, ThePlayersFirstRequestTakesBackTheQueuedSegmentsBehindIt) {
    HeldLiveCdn cdn(12);
    channel = make(cdn.url());
    ASSERT_TRUE(channel->open());
    ASSERT_TRUE(
        runUntil([&] { return channel->answered && !channel->stablePeers.empty() && !cdn.log().empty(); }));
    ASSERT_EQ(channel->answerCode, 200) << channel->answerReason;
    auto node = channel->stablePeers.front();
    // The oldest segment is on its way and more are queued behind it.
    ASSERT_GT(node->pendingRequestCount, 3 * 3);

    constexpr int64_t kPlayerStart = 5;
    EXPECT_FALSE(read(kPlayerStart, kPlayerStart).data.size() > 0);
    cdn.release();
    const auto& segments = channel->metaData().segments;
    ASSERT_TRUE(runUntil([&] {
        const auto* segment = channel->metaData().findSegment(kPlayerStart + 1);
        return segment != nullptr && segment->completedTime > 0;
    }));
    ASSERT_FALSE(segments.empty());
    const auto log = cdn.log();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front(), 0);
    for (size_t i = 1; i < log.size(); ++i)
        EXPECT_GE(log[i], kPlayerStart) << "segment " << log[i] << " behind the player was fetched";
}

// The one CDN node fetches a range at a time: pre-fetches of newer segments queued there while the
// player's segment is incomplete are taken back, so that the player's segment goes next; once the urgent
// segments are in, the random pass asks for the taken-back pieces again.
TEST_F(LiveChannelTest, AnIncompleteUrgentSegmentIsNotQueuedBehindPrefetchesOfNewerOnes) {
    HeldLiveCdn cdn(12);
    channel = make(cdn.url());
    // A stable window of two segments, so that the first pass queues only the oldest two.
    channel->context().p2pUrgentSize = 2;
    ASSERT_TRUE(channel->open());
    ASSERT_TRUE(
        runUntil([&] { return channel->answered && !channel->stablePeers.empty() && !cdn.log().empty(); }));
    ASSERT_EQ(channel->answerCode, 200) << channel->answerReason;
    auto node = channel->stablePeers.front();

    // The player starts at a segment nobody asked for yet; the node is still busy with the oldest.
    constexpr int64_t kPlayerStart = 5;
    EXPECT_TRUE(read(kPlayerStart, kPlayerStart).data.empty());
    ASSERT_EQ(channel->urgentSegmentId, kPlayerStart);
    ASSERT_GT(node->pendingRequestCount, 0);
    // Pre-fetches of newer segments queued at the node behind the oldest, as the random pass sends them.
    const std::vector<int64_t> far = {9, 10, 11};
    const int64_t at = channel->now();
    for (const int64_t id : far) {
        auto* segment = channel->metaData().findSegment(id);
        ASSERT_NE(segment, nullptr) << id;
        protocol::base::Message message;
        for (auto& piece : segment->pieces) {
            piece.receiveByStable = true;
            piece.receiveStartTime = at;
            message.requests.push_back(logic::base::SourceChannel::pieceRequest(1, *segment, piece));
        }
        channel->sendStableRequests(at, node, id, message);
    }
    channel->liveRandomFetchIndex = far.back();
    channel->schedule(false);

    cdn.release();
    ASSERT_TRUE(runUntil([&] {
        const auto* segment = channel->metaData().findSegment(kPlayerStart);
        return segment != nullptr && segment->completedTime > 0;
    }));
    auto log = cdn.log();
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[0], 0);
    EXPECT_EQ(log[1], kPlayerStart) << "the player's segment waited behind segment " << log[1];

    // With the urgent segments in and the node idle, the random pass asks for the pieces again.
    ASSERT_TRUE(runUntil([&] {
        channel->countUrgentIncomplete();
        return channel->urgentIncompleteCount == 0 && node->pendingRequestCount == 0;
    }));
    channel->context().p2pFetchRate = 1.0;
    // The pass sends a segment to the one node at a time; it goes on whenever the node is idle again.
    ASSERT_TRUE(runUntil([&] {
        if (node->pendingRequestCount == 0)
            channel->randomFetch(channel->urgentIndex);
        return std::all_of(far.begin(), far.end(), [&](int64_t id) {
            const auto* segment = channel->metaData().findSegment(id);
            return segment != nullptr && segment->completedTime > 0;
        });
    }));
    log = cdn.log();
    for (const int64_t id : far)
        EXPECT_EQ(std::count(log.begin(), log.end(), id), 1) << "segment " << id;
}

TEST_F(LiveChannelTest, AChangedProgrammeWaitsForTheOldOneToPlayOut) {
    SwitchedPlaylist source;
    source.program("A", 1);
    auto& clock = manualClock;
    clock.advance(1000000);
    channel = std::make_shared<logic::live::Channel>(source.url(), services(&clock), nullptr);
    json::Value params(json::objectValue);
    params["direct"] = "0";
    channel->applyOpenParams(params, json::Value(json::objectValue), {});
    ASSERT_TRUE(channel->open());
    ASSERT_TRUE(runUntil([&] { return channel->answered; }));
    ASSERT_EQ(channel->answerCode, 200) << channel->answerReason;
    const std::string oldGroup = channel->metaData().p2pGroupId;
    ASSERT_FALSE(oldGroup.empty());
    EXPECT_EQ(channel->livePlayOffset, 10);
    EXPECT_EQ(channel->livePlayMaxTimeLength, 120);
    auto has = [&](int64_t id) { return channel->metaData().findSegment(id) != nullptr; };

    source.program("B", 10);
    const int parsed = channel->metaParseCount;
    clock.advance(3000000);
    ASSERT_TRUE(runUntil([&] { return channel->metaParseCount > parsed; }));
    // Within the grace time, with the old programme's segments still to fetch, the old group plays on.
    EXPECT_EQ(channel->metaData().p2pGroupId, oldGroup);
    EXPECT_GT(channel->liveProgramChangeTime, 0);
    EXPECT_TRUE(has(1) && has(3));
    EXPECT_FALSE(channel->liveGroupChanged);

    // The GSLB reload falls due meanwhile and is held back while the programme changes.
    clock.advance(120000000);
    io.restart();
    io.poll();
    EXPECT_EQ(channel->gslbReloadTimes, 0);
    const int before = channel->metaParseCount;
    clock.advance(3000000);
    ASSERT_TRUE(runUntil([&] { return channel->metaParseCount > before; }));
    EXPECT_NE(channel->metaData().p2pGroupId, oldGroup);
    EXPECT_TRUE(channel->liveGroupChanged);
    EXPECT_EQ(channel->liveProgramChangeTime, 0);
    ASSERT_TRUE(has(10) && has(12));
    // The old programme's segments stay within the window but are no longer shared with peers.
    ASSERT_TRUE(has(1));
    EXPECT_TRUE(channel->metaData().findSegment(1)->cdnOnly);
}

TEST_F(LiveChannelTest, TheStreamSignatureIsKeptUnlessForced) {
    StreamKeySettings settings({{"7", "seven-key"}}, "any-key");
    logic::base::StreamKeyTable table;
    table.fill();
    streamKeys = &table;
    channel = make("http://127.0.0.1:9/live/index?stream_id=cam1&splatid=7&tss=ios&m3v=0");
    channel->liveStreamId = "cam1";
    channel->signStreamUrl(false);
    auto& query = channel->playUrl().query;
    const std::string tm = query.at("tm");
    ASSERT_GT(std::stoll(tm), 300);
    EXPECT_EQ(query.at("key"), core::common::md5Hex("cam1," + tm + ",seven-key", false));
    EXPECT_EQ(query.at("tss"), "ios");
    EXPECT_EQ(query.at("m3v"), "1");
    EXPECT_EQ(query.at("mslice"), "5");
    EXPECT_EQ(query.at("utp"), "701");
    query["tm"] = "5";
    channel->signStreamUrl(false);
    EXPECT_EQ(query.at("tm"), "5");
    channel->signStreamUrl(true);
    EXPECT_NE(query.at("tm"), "5");
    EXPECT_EQ(query.at("key"), core::common::md5Hex("cam1," + query.at("tm") + ",seven-key", false));
    query.erase("splatid");
    channel->signStreamUrl(true);
    EXPECT_EQ(query.at("key"), core::common::md5Hex("cam1," + query.at("tm") + ",any-key", false));
}

// The maker's GSLB on 127.0.0.1, checking the live "tm"/"key" signature with keys of its own as the
// stream services do and refusing a wrong one with 403, and the three-segment live playlist it names.
class SignatureCheckingGslb {
  public:
    SignatureCheckingGslb(std::map<std::string, std::string> keys, std::string defaultKey)
        : keys_(std::move(keys)), defaultKey_(std::move(defaultKey)) {
        server.Get("/s/gslb", [this](const httplib::Request& request, httplib::Response& response) {
            auto known = keys_.find(request.get_param_value("splatid"));
            const std::string key = known == keys_.end() ? defaultKey_ : known->second;
            const std::string tm = request.get_param_value("tm");
            const bool valid =
                !tm.empty() &&
                request.get_param_value("key") ==
                    core::common::md5Hex(request.get_param_value("stream_id") + "," + tm + "," + key, false);
            {
                std::lock_guard<std::mutex> lock(mutex_);
                (valid ? accepted_ : refused_) += 1;
            }
            if (!valid) {
                response.status = 403;
                return;
            }
            response.set_content(
                "{\"ercode\":0,\"livesftime\":10,\"curtime\":1000000,\"location\":\"http://"
                "127.0.0.1:" +
                    std::to_string(port) + "/s/index.m3u8\"}",
                "application/json");
        });
        server.Get("/s/index.m3u8", [this](const httplib::Request& request, httplib::Response& response) {
            {
                std::lock_guard<std::mutex> lock(mutex_);
                playlistRequests_.push_back(request.params);
            }
            std::string playlist = "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:2\n";
            for (int segment = 1; segment <= 3; ++segment)
                playlist += "#EXT-ORVU-SEGMENT-ID:" + std::to_string(segment) + "\n#EXTINF:2.000,\ns" +
                            std::to_string(segment) + ".ts\n";
            response.set_content(playlist, "application/vnd.apple.mpegurl");
        });
        serving_ = std::make_unique<channel_testing::Serving>(server);
        port = serving_->port();
    }
    std::string url(const std::string& platform) const {
        return "http://127.0.0.1:" + std::to_string(port) + "/s/gslb?stream_id=cam1&splatid=" + platform;
    }
    int accepted() {
        std::lock_guard<std::mutex> lock(mutex_);
        return accepted_;
    }
    int refused() {
        std::lock_guard<std::mutex> lock(mutex_);
        return refused_;
    }
    // The query of every playlist request.
    std::vector<httplib::Params> playlistRequests() {
        std::lock_guard<std::mutex> lock(mutex_);
        return playlistRequests_;
    }

    httplib::Server server;
    int port = 0;

  private:
    std::map<std::string, std::string> keys_;
    std::string defaultKey_;
    std::mutex mutex_;
    int accepted_ = 0;
    int refused_ = 0;
    std::vector<httplib::Params> playlistRequests_;
    std::unique_ptr<channel_testing::Serving> serving_;
};

TEST_F(LiveChannelTest, TheGslbAcceptsTheSignatureMadeWithTheManagersStreamKeys) {
    // The engine's key for platform 8 is out of date with the service's.
    StreamKeySettings settings({{"7", "seven-key"}, {"8", "stale-key"}}, "any-key");
    SignatureCheckingGslb gslb({{"7", "seven-key"}, {"8", "eight-key"}}, "any-key");
    const struct {
        const char* platform;
        bool managerOpen;
        bool accepted;
    } cases[] = {
        {"7", true, true},
        {"9", true, true},
        {"8", true, false},
        // A closed manager has emptied its table.
        {"7", false, false},
    };
    params["direct"] = "0";
    for (const auto& c : cases) {
        logic::base::Manager manager(io, enviroment);
        ASSERT_TRUE(manager.initialize());
        if (!c.managerOpen)
            manager.exit();
        streamKeys = &manager.streamKeys();
        const int accepted = gslb.accepted();
        const int refused = gslb.refused();
        const size_t playlistsBefore = gslb.playlistRequests().size();
        channel = make(gslb.url(c.platform));
        ASSERT_TRUE(channel->open());
        ASSERT_TRUE(runUntil([&] { return gslb.accepted() + gslb.refused() > accepted + refused; }))
            << c.platform;
        EXPECT_EQ(gslb.accepted() - accepted, c.accepted ? 1 : 0) << c.platform;
        if (!c.accepted) {
            // Every try is refused alike, and the open fails on the one after the hundredth.
            ASSERT_TRUE(runUntil([&] { return channel->answered; })) << c.platform;
            EXPECT_EQ(channel->answerCode, 500) << c.platform;
            EXPECT_EQ(gslb.refused() - refused, 101) << c.platform;
            EXPECT_EQ(gslb.accepted() - accepted, 0) << c.platform;
        } else {
            EXPECT_EQ(gslb.refused() - refused, 0) << c.platform;
            ASSERT_TRUE(runUntil([&] { return channel->answered; })) << c.platform;
            EXPECT_EQ(channel->answerCode, 200) << channel->answerReason;
            // The maker's own playlist request carries the live time and the engine signature.
            const auto requests = gslb.playlistRequests();
            ASSERT_GT(requests.size(), playlistsBefore);
            for (const char* key : {"abtimeshift", "vrnrnd", "vrntm", "vrnkey"})
                EXPECT_EQ(requests[playlistsBefore].count(key), 1u) << key;
        }
        closeChannel();
    }
}

TEST_F(LiveChannelTest, RandomPrefetchFollowsTheFetchRateAndStopsAtAPieceInFlight) {
    channel = make("http://127.0.0.1:9/live/index?stream_id=cam1");
    auto& meta = channel->metaData();
    meta.channelType = 1;
    for (int64_t id = 0; id < 3; ++id) {
        core::tarnel::MetaSegment segment;
        segment.id = id;
        segment.duration = 2000;
        segment.size = 4000;
        for (int64_t p = 0; p < 4; ++p) {
            core::tarnel::MetaPiece piece;
            piece.id = id * 4 + p + 1;
            piece.type = 1;
            piece.size = 1000;
            piece.shareRandom = static_cast<int32_t>(p * 30);
            segment.pieces.push_back(piece);
        }
        meta.segments.push_back(segment);
    }
    meta.reindex();
    // A CDN protocol that opens nothing: the test makes its sessions.
    channel_testing::FakeManager manager(io, channel.get(), protocol::base::Clock::steady(),
                                         protocol::base::kProtocolCdn);
    std::vector<std::shared_ptr<channel_testing::RecordingSession>> sessions;
    auto addPeers = [&] {
        channel->stablePeers.clear();
        sessions.clear();
        for (int i = 0; i < 3; ++i) {
            sessions.push_back(
                std::make_shared<channel_testing::RecordingSession>(&manager, "cdn-" + std::to_string(i)));
            auto peer = std::make_shared<logic::base::Peer>();
            peer->session = sessions.back();
            channel->stablePeers.push_back(peer);
        }
    };
    auto requested = [&] {
        size_t count = 0;
        for (const auto& session : sessions)
            for (const auto& message : session->sent)
                count += message.requests.size();
        return count;
    };
    const struct {
        double rate;
        int32_t fetched;
    } cases[] = {{0.0, 0}, {0.35, 6}, {1.0, 12}};
    for (const auto& c : cases) {
        addPeers();
        meta.resetPieceTransfers();
        channel->liveRandomFetchIndex = -1;
        channel->context().p2pFetchRate = c.rate;
        EXPECT_EQ(channel->randomFetch(0), c.fetched) << c.rate;
        EXPECT_EQ(requested(), static_cast<size_t>(c.fetched)) << c.rate;
    }

    // A piece the stable peer is still receiving holds back every stable request of the pass.
    addPeers();
    meta.resetPieceTransfers();
    auto& first = meta.segments[0].pieces[0];
    first.receiveByStable = true;
    first.receiveStartTime = channel->now();
    EXPECT_EQ(channel->scheduleStablePeer(0), 0);
    EXPECT_EQ(requested(), 0u);
    first.receiveStartTime = channel->now() - 60000000;
    EXPECT_GT(channel->scheduleStablePeer(0), 0);
    EXPECT_GT(requested(), 0u);
}

// A newcomer's peers hold the window ahead of its player. Until one of them has told what it holds,
// the schedule pre-fetches nothing from the CDN; then only what no peer announced.
TEST_F(LiveChannelTest, RandomPrefetchWaitsForThePeersRanges) {
    auto made = services(&protocol::base::Clock::steady());
    made.nodePoolMaker = [&](logic::base::SourceChannel& owner) {
        return std::make_shared<channel_testing::ManagerlessPool>(
            enviroment, owner.context(), owner.metaData(), io, &owner, protocol::base::Clock::steady());
    };
    channel =
        std::make_shared<logic::live::Channel>("http://127.0.0.1:9/live/index?stream_id=cam1", made, nullptr);
    channel->applyOpenParams(params, json::Value(json::objectValue), {});
    ASSERT_TRUE(channel->open());
    ASSERT_TRUE(channel->nodePool()->open());
    auto& meta = channel->metaData();
    meta.channelType = 1;
    constexpr int64_t kPieces = 4;
    for (int64_t id = 0; id < 6; ++id) {
        core::tarnel::MetaSegment segment;
        segment.id = id;
        segment.duration = 2000;
        segment.size = 4000;
        for (int64_t p = 0; p < kPieces; ++p) {
            core::tarnel::MetaPiece piece;
            piece.id = id * kPieces + p + 1;
            piece.type = 1;
            piece.size = 1000;
            // The player's two segments are in.
            piece.completedTime = id < 2 ? 1 : 0;
            segment.pieces.push_back(piece);
        }
        segment.completedTime = id < 2 ? 1 : 0;
        meta.segments.push_back(segment);
    }
    meta.reindex();
    channel->urgentSegmentId = 0;
    channel->context().p2pUrgentSize = 2;
    channel->context().p2pFetchRate = 1.0;
    channel_testing::FakeManager cdnManager(io, channel.get(), protocol::base::Clock::steady(),
                                            protocol::base::kProtocolCdn);
    channel_testing::FakeManager peerManager(io, channel.get(), protocol::base::Clock::steady(),
                                             protocol::base::kProtocolWebsocket);
    auto node = std::make_shared<channel_testing::RecordingSession>(&cdnManager, "cdn-1");
    auto peer = std::make_shared<channel_testing::RecordingSession>(&peerManager, "peer-1");
    channel->onProtocolSessionOpen(node);
    channel->onProtocolSessionOpen(peer);
    ASSERT_EQ(channel->stablePeers.size(), 1u);
    ASSERT_EQ(channel->otherPeers.size(), 1u);
    const auto askedOf = [](const channel_testing::RecordingSession& session) {
        std::vector<int64_t> segments;
        for (const auto& message : session.sent)
            for (const auto& request : message.requests)
                if (request.pieceId > 0 && (segments.empty() || segments.back() != request.segmentId))
                    segments.push_back(request.segmentId);
        return segments;
    };

    channel->schedule(false);
    EXPECT_EQ(askedOf(*node), std::vector<int64_t>{});

    // The peer holds the next two segments; the two after them are nobody's yet.
    protocol::base::Message ranges;
    protocol::base::MessageRange held;
    held.pieceType = 1;
    held.firstPieceId = 2 * kPieces + 1;
    held.pieceCount = 2 * kPieces;
    ranges.ranges.push_back(held);
    channel->onProtocolSessionMessage(peer, ranges);
    channel->schedule(false);
    // The one CDN node takes the first segment nobody announced; it is busy for the next one.
    EXPECT_EQ(askedOf(*node), (std::vector<int64_t>{4}));
}

TEST_F(LiveChannelTest, ExpiredSegmentsLeaveTheWindowOnlyPastItsLength) {
    channel = make("http://127.0.0.1:9/live/index.m3u8?stream_id=cam1");
    auto& meta = channel->metaData();
    meta.channelType = 1;
    for (int64_t id = 0; id < 10; ++id) {
        core::tarnel::MetaSegment segment;
        segment.id = id;
        segment.startTime = id * 20000;
        segment.duration = 20000;
        meta.segments.push_back(segment);
    }
    meta.reindex();
    channel->livePlayMaxTimeLength = 200;
    channel->removeExpiredSegments();
    EXPECT_EQ(meta.segments.size(), 10u);
    channel->livePlayMaxTimeLength = 120;
    channel->removeExpiredSegments();
    ASSERT_EQ(meta.segments.size(), 6u);
    EXPECT_EQ(meta.segments.front().id, 4);
}

TEST_F(LiveChannelTest, TheNextNodeTakesOverAfterAFailure) {
    channel = make("http://127.0.0.1:9/live/index?stream_id=cam1");
    channel->context().gslbResponse = json::Value(json::objectValue);
    const struct {
        std::vector<std::string> nodes;
        std::string current;
        std::string next;
    } cases[] = {
        {{"http://127.0.0.1:1/a.m3u8"}, "http://127.0.0.1:1/a.m3u8", "http://127.0.0.1:1/a.m3u8"},
        {{"http://127.0.0.1:1/a.m3u8", "http://127.0.0.1:2/b.m3u8"},
         "http://127.0.0.1:1/a.m3u8",
         "http://127.0.0.1:2/b.m3u8"},
        {{"", "http://127.0.0.1:1/a.m3u8", "http://127.0.0.1:3/c.m3u8"},
         "http://127.0.0.1:1/a.m3u8",
         "http://127.0.0.1:3/c.m3u8"},
    };
    for (const auto& c : cases) {
        json::Value nodes(json::arrayValue);
        for (const auto& location : c.nodes) {
            json::Value node(json::objectValue);
            node["location"] = location;
            nodes.append(node);
        }
        channel->context().gslbResponse["nodelist"] = nodes;
        channel->liveMetaFailCount = 0;
        channel->liveMetaUrl = c.current;
        channel->switchMetaSource();
        EXPECT_EQ(channel->liveMetaUrl, c.next) << c.nodes.size();
        EXPECT_EQ(channel->liveMetaFailCount, 1u);
    }
}

}  // namespace
