#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <boost/asio/io_context.hpp>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/channels/base/BlockRequestSchedule.h"
#include "engine/channels/base/Peer.h"
#include "engine/channels/base/PieceIntake.h"
#include "engine/channels/base/RequestScheduleGlobal.h"
#include "engine/channels/base/StatData.h"
#include "engine/channels/vod/VodChannel.h"
#include "engine/front/common/Md5.h"
#include "engine/front/storage/CacheBucket.h"
#include "engine/front/storage/MemoryBucket.h"
#include "engine/protocols/base/Clock.h"
#include "engine/protocols/base/Manager.h"
#include "engine/protocols/base/Message.h"
#include "engine/protocols/base/Pool.h"
#include "engine/protocols/base/Protocol.h"
#include "engine/protocols/base/Session.h"
#include "engine/tools/reports/ClientTraffic.h"
#include "engine/transport/Context.h"
#include "engine/transport/Enviroment.h"
#include "engine/transport/playlist/MetaData.h"
#include "tests/engine/channels/ChannelFixture.h"
#include "tests/engine/channels/FakePeers.h"
#include "tests/engine/channels/LoopbackCdn.h"
#include "tests/engine/channels/LoopbackHttp.h"
#include "tests/engine/channels/QuietLoopback.h"
#include "tests/support/IoLoop.h"
#include "tests/support/TestSupport.h"

namespace {

using channel_testing::LoopbackCdn;

class Events : public logic::base::EventListener {
  public:
    void onChannelEvent(const std::shared_ptr<logic::base::Channel>& channel, int64_t segmentId,
                        int32_t) override {
        if (segmentId >= 0) {
            pieces += 1;
            return;
        }
        answers += 1;
        if (auto source = std::dynamic_pointer_cast<logic::base::SourceChannel>(channel))
            answeredSegments.push_back(source->metaData().segments.size());
    }
    int answers = 0;
    int pieces = 0;
    // The playlist's segment count at each answer.
    std::vector<size_t> answeredSegments;
};

// A report service on 127.0.0.1 keeping the form of every POST by path and act.
class ReportRecorder {
  public:
    struct Report {
        std::string target;
        std::map<std::string, std::string> fields;
    };
    ReportRecorder() {
        server_.Post(".*", [this](const httplib::Request& request, httplib::Response& response) {
            Report report;
            report.target = request.target;
            size_t position = 0;
            const std::string& body = request.body;
            while (position < body.size()) {
                size_t next = body.find('&', position);
                if (next == std::string::npos)
                    next = body.size();
                const std::string pair = body.substr(position, next - position);
                const size_t equals = pair.find('=');
                report.fields[pair.substr(0, equals)] =
                    equals == std::string::npos ? std::string() : pair.substr(equals + 1);
                position = next + 1;
            }
            response.set_content("ok", "text/plain");
            std::lock_guard<std::mutex> lock(mutex_);
            reports_.push_back(std::move(report));
        });
        serving_ = std::make_unique<channel_testing::Serving>(server_);
    }
    std::string address() const { return "127.0.0.1:" + std::to_string(serving_->port()); }
    std::vector<Report> reportsTo(const std::string& target) {
        std::lock_guard<std::mutex> lock(mutex_);
        std::vector<Report> found;
        for (const auto& report : reports_)
            if (report.target == target)
                found.push_back(report);
        return found;
    }

  private:
    httplib::Server server_;
    std::mutex mutex_;
    std::vector<Report> reports_;
    std::unique_ptr<channel_testing::Serving> serving_;
};

// A node pool whose protocols cannot be set up.
class FailingPool : public protocol::base::Pool {
  public:
    using Pool::Pool;
    bool open() override {
        opens += 1;
        return false;
    }
    int opens = 0;
};

class VodChannelTest : public channel_testing::ChannelFixture<logic::vod::Channel> {
  protected:
    void SetUp() override {
        // Clock readings of 0 mean "never" to the playlist model.
        clock.advance(1'000'000);
        defaultBucket->open();
    }

    std::shared_ptr<logic::vod::Channel> open(const std::string& address,
                                              json::Value params = json::Value(json::objectValue)) {
        auto services = this->services(&clock);
        services.defaultBucket = defaultBucket;
        services.cacheBucket = cache;
        services.nodePoolMaker = nodePoolMaker;
        auto made = std::make_shared<logic::vod::Channel>(address, services, &events);
        made->applyOpenParams(params, json::Value(json::objectValue), {});
        EXPECT_TRUE(made->open());
        return made;
    }

    bool runUntil(const std::function<bool()>& done) {
        return ChannelFixture::runUntil(done, std::chrono::seconds(60));
    }

    // Opens `address` on a node pool that opens no protocol of its own, with an urgent size of 2 s: the
    // test hands the channel its CDN nodes and peers.
    void openOnManagerlessPool(const std::string& address) {
        nodePoolMaker = [&](logic::base::SourceChannel& made) {
            return std::make_shared<channel_testing::ManagerlessPool>(enviroment, made.context(),
                                                                      made.metaData(), io, &made, clock);
        };
        channel = open(address);
        ASSERT_TRUE(runUntil([&] { return channel->answered; }));
        channel->context().p2pUrgentSize = 2;
    }

    // `peer` tells the channel it holds pieces 1 to `count` of the segments.
    void announcePieces(const std::shared_ptr<protocol::base::Session>& peer, int64_t count) {
        protocol::base::Message ranges;
        protocol::base::MessageRange all;
        all.pieceType = 1;
        all.firstPieceId = 1;
        all.pieceCount = count;
        ranges.ranges.push_back(all);
        channel->onProtocolSessionMessage(peer, ranges);
    }

    // A peer session open on the channel that holds pieces 1 to 12 of the segments, with nothing asked of
    // it yet.
    std::shared_ptr<channel_testing::RecordingSession> announcingPeer(channel_testing::FakeManager& manager,
                                                                      const char* name) {
        auto peer = std::make_shared<channel_testing::RecordingSession>(&manager, name);
        channel->onProtocolSessionOpen(peer);
        announcePieces(peer, 12);
        peer->sent.clear();
        return peer;
    }

