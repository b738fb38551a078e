// An HLS download in the engine's own loop whose node pool holds one peer and no CDN node: the playlist
// comes from a loopback nginx, every piece from the peer, and the task's folder and index end up as a
// CDN download's would, with each piece recorded as the peer's.

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/channels/base/ChannelManager.h"
#include "engine/channels/base/SourceChannel.h"
#include "engine/download/HttpManager.h"
#include "engine/front/json/Value.h"
#include "engine/protocols/base/Clock.h"
#include "engine/protocols/base/Pool.h"
#include "engine/protocols/base/Protocol.h"
#include "engine/transport/Enviroment.h"
#include "tests/engine/channels/FakePeers.h"
#include "tests/engine/channels/QuietLoopback.h"
#include "tests/engine/download/DownloadManagerFixture.h"
#include "tests/support/IoLoop.h"
#include "tests/support/MissingTool.h"
#include "tests/support/NginxCdn.h"
#include "tests/support/TestSupport.h"
#include "tests/support/TsPieces.h"

namespace {

namespace fs = std::filesystem;

// A piece is 40 TS packets of 188 bytes, 7520 bytes, so a segment of three is 22560. The segments,
// their piece lines in the playlist and the peer's answers all use this one size; if they
// differed, the peer would send bytes the playlist does not describe.
constexpr size_t kPeerPieceBytes = 188 * 40;
constexpr int kPeerPiecesPerSegment = 3;

// A node pool with a single peer that announces every piece of the playlist once the pool opens.
class PeerOnlyPool : public protocol::base::Pool {
  public:
    // The piece count is passed in because the pool never reads the playlist, yet must announce a
    // range that covers it.
    PeerOnlyPool(logic::base::SourceChannel& channel, core::tarnel::Enviroment& enviroment,
                 boost::asio::io_context& io, int64_t pieces)
        : Pool(enviroment, channel.context(), channel.metaData(), io, &channel,
               protocol::base::Clock::steady()),
          pieces_(pieces) {}

    // Builds the peer and its announcement at once but delivers them from a posted handler, so the
    // caller has returned from open() before the listener hears of a session. The handler holds a
    // bare this; the test's pool_ keeps the pool alive while the loop can still run it.
    bool open() override {
        opened = true;
        peerManager = std::make_shared<channel_testing::FakeManager>(ioService, listener, clock,
                                                                     protocol::base::kProtocolRtmfp);
        session = std::make_shared<channel_testing::RecordingSession>(peerManager.get(), "peer-1");
        protocol::base::Message ranges;
        // One range stands for the whole playlist: with 12 pieces it starts at 1 and counts 12.
        protocol::base::MessageRange all;
        all.pieceType = 1;
        all.firstPieceId = 1;
        all.pieceCount = static_cast<int32_t>(pieces_);
        ranges.ranges.push_back(all);
        boost::asio::post(ioService, [this, ranges] {
            // Read when the handler runs, not when it is posted: a pool no longer open by then
            // announces nothing.
            if (!opened)
                return;
            // The session is reported before its ranges, so the listener knows the sender when the
            // message arrives.
            listener->onProtocolSessionOpen(session);
            listener->onProtocolSessionMessage(session, ranges);
        });
        return true;
    }

    // The session is built on a raw pointer to this manager, so it is declared first and let go
    // last.
    std::shared_ptr<channel_testing::FakeManager> peerManager;
    std::shared_ptr<channel_testing::RecordingSession> session;

  private:
    int64_t pieces_;
};

class DownloadPeerTest : public download_testing::DownloadManagerFixture<> {
  protected:
    // Pieces as the playlist numbers them, from 1, three to a segment.
    std::string pieceData(int64_t pieceId) const {
        // Piece 5 has index 4: segment 4 / 3 = 1, offset (4 % 3) * 7520 = 7520. Ids must start at
        // 1, since 0 would wrap to a huge index.
        const auto index = static_cast<size_t>(pieceId - 1);
        return segments_[index / kPeerPiecesPerSegment].substr(
            (index % kPeerPiecesPerSegment) * kPeerPieceBytes, kPeerPieceBytes);
    }