    // Reads every segment whole through the channel, waiting for each to arrive.
    std::vector<std::string> readAll(size_t count) {
        std::vector<std::string> all(count);
        for (size_t i = 0; i < count; ++i) {
            const auto id = static_cast<int64_t>(i);
            bool whole = false;
            runUntil([&] {
                // Time moves on while the player waits, so that requests stuck on a failing node
                // expire and go elsewhere.
                clock.advance(50'000);
                const auto got = read(id, id);
                EXPECT_TRUE(got.known);
                whole = got.piece == -1 && !got.data.empty();
                if (whole)
                    all[i] = got.data;
                return whole;
            });
            EXPECT_TRUE(whole) << "segment " << i;
        }
        return all;
    }

    protocol::base::ManualClock clock;
    // Stands for the disk bucket.
    std::shared_ptr<core::storage::MemoryBucket> defaultBucket =
        std::make_shared<core::storage::MemoryBucket>();
    std::shared_ptr<core::storage::CacheBucket> cache;
    std::function<std::shared_ptr<protocol::base::Pool>(logic::base::SourceChannel&)> nodePoolMaker;
    Events events;
};

constexpr size_t kPiece = 188 * 40;

TEST_F(VodChannelTest, PlaysFromGslbAndTheCdnWithOneRangePerSegment) {
    LoopbackCdn cdn(channel_testing::patternSegments(4, kPiece * 3, 2.0), kPiece);
    channel = open(cdn.gslbUrl());
    EXPECT_EQ(channel->id, core::common::md5Hex(cdn.gslbUrl(), false));
    ASSERT_TRUE(runUntil([&] { return channel->answered; }));
    ASSERT_EQ(channel->answerCode, 200) << channel->answerReason;
    EXPECT_EQ(channel->answerContentType, "application/x-mpegURL");
    EXPECT_NE(channel->answerBody.find("/play/slices/0.ts?id=" + channel->id), std::string::npos);
    EXPECT_EQ(cdn.gslbHits(), 1);

    const auto read = readAll(cdn.segments().size());
    for (size_t i = 0; i < read.size(); ++i)
        EXPECT_TRUE(read[i] == cdn.segments()[i].data) << "segment " << i;
    // The three pieces of a segment merged into one request; covering the whole file it goes out
    // without a Range header.
    // Each segment was asked for once: a node busy with the segment the player waits for is left alone.
    const auto log = cdn.segmentLog();
    ASSERT_EQ(log.size(), cdn.segments().size());
    for (size_t i = 0; i < cdn.segments().size(); ++i) {
        const std::string merged = "seg" + std::to_string(i) + ".ts|";
        EXPECT_NE(std::find(log.begin(), log.end(), merged), log.end()) << merged;
    }
    for (const auto& entry : log)
        EXPECT_EQ(entry.back(), '|') << entry;
    EXPECT_EQ(channel->statData().receiveBytes[1], static_cast<int64_t>(kPiece * 3 * 4));
    EXPECT_EQ(channel->completedSegmentId, 3);
}

// The first schedule pass runs before the selector answers and asks the CDN for the default urgent
// window. When the answer shrinks the urgent size, what the CDN was asked for beyond the new window and
// has not been sent yet is taken back: those segments are left for the peers and cost the CDN nothing.
TEST_F(VodChannelTest, TheSelectorsSmallerUrgentSizeTakesBackQueuedCdnRequests) {
    const struct {
        bool selectorAnswers;
        std::vector<std::string> fetched;
    } cases[] = {
        {false, {"seg0.ts", "seg1.ts", "seg2.ts", "seg3.ts", "seg4.ts", "seg5.ts", "seg6.ts", "seg7.ts"}},
        {true, {"seg0.ts", "seg1.ts"}},
    };
    for (const auto& step : cases) {
        SCOPED_TRACE(step.selectorAnswers ? "the selector answers" : "no selector answer");
        LoopbackCdn cdn(channel_testing::patternSegments(8, kPiece * 3, 2.0), kPiece);
        channel = open(cdn.playlistUrl());
        ASSERT_TRUE(runUntil([&] { return channel->answered && !channel->stablePeers.empty(); }));
        auto node = channel->stablePeers.front();
        channel->onPlayerSegment(true, 0);
        channel->schedule(false);
        ASSERT_EQ(node->pendingRequestCount, 8 * 3);
        if (step.selectorAnswers) {
            channel->context().p2pUrgentSize = 2;
            channel->onProtocolSelectorOpen(0, nullptr);
            EXPECT_EQ(node->pendingRequestCount, 2 * 3);
            // The pieces taken back are free for any peer.
            for (const auto& piece : channel->metaData().segments[2].pieces) {
                EXPECT_FALSE(piece.receiveByStable);
                EXPECT_EQ(piece.receiveStartTime, 0);
            }
        }
        const auto last = static_cast<size_t>(step.fetched.size() - 1);
        ASSERT_TRUE(runUntil([&] {
            return channel->metaData().segments[last].completedTime > 0 && node->pendingRequestCount == 0;
        }));
        std::vector<std::string> fetched;
        for (const auto& entry : cdn.segmentLog())
            fetched.push_back(entry.substr(0, entry.find('|')));
        EXPECT_EQ(fetched, step.fetched);
        EXPECT_EQ(channel->statData().receiveBytes[1],
                  static_cast<int64_t>(kPiece * 3 * step.fetched.size()));
        closeChannel();
    }
}

TEST_F(VodChannelTest, FailingCdnNodesAreSurvived) {
    const struct {
        LoopbackCdn::Mode mode;
        const char* name;
        bool needsSecondNode;
    } cases[] = {{LoopbackCdn::Mode::IgnoreRange, "ignores Range", false},
                 {LoopbackCdn::Mode::ShortBody, "cuts bodies short", true},
                 {LoopbackCdn::Mode::ServerError, "answers 503", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto segments = channel_testing::patternSegments(3, kPiece * 3, 2.0);
        LoopbackCdn primary(segments, kPiece);
        LoopbackCdn second(segments, kPiece);
        primary.addNode(second.playlistUrl());
        primary.setMode(c.mode);
        channel = open(primary.gslbUrl());
        ASSERT_TRUE(runUntil([&] { return channel->answered; }));
        ASSERT_EQ(channel->answerCode, 200);
        const int64_t start = clock.now();
        const auto read = readAll(segments.size());
        for (size_t i = 0; i < read.size(); ++i)
            EXPECT_TRUE(read[i] == segments[i].data) << "segment " << i;
        // Failed pieces went elsewhere at once, long before a range request would time out (30 s).
        EXPECT_LT(clock.now() - start, 30'000'000);
        if (c.needsSecondNode) {
            EXPECT_FALSE(second.segmentLog().empty());
        }
        channel->close();
        channel.reset();
    }
}

// Each failed playlist request is followed by the next at once, on a clock that never moves; the
// failure after the hundredth ends the open.
TEST_F(VodChannelTest, PlaylistFailuresAreRetriedAtOnceAndEndWithTheCode) {
    LoopbackCdn cdn(channel_testing::patternSegments(1, kPiece, 2.0), kPiece);
    cdn.setPlaylistStatus(503);
    channel = open(cdn.playlistUrl());
    EXPECT_TRUE(channel->directMetaMode);
    const int64_t opened = clock.now();
    ASSERT_TRUE(runUntil([&] { return channel->answered; }));
    EXPECT_EQ(clock.now(), opened);
    EXPECT_EQ(channel->metaTryTimes, 101);
    EXPECT_EQ(cdn.playlistHits(), 101);
    EXPECT_EQ(channel->answerCode, 500);
    EXPECT_EQ(channel->answerReason, "Meta Request Failed");
    EXPECT_EQ(channel->answerBody, "Meta Request Failed");
    json::Value state(json::objectValue);
    channel->stateReport(json::Value(json::objectValue), state);
    EXPECT_EQ(state["channelErrorCode"].asInt(), logic::base::SourceChannel::kMetaRequestFailed);
    EXPECT_EQ(state["metaServerResponseCode"].asInt(), 503);
}

TEST_F(VodChannelTest, StateViewsDescribeTheChannel) {
    LoopbackCdn cdn(channel_testing::patternSegments(2, kPiece, 2.0), kPiece);
    channel = open(cdn.playlistUrl());
    ASSERT_TRUE(runUntil([&] { return channel->answered; }));
    json::Value params(json::objectValue);
    json::Value full(json::objectValue);
    channel->stateReport(params, full);
    EXPECT_EQ(full["id"].asString(), channel->id);
    EXPECT_EQ(full["type"].asString(), "vod");
    EXPECT_EQ(full["totalDuration"].asInt64(), 4000);
    EXPECT_TRUE(full.isMember("statData"));
    EXPECT_TRUE(full.isMember("metaData"));
    EXPECT_TRUE(full.isMember("context"));
    params["simple"] = json::Value(true);
    params["gslb"] = json::Value(true);
    json::Value simple(json::objectValue);
    channel->stateReport(params, simple);
    for (const char* key : {"context", "statData", "metaData", "reportTraffic", "stablePeers", "otherPeers"})
        EXPECT_FALSE(simple.isMember(key)) << key;
    EXPECT_TRUE(simple.isMember("gslbData"));

    json::Value compat(json::objectValue);
    channel->olderState(compat);
    EXPECT_EQ(compat["taskid"].asString(), channel->id);
    EXPECT_TRUE(compat["playing"].asBool());

    channel->statData().responseErrors["chk_403"].push_back(std::make_shared<logic::base::ServerErrorInfo>());
    json::Value first(json::objectValue);
    json::Value second(json::objectValue);
    channel->errorState(params, first);
    channel->errorState(params, second);
    EXPECT_TRUE(first["shouldReport"].asBool());
    EXPECT_EQ(first["errors"].size(), 1u);
    EXPECT_FALSE(second["shouldReport"].asBool());
    EXPECT_EQ(second["errors"].size(), 0u);
}

TEST_F(VodChannelTest, AnUnparsablePlaylistAnswers53002) {
    LoopbackCdn cdn(channel_testing::patternSegments(1, kPiece, 2.0), kPiece);
    cdn.setPlaylistText("<html>not a playlist</html>");
    channel = open(cdn.playlistUrl());
    ASSERT_TRUE(runUntil([&] { return channel->answered; }));
    EXPECT_EQ(channel->answerCode, 500);
    EXPECT_EQ(channel->answerReason, "Meta Response Failed");
    EXPECT_EQ(channel->context().channelErrorCode, logic::base::SourceChannel::kMetaResponseFailed);
}

TEST_F(VodChannelTest, SkipPositionMarksTheSkipRange) {
    // Ten segments of 10 s; skip 60 s after the first 15 s.
    LoopbackCdn cdn(channel_testing::patternSegments(10, kPiece, 10.0), kPiece);
    json::Value params(json::objectValue);
    params["skippos"] = json::Value("60");
    params["skipduration"] = json::Value("15");
    channel = open(cdn.playlistUrl(), params);
    ASSERT_TRUE(runUntil([&] { return channel->answered; }));
    EXPECT_EQ(channel->playerSkipPosition, 60000);
    // The first segment ending at or after 15 s is segment 1; the first at or after 75 s is segment 7.
    EXPECT_EQ(channel->playerSkipBeginSegmentId, 3);
    EXPECT_EQ(channel->playerSkipEndSegmentId, 7);
}

TEST_F(VodChannelTest, PlayPositionChoosesTheUrgentSegment) {
    LoopbackCdn cdn(channel_testing::patternSegments(12, kPiece, 10.0), kPiece);
    json::Value params(json::objectValue);
    params["playpos"] = json::Value("95");
    channel = open(cdn.playlistUrl(), params);
    ASSERT_TRUE(runUntil([&] { return channel->answered; }));
    EXPECT_EQ(channel->playerInitialPosition, 95000);
    EXPECT_EQ(channel->urgentSegmentId, 9);
}

TEST_F(VodChannelTest, ThePlayAddressCarriesTheEngineSignature) {
    enviroment.moduleId = "module-7";
    LoopbackCdn cdn(channel_testing::patternSegments(1, kPiece, 2.0), kPiece);
    channel = open(cdn.gslbUrl());
    auto& query = channel->playUrl().query;
    EXPECT_EQ(query["vrn"], "1022");
    EXPECT_EQ(query["vrnid"], "module-7");
    const std::string text =
        query["vrnid"] + "," + query["splatid"] + "," + query["vrn"] + "," + query["vrntm"] + ",";
    EXPECT_EQ(query["vrnkey"],
              core::common::md5Hex(text + logic::base::SourceChannel::signatureSuffix, false));
    EXPECT_EQ(query["format"], "1");
    EXPECT_EQ(query["tss"], "tvts");
    EXPECT_EQ(query["m3v"], "1");
    EXPECT_NE(channel->gslbRequestUrl.find("vrnkey="), std::string::npos);
}

TEST_F(VodChannelTest, APeerGetsOurRangesAndPiecesButCannotPushUnaskedOnes) {
    LoopbackCdn cdn(channel_testing::patternSegments(2, kPiece * 3, 2.0), kPiece);
    channel = open(cdn.gslbUrl());
    ASSERT_TRUE(runUntil([&] { return channel->answered; }));
    readAll(cdn.segments().size());
    // Peers are answered only once the channel has counted its urgent segments complete.
    ASSERT_TRUE(runUntil([&] {
        clock.advance(50'000);
        return channel->urgentIncompleteCount == 0;
    }));

    auto manager = std::make_shared<channel_testing::FakeManager>(io, channel.get(), clock,
                                                                  protocol::base::kProtocolRtmfp);
    auto session = std::make_shared<channel_testing::RecordingSession>(manager.get(), "peer-1");
    channel->onProtocolSessionOpen(session);
    ASSERT_EQ(channel->otherPeers.size(), 1u);
    // Our ranges: the six pieces, numbered 1 to 6, in one run.
    ASSERT_EQ(session->sent.size(), 1u);
    ASSERT_EQ(session->sent[0].ranges.size(), 1u);
    EXPECT_EQ(session->sent[0].ranges[0].pieceType, 1);
    EXPECT_EQ(session->sent[0].ranges[0].firstPieceId, 1);
    EXPECT_EQ(session->sent[0].ranges[0].pieceCount, 6);

    protocol::base::Message ask;
    protocol::base::MessageRequest request;
    request.segmentId = 0;
    request.pieceId = 2;
    request.pieceType = 1;
    ask.requests.push_back(request);
    channel->onProtocolSessionMessage(session, ask);
    // The answer may wait for the upload pacing's next turn.
    ASSERT_TRUE(runUntil([&] { return session->sent.size() >= 2; }));
    ASSERT_EQ(session->sent.size(), 2u);
    ASSERT_EQ(session->sent[1].responses.size(), 1u);
    EXPECT_TRUE(session->sent[1].responses[0].data == cdn.segments()[0].data.substr(kPiece, kPiece));

    // A piece nobody asked this peer for is not stored, however well it is formed.
    protocol::base::Message push;
    protocol::base::MessageResponse response;
    response.segmentId = 1;
    response.pieceId = 4;
    response.pieceType = 1;
    response.data = std::string(kPiece, 'x');
    push.responses.push_back(response);
    channel->onProtocolSessionMessage(session, push);
    EXPECT_EQ(channel->otherPeers.front()->totalInvalidErrors, 1);
    const auto got = read(1, -1, 0);
    ASSERT_TRUE(got.known);
    EXPECT_TRUE(got.data == cdn.segments()[1].data.substr(0, kPiece));

    channel->onProtocolSessionClose(session);
    EXPECT_TRUE(channel->otherPeers.empty());
}

TEST_F(VodChannelTest, ARequestFloodIsAnsweredOncePerPieceWithinTheAnswerCaps) {
    constexpr size_t kBigPiece = 188 * 5600;
    LoopbackCdn cdn(channel_testing::patternSegments(2, kBigPiece * 3, 2.0), kBigPiece);
    channel = open(cdn.gslbUrl());
    ASSERT_TRUE(runUntil([&] { return channel->answered; }));
    readAll(cdn.segments().size());
    ASSERT_TRUE(runUntil([&] {
        clock.advance(50'000);
        return channel->urgentIncompleteCount == 0;
    }));
    channel->context().p2pUploadLimit = false;
    auto manager = std::make_shared<channel_testing::FakeManager>(io, channel.get(), clock,
                                                                  protocol::base::kProtocolWebsocket);
    auto session = std::make_shared<channel_testing::RecordingSession>(manager.get(), "peer-1");
    channel->onProtocolSessionOpen(session);

    auto request = [](int64_t segmentId, int64_t pieceId) {
        protocol::base::MessageRequest item;
        item.segmentId = segmentId;
        item.pieceId = pieceId;
        item.pieceType = 1;
        return item;
    };
    struct Case {
        const char* name;
        std::vector<protocol::base::MessageRequest> requests;
        std::vector<int64_t> answeredIds;
        bool withData;
    };
    std::vector<Case> cases(3);
    cases[0] = {"one piece asked 100 times, by segment and by piece alone", {}, {2}, true};
    for (int i = 0; i < 100; ++i)
        cases[0].requests.push_back(request(i % 2 == 0 ? 0 : -1, 2));
    // Four pieces pass the answer's byte cap; the fifth and sixth are not read.
    cases[1] = {"every piece", {}, {1, 2, 3, 4}, true};
    for (int64_t id = 1; id <= 6; ++id)
        cases[1].requests.push_back(request(id <= 3 ? 0 : 1, id));
    cases[2] = {"a hundred unknown pieces", {}, {}, false};
    for (int64_t id = 1000; id < 1100; ++id) {
        cases[2].requests.push_back(request(-1, id));
        if (cases[2].answeredIds.size() < 32)
            cases[2].answeredIds.push_back(id);
    }
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        const size_t before = session->sent.size();
        protocol::base::Message ask;
        ask.requests = item.requests;
        channel->onProtocolSessionMessage(session, ask);
        ASSERT_EQ(session->sent.size(), before + 1);
        const auto& responses = session->sent.back().responses;
        ASSERT_EQ(responses.size(), item.answeredIds.size());
        for (size_t i = 0; i < responses.size(); ++i) {
            EXPECT_EQ(responses[i].pieceId, item.answeredIds[i]);
            const int64_t id = item.answeredIds[i];
            if (item.withData)
                EXPECT_TRUE(responses[i].data ==
                            cdn.segments()[static_cast<size_t>((id - 1) / 3)].data.substr(
                                static_cast<size_t>((id - 1) % 3) * kBigPiece, kBigPiece));
            else
                EXPECT_TRUE(responses[i].data.empty());
        }
    }
}

TEST_F(VodChannelTest, AnswersToPeersArePacedByTheAllowedUploadSpeed) {
    // The schedule is process-wide: start from a fresh one whatever earlier tests left in it, with no
    // speed detection, which would hold answers back while the channel plays.
    auto& global = logic::base::BlockRequestSchedule::global();
    const auto savedGlobal = global;
    global = logic::base::RequestScheduleGlobal(nullptr);
    global.detectionEnabled = false;
    LoopbackCdn cdn(channel_testing::patternSegments(1, kPiece * 3, 2.0), kPiece);
    channel = open(cdn.gslbUrl());
    ASSERT_TRUE(runUntil([&] { return channel->answered; }));
    readAll(cdn.segments().size());
    // Peers are answered only once the channel has counted its urgent segments complete.
    ASSERT_TRUE(runUntil([&] {
        clock.advance(50'000);
        return channel->urgentIncompleteCount == 0;
    }));
    // 30 000 bytes/s is below the reserve threshold: half of it, 15 000 bytes/s, is allowed.
    global.uplinkEstimate = 30000;
    global.nextSendTime = 0;
    channel->context().p2pUploadLimit = true;

    auto manager = std::make_shared<channel_testing::FakeManager>(io, channel.get(), clock,
                                                                  protocol::base::kProtocolRtmfp);
    auto session = std::make_shared<channel_testing::RecordingSession>(manager.get(), "peer-1");
    channel->onProtocolSessionOpen(session);
    const size_t before = session->sent.size();
    auto ask = [&](int64_t pieceId) {
        protocol::base::Message message;
        protocol::base::MessageRequest request;
        request.segmentId = 0;
        request.pieceId = pieceId;
        request.pieceType = 1;
        message.requests.push_back(request);
        channel->onProtocolSessionMessage(session, message);
    };
    ask(1);
    ask(2);
    // The first answer goes out at once; the second waits for the first to be out at the paced speed.
    ASSERT_EQ(session->sent.size(), before + 1);
    const int64_t due = static_cast<int64_t>(kPiece) * 1000000 / 15000;
    clock.advance(due - 100000);
    io.restart();
    io.poll();
    EXPECT_EQ(session->sent.size(), before + 1);
    clock.advance(100000);
    ASSERT_TRUE(runUntil([&] { return session->sent.size() == before + 2; }));
    EXPECT_TRUE(session->sent.back().responses[0].data == cdn.segments()[0].data.substr(kPiece, kPiece));
    global = savedGlobal;
}

TEST_F(VodChannelTest, SegmentsAreReadFromTheBucketTheyWereStoredIn) {
    for (bool memoryOnly : {false, true}) {
        SCOPED_TRACE(memoryOnly ? "memory only" : "default bucket");
        enviroment.vodStorageMemoryOnly = memoryOnly;
        LoopbackCdn cdn(channel_testing::patternSegments(2, kPiece, 2.0), 0);
        channel = open(cdn.playlistUrl());
        ASSERT_TRUE(runUntil([&] { return channel->answered; }));
        const auto read = readAll(cdn.segments().size());
        for (size_t i = 0; i < read.size(); ++i)
            EXPECT_TRUE(read[i] == cdn.segments()[i].data) << "segment " << i;
        const std::string key = channel->metaData().channelUrl(0);
        EXPECT_EQ(bucket->exists(key), memoryOnly);
        EXPECT_EQ(defaultBucket->exists(key), !memoryOnly);
        channel->close();
        channel.reset();
    }
}

TEST_F(VodChannelTest, ThePlayerGetsTheLeadingCompletePiecesOrOnePiece) {
    LoopbackCdn cdn(channel_testing::patternSegments(1, kPiece * 4, 2.0), kPiece);
    // Nothing arrives from the CDN: the test completes pieces itself.
    cdn.setMode(LoopbackCdn::Mode::ServerError);
    channel = open(cdn.playlistUrl());
    ASSERT_TRUE(runUntil([&] { return channel->answered; }));
    auto& segment = channel->metaData().segments.at(0);
    ASSERT_EQ(segment.pieces.size(), 4u);
    const std::string key = channel->metaData().channelUrl(segment.id);
    const std::string& bytes = cdn.segments()[0].data;
    auto store = channel->getBucket();
    ASSERT_TRUE(store->reserve(key, static_cast<int64_t>(bytes.size())));
    for (size_t i : {0u, 1u, 3u}) {
        ASSERT_TRUE(store->write(key, static_cast<int64_t>(i * kPiece), bytes.data() + i * kPiece, kPiece));
        segment.pieces[i].completedTime = clock.now();
    }
    segment.updateReceiveState();

    int32_t piece = -1;
    bool discontinuity = false;
    int64_t size = 0;
    std::string data;
    ASSERT_TRUE(channel->readSegmentData(0, -1, piece, discontinuity, size, data));
    EXPECT_EQ(piece, 1);
    EXPECT_TRUE(data == bytes.substr(0, 2 * kPiece));

    piece = 3;
    data.clear();
    ASSERT_TRUE(channel->readSegmentData(0, -1, piece, discontinuity, size, data));
    EXPECT_TRUE(data == bytes.substr(3 * kPiece, kPiece));
    // A piece still missing gives nothing; one past the last gives the whole stored segment.
    piece = 2;
    data.clear();
    ASSERT_TRUE(channel->readSegmentData(0, -1, piece, discontinuity, size, data));
    EXPECT_TRUE(data.empty());
    piece = 9;
    ASSERT_TRUE(channel->readSegmentData(0, -1, piece, discontinuity, size, data));
    EXPECT_EQ(data.size(), bytes.size());
    // An unknown segment is refused and counted.
    piece = -1;
    EXPECT_FALSE(channel->readSegmentData(5, -1, piece, discontinuity, size, data));
    EXPECT_EQ(channel->missingSegmentRequests, 1);
    // Data the bucket dropped makes the segment be fetched again.
    store->remove(key);
    ASSERT_TRUE(channel->readSegmentData(0, -1, piece, discontinuity, size, data));
    EXPECT_TRUE(data.empty());
    EXPECT_EQ(segment.completedPieceCount, 0);
}

TEST_F(VodChannelTest, PlayerPlaylistRequestsKeepTheirIntervals) {
    LoopbackCdn cdn(channel_testing::patternSegments(1, kPiece, 2.0), kPiece);
    channel = open(cdn.playlistUrl());
    channel->markPlayerRequest(0);
    clock.advance(10'000'000);
    channel->markPlayerRequest(0);
    EXPECT_EQ(channel->playerFlushInterval, 10'000'000);
    clock.advance(15'000'000);
    channel->markPlayerRequest(0);
    EXPECT_EQ(channel->playerFlushInterval, 15'000'000);
    EXPECT_EQ(channel->playerFlushMaxInterval, 15'000'000);
}

TEST_F(VodChannelTest, TheUrgentSegmentFollowsThePlayerAndResetsOnJumps) {
    // An application outside the memory-storage set, whose player position moves the urgent segment
    // only with time.
    enviroment.externalAppIdValue = 500;
    LoopbackCdn cdn(channel_testing::patternSegments(20, kPiece, 10.0), kPiece);
    cdn.setMode(LoopbackCdn::Mode::ServerError);
    channel = open(cdn.playlistUrl());
    ASSERT_TRUE(runUntil([&] { return channel->answered; }));
    const struct {
        int64_t asked;
        int64_t urgent;
    } steps[] = {{5, 5}, {6, 5}, {7, 6}, {12, 12}, {3, 3}};
    ASSERT_EQ(channel->answerCode, 200);
    ASSERT_EQ(channel->metaData().segments.size(), 20u);
    for (const auto& step : steps) {
        channel->onPlayerSegment(true, step.asked);
        EXPECT_EQ(channel->urgentSegmentId, step.urgent) << "asked " << step.asked;
        EXPECT_EQ(channel->lastPlayerSegmentId, step.asked);
    }
    // A segment the playlist does not have changes nothing.
    channel->onPlayerSegment(true, 99);
    EXPECT_EQ(channel->urgentSegmentId, 3);
}

TEST_F(VodChannelTest, AnUnreachableGslbEndsWithItsCodeInTheState) {
    // Port 9 on loopback refuses at once: every try is a fast failure that backs off on the clock.
    channel = open("http://127.0.0.1:9/gslb?vid=1");
    int64_t waited = 0;
    while (!channel->answered && waited < 1000'000'000) {
        io.restart();
        io.run_for(std::chrono::milliseconds(2));
        clock.advance(1'000'000);
        waited += 1'000'000;
    }
    ASSERT_TRUE(channel->answered);
    EXPECT_EQ(channel->answerCode, 500);
    EXPECT_EQ(channel->answerReason, "GSLB Request Failed");
    json::Value state(json::objectValue);
    channel->stateReport(json::Value(json::objectValue), state);
    EXPECT_EQ(state["gslbServerErrorCode"].asInt(), logic::gslb::GslbOrvu::kRequestFailed);
    EXPECT_EQ(state["metaResponseCode"].asInt(), 500);
}

TEST_F(VodChannelTest, ALocalCachedPlaylistIsReadWithoutTheNetwork) {
    const std::string playlist =
        "#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXTINF:2.0,\nhttp://127.0.0.1:9/a.ts\n#EXT-X-ENDLIST\n";
    enviroment.keyDataCache["k1"] = {0, playlist};
    const struct {
        const char* address;
        int code;
        const char* details;
    } cases[] = {{"http://127.0.0.1:9/play/caches/list.m3u8?key=k1&m3v=1", 200, "OK"},
                 {"http://127.0.0.1:9/play/caches/list.m3u8?key=missing&m3v=1", 500, "Meta Cache Not Found"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        channel = open(c.address);
        ASSERT_TRUE(runUntil([&] { return channel->answered; }));
        EXPECT_EQ(channel->answerCode, c.code);
        EXPECT_EQ(channel->answerReason, c.details);
        if (c.code == 200) {
            EXPECT_EQ(channel->metaData().segments.size(), 1u);
        } else {
            EXPECT_EQ(channel->context().channelErrorCode, logic::base::SourceChannel::kMetaCacheNotFound);
        }
        channel->close();
        channel.reset();
    }
}

// A long playlist is read off the loop and answered whole; a read that a close and reopen overtook
// is dropped rather than answering with the playlist of before.
TEST_F(VodChannelTest, ALongPlaylistIsReadOffTheLoopAndAnOvertakenReadIsDropped) {
    const auto playlist = [](int count) {
        std::string text = "#EXTM3U\n#EXT-X-TARGETDURATION:2\n";
        for (int i = 0; i < count; ++i)
            text += "#EXTINF:2.0,\nhttp://127.0.0.1:9/s" + std::to_string(i) + ".ts\n";
        return text + "#EXT-X-ENDLIST\n";
    };
    const size_t first = logic::base::SourceChannel::kOffLoopSegments * 3;
    const size_t second = logic::base::SourceChannel::kOffLoopSegments * 2;
    enviroment.keyDataCache["long"] = {0, playlist(static_cast<int>(first))};
    channel = open("http://127.0.0.1:9/play/caches/list.m3u8?key=long&m3v=1");
    ASSERT_TRUE(runUntil([&] { return channel->answered; }));
    ASSERT_EQ(channel->answerCode, 200) << channel->answerReason;
    EXPECT_EQ(channel->metaData().segments.size(), first);
    EXPECT_EQ(static_cast<size_t>(std::count(channel->answerBody.begin(), channel->answerBody.end(), '#')),
              5 + first + 1);
    EXPECT_EQ(events.answers, 1);
    channel->close();

    // The read of the first list starts, and the channel closes and opens again on the second list
    // before it ends. A read of the second list starts only once the first one has posted its result,
    // so by the first answer with the second list that result has come and gone.
    clock.advance(1'000'000);
    ASSERT_TRUE(channel->open());
    channel->loadCachedMeta();
    channel->close();
    enviroment.keyDataCache["long"] = {0, playlist(static_cast<int>(second))};
    clock.advance(1'000'000);
    ASSERT_TRUE(channel->open());
    events.answeredSegments.clear();
    ASSERT_TRUE(runUntil([&] {
        return std::find(events.answeredSegments.begin(), events.answeredSegments.end(), second) !=
               events.answeredSegments.end();
    }));
    EXPECT_EQ(events.answeredSegments.front(), second);
    EXPECT_EQ(std::count(events.answeredSegments.begin(), events.answeredSegments.end(), first), 0);
    EXPECT_EQ(channel->answerCode, 200);
    EXPECT_EQ(channel->metaData().segments.size(), second);
}

TEST_F(VodChannelTest, CloseDropsTheStoredSegmentsAndAReopenStartsAfresh) {
    LoopbackCdn cdn(channel_testing::patternSegments(2, kPiece, 2.0), kPiece);
    channel = open(cdn.playlistUrl());
    ASSERT_TRUE(runUntil([&] { return channel->answered; }));
    readAll(cdn.segments().size());
    auto store = channel->getBucket();
    const std::string key = channel->metaData().channelUrl(0);
    ASSERT_TRUE(store->exists(key));
    const auto pool = channel->nodePool();
    const int64_t created = channel->createTime;
    const int64_t firstOpen = channel->openTime;

    channel->close();
    EXPECT_FALSE(channel->opened);
    EXPECT_FALSE(store->exists(key));
    EXPECT_TRUE(channel->metaData().segments.empty());

    clock.advance(1'000'000);
    ASSERT_TRUE(channel->open());
    EXPECT_EQ(channel->id, core::common::md5Hex(cdn.playlistUrl(), false));
    EXPECT_EQ(channel->createTime, created);
    EXPECT_GT(channel->openTime, firstOpen);
    EXPECT_NE(channel->nodePool(), pool);
    EXPECT_FALSE(channel->answered);
    ASSERT_TRUE(runUntil([&] { return channel->answered; }));
    EXPECT_EQ(channel->answerCode, 200);
    EXPECT_EQ(channel->metaData().segments.size(), 2u);
}

TEST_F(VodChannelTest, APeerDeliversAskedPiecesTogetherAndTheSegmentCountsOnce) {
    LoopbackCdn cdn(channel_testing::patternSegments(1, kPiece * 3, 2.0), kPiece);
    // The CDN delivers nothing: the segment comes from the peer alone.
    cdn.setMode(LoopbackCdn::Mode::ServerError);
    channel = open(cdn.gslbUrl());
    ASSERT_TRUE(runUntil([&] { return channel->answered; }));
    auto manager = std::make_shared<channel_testing::FakeManager>(io, channel.get(), clock,
                                                                  protocol::base::kProtocolRtmfp);
    auto session = std::make_shared<channel_testing::RecordingSession>(manager.get(), "peer-1");
    channel->onProtocolSessionOpen(session);
    ASSERT_EQ(channel->otherPeers.size(), 1u);
    auto peer = channel->otherPeers.front();

    const std::string& bytes = cdn.segments()[0].data;
    protocol::base::Message ask;
    protocol::base::Message answer;
    for (int64_t id = 1; id <= 3; ++id) {
        protocol::base::MessageRequest request;
        request.segmentId = 0;
        request.pieceId = id;
        request.pieceType = 1;
        ask.requests.push_back(request);
        protocol::base::MessageResponse response;
        response.segmentId = 0;
        response.pieceId = id;
        response.pieceType = 1;
        response.data = bytes.substr(static_cast<size_t>(id - 1) * kPiece, kPiece);
        answer.responses.push_back(response);
    }
    channel->sendRequests(peer, ask);
    channel->onProtocolSessionMessage(session, answer);

    EXPECT_EQ(channel->completedSegmentId, 0);
    EXPECT_EQ(channel->statData().totalReceiveDuration, 2000);
    EXPECT_EQ(channel->statData().receiveBytes[protocol::base::kProtocolRtmfp],
              static_cast<int64_t>(bytes.size()));
    const auto got = read(0, -1);
    ASSERT_TRUE(got.known);
    EXPECT_TRUE(got.data == bytes);
}

TEST_F(VodChannelTest, PiecesAPeerBroughtAreNotFetchedFromTheCdnToo) {
    LoopbackCdn cdn(channel_testing::patternSegments(2, kPiece * 3, 2.0), kPiece);
    channel = open(cdn.playlistUrl());
    ASSERT_TRUE(runUntil([&] { return channel->answered && !channel->stablePeers.empty(); }));
    auto node = channel->stablePeers.front();
    channel->onPlayerSegment(true, 0);
    channel->schedule(false);
    // The node fetches one segment at a time: the second waits in its queue.
    ASSERT_EQ(node->pendingRequestCount, 2 * 3);

    auto manager = std::make_shared<channel_testing::FakeManager>(io, channel.get(), clock,
                                                                  protocol::base::kProtocolRtmfp);
    auto session = std::make_shared<channel_testing::RecordingSession>(manager.get(), "peer-1");
    channel->onProtocolSessionOpen(session);
    ASSERT_EQ(channel->otherPeers.size(), 1u);
    const std::string& bytes = cdn.segments()[1].data;
    protocol::base::Message ask;
    protocol::base::Message answer;
    for (int64_t id = 4; id <= 6; ++id) {
        protocol::base::MessageRequest request;
        request.segmentId = 1;
        request.pieceId = id;
        request.pieceType = 1;
        ask.requests.push_back(request);
        protocol::base::MessageResponse response;
        response.segmentId = 1;
        response.pieceId = id;
        response.pieceType = 1;
        response.data = bytes.substr(static_cast<size_t>(id - 4) * kPiece, kPiece);
        answer.responses.push_back(response);
    }
    channel->sendRequests(channel->otherPeers.front(), ask);
    channel->onProtocolSessionMessage(session, answer);
    EXPECT_EQ(node->pendingRequestCount, 3);

    ASSERT_TRUE(runUntil(
        [&] { return channel->metaData().segments[0].completedTime > 0 && node->pendingRequestCount == 0; }));
    std::vector<std::string> fetched;
    for (const auto& entry : cdn.segmentLog())
        fetched.push_back(entry.substr(0, entry.find('|')));
    EXPECT_EQ(fetched, (std::vector<std::string>{"seg0.ts"}));
    EXPECT_EQ(channel->statData().receiveBytes[protocol::base::kProtocolCdn],
              static_cast<int64_t>(kPiece * 3));
    EXPECT_EQ(read(1, -1).data, bytes);
    closeChannel();
}

TEST_F(VodChannelTest, AFailingPlaylistNodeGivesWayToTheNextOne) {
    const auto segments = channel_testing::patternSegments(2, kPiece, 2.0);
    LoopbackCdn primary(segments, kPiece);
    LoopbackCdn second(segments, kPiece);
    primary.addNode(second.playlistUrl());
    primary.setPlaylistStatus(503);
    channel = open(primary.gslbUrl());
    ASSERT_TRUE(runUntil([&] {
        clock.advance(50'000);
        return channel->answered;
    }));
    EXPECT_EQ(channel->answerCode, 200);
    EXPECT_EQ(channel->metaTryTimes, 1);
    EXPECT_EQ(primary.playlistHits(), 1);
    EXPECT_EQ(second.playlistHits(), 1);
    EXPECT_EQ(channel->metaData().metaUrl, second.playlistUrl());
}

TEST_F(VodChannelTest, TheOpenRequestChoosesRedirectModeAndTheGslbParameters) {
    const struct {
        const char* query;
        const char* mediatype;
        const char* ext;
        bool redirect;
        const char* tss;
        const char* m3v;
    } cases[] = {
        {"vtype=1", "mp4", "m3u8", true, "no", ""},   {"vtype=30", "", "", true, "no", ""},
        {"vtype=30", "", "m3u8", false, "tvts", "1"}, {"vtype=27", "", "", false, "tvts", "1"},
        {"vtype=124", "", "", false, "tvts", "1"},    {"vtype=92", "", "", true, "no", ""},
        {"tss=ios&m3v=2", "", "", false, "ios", "2"}, {"tss=abc&m3v=0", "", "", false, "tvts", "1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        json::Value params(json::objectValue);
        if (*c.mediatype != 0)
            params["mediatype"] = json::Value(c.mediatype);
        if (*c.ext != 0)
            params["ext"] = json::Value(c.ext);
        // Nobody answers on port 9: only what the open request did to the address matters here.
        channel = open(std::string("http://127.0.0.1:9/gslb?") + c.query, params);
        EXPECT_EQ(channel->redirectMode, c.redirect);
        auto& query = channel->playUrl().query;
        EXPECT_EQ(query["tss"], c.tss);
        if (!c.redirect) {
            EXPECT_EQ(query["m3v"], c.m3v);
        }
        EXPECT_EQ(query["format"], "1");
        EXPECT_EQ(query["expect"], "3");
        channel->close();
        channel.reset();
    }
}

}  // namespace

TEST_F(VodChannelTest, CompleteSegmentsAreKeptInTheSegmentCacheForLaterPlays) {
    const auto folder =
        std::filesystem::temp_directory_path() /
        ("vod-segment-cache-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
         std::to_string(reinterpret_cast<uintptr_t>(this)));
    std::filesystem::remove_all(folder);
    cache = std::make_shared<core::storage::CacheBucket>(folder.string());
    ASSERT_TRUE(cache->open(0, 0, 0));

    LoopbackCdn cdn(channel_testing::patternSegments(3, kPiece * 2, 2.0), kPiece);
    channel = open(cdn.playlistUrl());
    ASSERT_TRUE(runUntil([&] { return channel->answered; }));
    EXPECT_EQ(channel->statData().receiveBytes[5], 0);
    readAll(cdn.segments().size());
    std::vector<std::string> keys;
    for (const auto& segment : channel->metaData().segments) {
        keys.push_back(segment.pathKey());
        std::string kept;
        EXPECT_EQ(cache->read(segment.pathKey(), kept), static_cast<int64_t>(kPiece * 2));
        EXPECT_TRUE(kept == cdn.segments()[static_cast<size_t>(segment.id)].data) << segment.id;
    }
    ASSERT_EQ(keys.size(), 3u);
    channel->close();

    // The last segment's cached file was cut short: it is fetched again, the others come from the cache.
    ASSERT_TRUE(cache->write(keys[2], "short", 5));
    const size_t fetched = cdn.segmentLog().size();
    channel = open(cdn.playlistUrl());
    ASSERT_TRUE(runUntil([&] { return channel->answered; }));
    ASSERT_EQ(channel->answerCode, 200);
    const auto& segments = channel->metaData().segments;
    EXPECT_GT(segments[0].completedTime, 0);
    EXPECT_GT(segments[1].completedTime, 0);
    EXPECT_EQ(segments[2].completedTime, 0);
    EXPECT_EQ(channel->statData().receiveBytes[5], static_cast<int64_t>(kPiece * 4));
    EXPECT_EQ(channel->completedSegmentId, 1);

    const auto read = readAll(cdn.segments().size());
    for (size_t i = 0; i < read.size(); ++i)
        EXPECT_TRUE(read[i] == cdn.segments()[i].data) << "segment " << i;
    const auto log = cdn.segmentLog();
    ASSERT_EQ(log.size(), fetched + 1);
    EXPECT_EQ(log.back().rfind("seg2.ts|", 0), 0u) << log.back();
    std::string kept;
    EXPECT_EQ(cache->read(keys[2], kept), static_cast<int64_t>(kPiece * 2));

    channel->close();
    channel.reset();
    cache->close();
    std::filesystem::remove_all(folder);
}

TEST_F(VodChannelTest, TheChecksumDocumentIsReadBeforeAFilePlaylist) {
    const std::string document = "<file chunkSize=\"4096\"><clip id=\"0\" ck=\"7\"/></file>";
    const struct {
        int status;
        int documentRequests;  // 3 retries follow a first failure that is not the client's fault
        const char* kept;
        int64_t pieceSize;
    } cases[] = {
        {200, 1, document.c_str(), 4096},
        {404, 1, "", 192512},
        {503, 4, "", 192512},
    };
    for (const auto& c : cases) {
        std::atomic<int> documentRequests{0};
        std::atomic<int> fileRequests{0};
        httplib::Server server;
        server.Get("/video/movie.xml", [&](const httplib::Request&, httplib::Response& response) {
            documentRequests += 1;
            response.status = c.status;
            if (c.status == 200)
                response.set_content("\n  " + document + "\r\n", "text/xml");
        });
        server.Get("/video/movie.mp4", [&](const httplib::Request&, httplib::Response& response) {
            fileRequests += 1;
            response.set_content(std::string(500000, 'm'), "video/mp4");
        });
        const int port = server.bind_to_any_port("127.0.0.1");
        std::thread thread([&] { server.listen_after_bind(); });
        EXPECT_TRUE(testing_support::pollUntil([&] { return server.is_running(); }));

        LoopbackCdn cdn(channel_testing::patternSegments(1, kPiece, 2.0), kPiece);
        channel = open(cdn.playlistUrl());
        ASSERT_TRUE(runUntil([&] { return channel->answered; }));
        const int parsed = channel->metaParseCount;
        channel->hlsMeta = false;
        channel->metaData().metaUrl = "http://127.0.0.1:" + std::to_string(port) + "/video/movie.mp4?x=1";
        channel->requestChecksum();
        EXPECT_TRUE(runUntil([&] { return channel->metaParseCount > parsed; })) << c.status;
        EXPECT_EQ(documentRequests.load(), c.documentRequests) << c.status;
        EXPECT_GE(fileRequests.load(), 1) << c.status;
        EXPECT_EQ(channel->checksumServerResponseCode, c.status) << c.status;
        EXPECT_EQ(channel->checksumText, c.kept) << c.status;
        EXPECT_GT(channel->checksumLoadTime, 0);
        ASSERT_FALSE(channel->metaData().segments.empty()) << c.status;
        EXPECT_EQ(channel->metaData().segments[0].pieces[0].size, c.pieceSize) << c.status;

        channel->close();
        channel.reset();
        server.stop();
        thread.join();
    }
}

TEST_F(VodChannelTest, ANodePoolThatCannotOpenAnswers53003) {
    LoopbackCdn cdn(channel_testing::patternSegments(1, kPiece, 2.0), kPiece);
    std::shared_ptr<FailingPool> pool;
    nodePoolMaker = [&](logic::base::SourceChannel& made) {
        pool = std::make_shared<FailingPool>(enviroment, made.context(), made.metaData(), io, &made, clock);
        return pool;
    };
    channel = open(cdn.playlistUrl());
    ASSERT_TRUE(runUntil([&] { return channel->answered; }));
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(pool->opens, 1);
    EXPECT_EQ(channel->answerCode, 500);
    EXPECT_EQ(channel->answerReason, "Internal Protocol Failed");
    EXPECT_EQ(channel->answerBody, "Internal Protocol Failed");
    EXPECT_EQ(events.answers, 1);
    json::Value state(json::objectValue);
    channel->stateReport(json::Value(json::objectValue), state);
    EXPECT_EQ(state["channelErrorCode"].asInt(), logic::base::SourceChannel::kInternalProtocolFailed);
    EXPECT_TRUE(cdn.segmentLog().empty());
}

namespace {

TEST_F(VodChannelTest, PeerProtocolStagesAreReportedOnceAndTheTrafficCountsTheCdnBytes) {
    ReportRecorder reports;
    enviroment.testReportAddress = reports.address();
    enviroment.playFrameStageReport = true;
    LoopbackCdn cdn(channel_testing::patternSegments(2, kPiece * 3, 2.0), kPiece);
    channel = open(cdn.gslbUrl());
    ASSERT_TRUE(runUntil([&] { return channel->answered; }));
    const auto read = readAll(cdn.segments().size());

    auto manager = std::make_shared<channel_testing::FakeManager>(io, channel.get(), clock,
                                                                  protocol::base::kProtocolRtmfp);
    auto& context = channel->context();
    context.rtmfpServerHost = "10.0.0.5:1935";
    context.rtmfpServerConnectedTime = 40000;
    context.upnpMappedAddress = "10.0.0.9";
    context.upnpMappedOutPort = 4100;
    channel->onProtocolServerConnected(manager, 0);
    channel->onProtocolServerConnected(manager, 0);
    channel->onProtocolPortMapped(manager, 1);
    // A peer session is one session sample; before the RTMFP server gave us an id its average is -1.
    auto session = std::make_shared<channel_testing::RecordingSession>(manager.get(), "peer-1");
    channel->onProtocolSessionOpen(session);
    EXPECT_EQ(channel->reportTraffic().rtmfpStats.sessionTimes, 1u);
    EXPECT_EQ(channel->reportTraffic().rtmfpStats.avgSessions, -1);
    // The local API's traffic view takes the counters so far and starts a new period.
    json::Value params(json::objectValue);
    params["fromTraffic"] = json::Value(1);
    json::Value brief;
    channel->report(params, brief);
    const int64_t taken = brief["reportTraffic"]["downloadSizeFromCdn"].asInt64();
    EXPECT_GT(taken, 0);

    channel->close();
    ASSERT_TRUE(runUntil([&] {
        return reports.reportsTo("/act/vrn?act=upnp").size() == 1 &&
               !reports.reportsTo("/hb?act=traffic").empty();
    }));
    const auto rtm = reports.reportsTo("/act/vrn?act=rtm");
    ASSERT_EQ(rtm.size(), 1u);
    EXPECT_EQ(rtm[0].fields.at("rip"), "10.0.0.5");
    EXPECT_EQ(rtm[0].fields.at("rport"), "1935");
    EXPECT_EQ(rtm[0].fields.at("utime"), "40");
    EXPECT_EQ(reports.reportsTo("/act/vrn?act=upnp")[0].fields.at("err"), "1");
    int64_t fromCdn = 0;
    const auto traffic = reports.reportsTo("/hb?act=traffic");
    for (const auto& report : traffic)
        fromCdn += std::stoll(report.fields.at("csize"));
    EXPECT_EQ(traffic.back().fields.at("dnode"), "-1");
    int64_t bytes = 0;
    for (const auto& segment : read)
        bytes += static_cast<int64_t>(segment.size());
    EXPECT_EQ(fromCdn + taken, bytes);
}

}  // namespace

namespace {

// A CDN node that has delivered nothing yet: its measured speed is 0.
class StalledNode : public channel_testing::RecordingSession {
  public:
    using RecordingSession::RecordingSession;
    int64_t updateSpeed(int64_t, bool) override { return 0; }
};

TEST_F(VodChannelTest, APieceHandedToAPeerBecauseTheCdnIsSlowIsNotAskedOfAnotherCdnNode) {
    LoopbackCdn cdn(channel_testing::patternSegments(4, kPiece * 3, 2.0), kPiece);
    openOnManagerlessPool(cdn.playlistUrl());
    if (HasFatalFailure())
        return;

    auto cdnManager = std::make_shared<channel_testing::FakeManager>(io, channel.get(), clock,
                                                                     protocol::base::kProtocolCdn);
    auto first = std::make_shared<StalledNode>(cdnManager.get(), "node-1");
    auto second = std::make_shared<StalledNode>(cdnManager.get(), "node-2");
    auto peerManager = std::make_shared<channel_testing::FakeManager>(io, channel.get(), clock,
                                                                      protocol::base::kProtocolRtmfp);
    auto peer = std::make_shared<channel_testing::RecordingSession>(peerManager.get(), "peer-1");
    channel->onProtocolSessionOpen(first);
    channel->onProtocolSessionOpen(second);
    channel->onProtocolSessionOpen(peer);
    ASSERT_EQ(channel->stablePeers.size(), 2u);
    announcePieces(peer, 3);
    channel->onPlayerSegment(true, 0);
    const auto requestsTo = [](const channel_testing::RecordingSession& session) {
        std::vector<int64_t> pieces;
        for (const auto& message : session.sent)
            for (const auto& request : message.requests)
                pieces.push_back(request.pieceId);
        return pieces;
    };

    // The first node takes the urgent window and delivers nothing, so it is too slow, and the urgent
    // segment's first piece is also asked of the peer.
    channel->schedule(false);
    ASSERT_EQ(requestsTo(*first), (std::vector<int64_t>{1, 2, 3, 4, 5, 6}));
    ASSERT_EQ(requestsTo(*peer), (std::vector<int64_t>{1}));
    // The piece is on its way twice already: the idle second node is not asked for it, nor for what
    // follows it.
    channel->schedule(false);
    EXPECT_EQ(requestsTo(*second), std::vector<int64_t>{});
}

}  // namespace

namespace {

// A CDN node that keeps what it is asked for and is never too slow.
class SteadyNode : public channel_testing::RecordingSession {
  public:
    using RecordingSession::RecordingSession;
    int64_t updateSpeed(int64_t, bool) override { return 10'000'000; }
};

std::vector<int64_t> piecesAskedOf(const channel_testing::RecordingSession& session) {
    std::vector<int64_t> pieces;
    for (const auto& message : session.sent)
        for (const auto& request : message.requests)
            if (request.pieceId >= 0)
                pieces.push_back(request.pieceId);
    return pieces;
}

}  // namespace

// A newcomer's reader asks for its first segments back to back, so that the CDN's window (the player's
// latest segment and the next) would take the play's first segments before any peer has answered. The
// next segment waits for the first peer's ranges (for an urgent size at most) and is left to the peers
// that hold it; the player's request for it, or the end of the play's first four segments, gives it
// back to the CDN.
TEST_F(VodChannelTest, ANewcomersNextSegmentsWaitForItsPeersWhileThePlayerHasNotAskedForThem) {
    const struct {
        const char* name;
        bool peerAnnounces;
        // Between the player's first request and the first schedule pass.
        int64_t delay;
        std::vector<int64_t> nodeFirst;
        std::vector<int64_t> peerFirst;
        // A segment left to the peers is not counted urgent.
        int32_t urgentIncomplete;
    } cases[] = {
        {"no peer has answered yet", false, 0, {1, 2, 3}, {}, 1},
        {"no peer has answered for an urgent size", false, 2'100'000, {1, 2, 3, 4, 5, 6}, {}, 2},
        {"a peer holds every segment", true, 0, {1, 2, 3}, {4}, 1},
    };
    for (const auto& step : cases) {
        SCOPED_TRACE(step.name);
        LoopbackCdn cdn(channel_testing::patternSegments(8, kPiece * 3, 2.0), kPiece);
        openOnManagerlessPool(cdn.playlistUrl());
        if (HasFatalFailure())
            return;
        auto cdnManager = std::make_shared<channel_testing::FakeManager>(io, channel.get(), clock,
                                                                         protocol::base::kProtocolCdn);
        auto node = std::make_shared<SteadyNode>(cdnManager.get(), "node-1");
        auto peerManager = std::make_shared<channel_testing::FakeManager>(io, channel.get(), clock,
                                                                          protocol::base::kProtocolRtmfp);
        auto peer = std::make_shared<channel_testing::RecordingSession>(peerManager.get(), "peer-1");
        channel->onProtocolSessionOpen(node);
        channel->onProtocolSessionOpen(peer);
        // The selector has answered and the peer protocols are open.
        channel->nodePool()->p2pOpened = true;
        if (step.peerAnnounces) {
            announcePieces(peer, 24);
        }
        peer->sent.clear();

        channel->onPlayerSegment(true, 0);
        clock.advance(step.delay);
        channel->schedule(false);
        EXPECT_EQ(piecesAskedOf(*node), step.nodeFirst);
        EXPECT_EQ(piecesAskedOf(*peer), step.peerFirst);
        EXPECT_EQ(channel->urgentIncompleteCount, step.urgentIncomplete);
        if (!step.peerAnnounces) {
            closeChannel();
            continue;
        }
        // The player asks for the segment: the CDN sends what the peer was not asked for.
        channel->onPlayerSegment(true, 1);
        channel->schedule(false);
        EXPECT_EQ(piecesAskedOf(*node), (std::vector<int64_t>{1, 2, 3, 5, 6}));
        // Past the play's first four segments the CDN's window is whole again.
        channel->onPlayerSegment(true, 2);
        channel->onPlayerSegment(true, 3);
        channel->schedule(false);
        EXPECT_EQ(piecesAskedOf(*node), (std::vector<int64_t>{1, 2, 3, 5, 6, 10, 11, 12, 13, 14, 15}));
        closeChannel();
    }
}

// While the CDN's window reaches a piece that a peer was just asked for, the CDN is not asked for it
// too: both would send it, and the CDN's copy costs it the bytes whichever arrives first. Once the peer
// is overdue (half an urgent size) the CDN fetches the piece after all.
TEST_F(VodChannelTest, APieceAPeerIsSendingIsNotAskedOfTheCdnUntilThePeerIsOverdue) {
    const struct {
        const char* name;
        // From the peer's request to the CDN node's first pass.
        int64_t delay;
        std::vector<int64_t> nodeAsked;
    } cases[] = {
        {"the peer was asked just now", 100'000, {2, 3}},
        {"the peer is overdue", 1'100'000, {1, 2, 3}},
    };
    for (const auto& step : cases) {
        SCOPED_TRACE(step.name);
        LoopbackCdn cdn(channel_testing::patternSegments(4, kPiece * 3, 2.0), kPiece);
        openOnManagerlessPool(cdn.playlistUrl());
        if (HasFatalFailure())
            return;
        auto peerManager = std::make_shared<channel_testing::FakeManager>(io, channel.get(), clock,
                                                                          protocol::base::kProtocolRtmfp);
        auto peer = announcingPeer(*peerManager, "peer-1");
        channel->onPlayerSegment(true, 0);
        // No CDN node yet: the peer gets the one piece the urgent segment allows in flight.
        channel->schedule(false);
        ASSERT_EQ(piecesAskedOf(*peer), (std::vector<int64_t>{1}));

        auto cdnManager = std::make_shared<channel_testing::FakeManager>(io, channel.get(), clock,
                                                                         protocol::base::kProtocolCdn);
        auto node = std::make_shared<SteadyNode>(cdnManager.get(), "node-1");
        channel->onProtocolSessionOpen(node);
        clock.advance(step.delay);
        channel->schedule(false);
        EXPECT_EQ(piecesAskedOf(*node), step.nodeAsked);
        closeChannel();
    }
}

// The CDN waits for a piece on the peers once: when the first peer is overdue and the other-peer pass
// (in a round that does not ask the CDN) hands the piece to a second peer, the CDN does not start
// waiting again. Otherwise each new peer would hold an urgent piece back from the CDN by another half
// urgent size, for as long as slow peers keep taking it in turn.
TEST_F(VodChannelTest, APieceHandedFromPeerToPeerIsTheCdnsOnceTheFirstPeerIsOverdue) {
    LoopbackCdn cdn(channel_testing::patternSegments(4, kPiece * 3, 2.0), kPiece);
    openOnManagerlessPool(cdn.playlistUrl());
    if (HasFatalFailure())
        return;
    auto peerManager = std::make_shared<channel_testing::FakeManager>(io, channel.get(), clock,
                                                                      protocol::base::kProtocolRtmfp);
    auto first = announcingPeer(*peerManager, "peer-1");
    auto second = announcingPeer(*peerManager, "peer-2");
    channel->onPlayerSegment(true, 0);
    channel->schedule(false);
    ASSERT_EQ(piecesAskedOf(*first), (std::vector<int64_t>{1}));
    clock.advance(1'100'000);
    channel->schedule(true);
    ASSERT_EQ(piecesAskedOf(*second), (std::vector<int64_t>{1}));

    auto cdnManager = std::make_shared<channel_testing::FakeManager>(io, channel.get(), clock,
                                                                     protocol::base::kProtocolCdn);
    auto node = std::make_shared<SteadyNode>(cdnManager.get(), "node-1");
    channel->onProtocolSessionOpen(node);
    clock.advance(100'000);
    channel->schedule(false);
    EXPECT_EQ(piecesAskedOf(*node), (std::vector<int64_t>{1, 2, 3}));
}

// A peer that goes silent (cut off from the swarm) keeps its piece request until the peer time-out of
// 30 s. Once the piece is due to be asked elsewhere, the silent peer's request no longer fills the one
// place in flight the urgent window allows, so the piece goes to the next peer; the silent one is not
// asked again.
TEST_F(VodChannelTest, ASilentPeersOverdueRequestLeavesItsPlaceToTheNextPeer) {
    LoopbackCdn cdn(channel_testing::patternSegments(4, kPiece * 3, 2.0), kPiece);
    openOnManagerlessPool(cdn.playlistUrl());
    if (HasFatalFailure())
        return;
    ASSERT_EQ(channel->context().p2pMaxUrgentRequestPieces, 1);
    auto peerManager = std::make_shared<channel_testing::FakeManager>(io, channel.get(), clock,
                                                                      protocol::base::kProtocolRtmfp);
    auto silent = announcingPeer(*peerManager, "peer-1");
    auto next = announcingPeer(*peerManager, "peer-2");
    channel->onPlayerSegment(true, 0);
    channel->schedule(false);
    ASSERT_EQ(piecesAskedOf(*silent), (std::vector<int64_t>{1}));
    ASSERT_EQ(piecesAskedOf(*next), std::vector<int64_t>{});

    // Within the time a piece is given, the request holds its place.
    clock.advance(500'000);
    channel->schedule(false);
    EXPECT_EQ(piecesAskedOf(*next), std::vector<int64_t>{});
    clock.advance(600'000);
    channel->schedule(false);
    EXPECT_EQ(piecesAskedOf(*next), (std::vector<int64_t>{1}));
    EXPECT_EQ(piecesAskedOf(*silent), (std::vector<int64_t>{1}));
}

// A segment that just completed is told to every peer at once, not at each peer's next range turn
// (every `p2pShareRangeInterval`, 2 s at least): a viewer a few seconds behind wants it while it is still
// outside its CDN window. Pieces of a segment still incomplete wait for the turn.
TEST_F(VodChannelTest, ACompletedSegmentIsAnnouncedToEveryPeerAtOnce) {
    LoopbackCdn cdn(channel_testing::patternSegments(4, kPiece * 3, 2.0), kPiece);
    openOnManagerlessPool(cdn.playlistUrl());
    if (HasFatalFailure())
        return;
    auto cdnManager = std::make_shared<channel_testing::FakeManager>(io, channel.get(), clock,
                                                                     protocol::base::kProtocolCdn);
    auto node = std::make_shared<SteadyNode>(cdnManager.get(), "node-1");
    auto peerManager = std::make_shared<channel_testing::FakeManager>(io, channel.get(), clock,
                                                                      protocol::base::kProtocolWebsocket);
    auto first = std::make_shared<channel_testing::RecordingSession>(peerManager.get(), "peer-1");
    auto second = std::make_shared<channel_testing::RecordingSession>(peerManager.get(), "peer-2");
    channel->onProtocolSessionOpen(node);
    for (const auto& peer : {first, second})
        channel->onProtocolSessionOpen(peer);
    ASSERT_EQ(channel->otherPeers.size(), 2u);
    // Both peers had their range turn just now.
    for (const auto& peer : channel->otherPeers)
        peer->lastRangeTime = clock.now();
    channel->onPlayerSegment(true, 0);
    channel->schedule(false);
    ASSERT_EQ(piecesAskedOf(*node), (std::vector<int64_t>{1, 2, 3, 4, 5, 6}));
    first->sent.clear();
    second->sent.clear();

    auto rangesSentTo = [](const channel_testing::RecordingSession& peer) {
        std::vector<std::pair<int64_t, int32_t>> ranges;
        for (const auto& message : peer.sent)
            for (const auto& range : message.ranges)
                ranges.emplace_back(range.firstPieceId, range.pieceCount);
        return ranges;
    };
    auto deliver = [&](int64_t pieceId) {
        protocol::base::Message answer;
        protocol::base::MessageResponse response;
        response.segmentId = 0;
        response.pieceId = pieceId;
        response.pieceType = 1;
        response.data = cdn.segments()[0].data.substr(static_cast<size_t>(pieceId - 1) * kPiece, kPiece);
        answer.responses.push_back(response);
        channel->onProtocolSessionMessage(node, answer);
    };
    clock.advance(300'000);
    deliver(1);
    deliver(2);
    EXPECT_TRUE(rangesSentTo(*first).empty());
    deliver(3);
    ASSERT_EQ(channel->completedSegmentId, 0);
    const std::vector<std::pair<int64_t, int32_t>> whole{{1, 3}};
    EXPECT_EQ(rangesSentTo(*first), whole);
    EXPECT_EQ(rangesSentTo(*second), whole);
    // The announcement was the peers' range turn: the next pass does not repeat it.
    channel->schedule(false);
    EXPECT_EQ(rangesSentTo(*first), whole);
}

namespace {

// `peer` tells the channel it holds the pieces of each range, given as (first piece, count).
void announceRangesOf(logic::vod::Channel& channel, const std::shared_ptr<protocol::base::Session>& peer,
                      const std::vector<std::pair<int64_t, int64_t>>& held) {
    protocol::base::Message ranges;
    for (const auto& [first, count] : held) {
        protocol::base::MessageRange range;
        range.pieceType = 1;
        range.firstPieceId = first;
        range.pieceCount = count;
        ranges.ranges.push_back(range);
    }
    channel.onProtocolSessionMessage(peer, ranges);
}

}  // namespace

// The viewer just behind the first asks its peers only for segments past its own CDN window, which the
// first one fetches only as they enter its own. A channel with nobody ahead of it (its peers hold only
// segments behind its CDN window) fetches a segment further from the CDN once the player's segment is
// there; one whose peer holds the segments past its window, or that has heard from no peer, does not.
TEST_F(VodChannelTest, AChannelWithNoPeerAheadFetchesFurtherAheadFromTheCdn) {
    const struct {
        const char* name;
        // What the peer holds, as (first piece, count); empty: it has said nothing.
        std::vector<std::pair<int64_t, int64_t>> held;
        std::vector<int64_t> nodeAfter;
    } cases[] = {
        {"the peer holds segments behind", {{1, 12}}, {13, 14, 15, 16, 17, 18, 19, 20, 21}},
        {"the peer holds part of the segment past the window", {{1, 12}, {19, 2}}, {13, 14, 15, 16, 17, 18}},
        {"the peer holds segments further on", {{1, 12}, {25, 6}}, {13, 14, 15, 16, 17, 18}},
        {"no peer has said what it holds", {}, {13, 14, 15, 16, 17, 18}},
    };
    for (const auto& step : cases) {
        SCOPED_TRACE(step.name);
        LoopbackCdn cdn(channel_testing::patternSegments(10, kPiece * 3, 2.0), kPiece);
        openOnManagerlessPool(cdn.playlistUrl());
        if (HasFatalFailure())
            return;
        auto cdnManager = std::make_shared<channel_testing::FakeManager>(io, channel.get(), clock,
                                                                         protocol::base::kProtocolCdn);
        auto node = std::make_shared<SteadyNode>(cdnManager.get(), "node-1");
        auto peerManager = std::make_shared<channel_testing::FakeManager>(io, channel.get(), clock,
                                                                          protocol::base::kProtocolWebsocket);
        auto peer = std::make_shared<channel_testing::RecordingSession>(peerManager.get(), "peer-1");
        channel->onProtocolSessionOpen(node);
        channel->onProtocolSessionOpen(peer);
        if (!step.held.empty())
            announceRangesOf(*channel, peer, step.held);

        // The player starts at segment 4: the CDN window is segments 4 and 5.
        channel->onPlayerSegment(true, 4);
        channel->schedule(false);
        ASSERT_EQ(piecesAskedOf(*node), (std::vector<int64_t>{13, 14, 15, 16, 17, 18}));
        clock.advance(300'000);
        for (int64_t segmentId : {4, 5}) {
            for (int64_t piece = 0; piece < 3; ++piece) {
                protocol::base::Message answer;
                protocol::base::MessageResponse response;
                response.segmentId = segmentId;
                response.pieceId = segmentId * 3 + piece + 1;
                response.pieceType = 1;
                response.data = cdn.segments()[static_cast<size_t>(segmentId)].data.substr(
                    static_cast<size_t>(piece) * kPiece, kPiece);
                answer.responses.push_back(response);
                channel->onProtocolSessionMessage(node, answer);
            }
        }
        ASSERT_EQ(channel->completedSegmentId, 5);
        channel->schedule(false);
        EXPECT_EQ(piecesAskedOf(*node), step.nodeAfter);
        closeChannel();
    }
}