    // Both what the peer sends and what the finished files are compared with.
    std::vector<std::string> segments_;
    // Null until the manager asks for a node pool, so the loop checks it before use.
    std::shared_ptr<PeerOnlyPool> pool_;
};

TEST_F(DownloadPeerTest, EveryPieceComesFromThePeerWhenThePoolHasNoCdnNode) {
    const fs::path vod = home_.path() / "cdn";
    fs::create_directories(vod);
    std::string playlist = "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:1\n#EXT-X-MEDIA-SEQUENCE:0\n";
    int64_t pieceId = 1;
    for (int i = 0; i < 4; ++i) {
        segments_.push_back(testing_support::tsPatternSegment(i, kPeerPieceBytes * kPeerPiecesPerSegment));
        playlist += testing_support::tsPieceLines(segments_.back(), kPeerPieceBytes, pieceId) +
                    "#EXTINF:1.000,\n" + "seg" + std::to_string(i) + ".ts\n";
    }
    // Only the playlist is written to the served folder, never the segments, so nginx has no media
    // to fall back on.
    testing_support::writeFile(vod / "index.m3u8", playlist + "#EXT-X-ENDLIST\n");
    testing_support::NginxCdn cdn;
    ASSERT_TRUE(cdn.start(vod));

    manager_ = std::make_shared<logic::download::HttpManager>(io_, *channels_, enviroment_, nullptr);
    // Four segments of three pieces leave pieceId at 13, the next free id, so there are 12 pieces.
    const int64_t pieces = pieceId - 1;
    // Set before the task is created, so its channel gets this pool; the copy in pool_ lets the
    // test reach the session.
    manager_->nodePoolMaker = [this, pieces](logic::base::SourceChannel& channel) {
        pool_ = std::make_shared<PeerOnlyPool>(channel, enviroment_, io_, pieces);
        return pool_;
    };
    ASSERT_TRUE(manager_->initialize());
    const fs::path item = home_.path() / "home" / "from-peer";
    json::Value params(json::objectValue);
    params["downloadtype"] = json::Value(1);
    params["mediatype"] = json::Value("m3u8");
    params["taskid"] = json::Value("from-peer");
    params["filepath"] = json::Value(item.string());
    std::string message;
    ASSERT_GE(manager_->createTask(cdn.baseURL() + "/index.m3u8", params, {}, false, message), 0) << message;

    // The peer answers each request it is sent, one piece a message, as a real peer would.
    size_t answered = 0;
    auto finished = [&] {
        json::Value list(json::arrayValue);
        manager_->getDownloadStates(list);
        return list.size() == 1 && list[0u]["stateName"].asString() == "finished";
    };
    // The condition doubles as the peer: whenever it is checked, it first answers what was newly
    // sent, then looks at the task's state.
    ASSERT_TRUE(testing_support::runIoUntil(
        io_,
        [&] {
            if (pool_ && pool_->session) {
                auto& sent = pool_->session->sent;
                // The size is read again on each pass because delivering a reply may add requests;
                // answered outlives the call, so no request is answered twice.
                for (; answered < sent.size(); ++answered) {
                    protocol::base::Message reply;
                    for (const auto& request : sent[answered].requests) {
                        protocol::base::MessageResponse response;
                        response.segmentId = request.segmentId;
                        response.pieceId = request.pieceId;
                        response.pieceType = request.pieceType;
                        response.data = pieceData(request.pieceId);
                        reply.responses.push_back(response);
                    }
                    // A sent message that asks for no piece gets no reply.
                    if (!reply.responses.empty())
                        pool_->listener->onProtocolSessionMessage(pool_->session, reply);
                }
            }
            return finished();
        },
        std::chrono::seconds(120)));

    // The task names its files by position, 0.ts to 3.ts, not by the playlist's seg0.ts.
    for (size_t i = 0; i < segments_.size(); ++i)
        EXPECT_TRUE(testing_support::readFile(item / (std::to_string(i) + ".ts")) == segments_[i]) << i;
    // Nothing but the playlist was asked of the CDN.
    for (const auto& request : cdn.requests())
        EXPECT_EQ(request.uri.rfind("/index.m3u8", 0), 0u) << request.uri;
    json::Value index;
    ASSERT_TRUE(index.parse(testing_support::readFile(item / "download.index"), false));
    const json::Value& records = index["meta"]["segments"];
    // Checked before the loop, which would pass on an empty index without comparing anything.
    ASSERT_EQ(records.size(), segments_.size());
    for (const auto& id : records.getMemberNames()) {
        const json::Value& pieces = records[id]["pieces"];
        ASSERT_EQ(pieces.size(), static_cast<size_t>(kPeerPiecesPerSegment)) << id;
        for (const auto& key : pieces.getMemberNames())
            EXPECT_EQ(pieces[key]["receiveProtocol"].asInt(), protocol::base::kProtocolRtmfp) << id << key;
    }
    // Here pieces is the playlist's count again, 12, so a piece counted twice would show even
    // though each segment's records look right.
    EXPECT_EQ(index["stat"]["protocols"][2u]["totalReceivePieces"].asInt64(), pieces);
}

}  // namespace
