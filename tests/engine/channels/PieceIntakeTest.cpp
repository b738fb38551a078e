#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/channels/base/Peer.h"
#include "engine/channels/base/PieceIntake.h"
#include "engine/front/common/Crc32.h"
#include "engine/front/json/Value.h"
#include "engine/front/storage/MemoryBucket.h"
#include "engine/protocols/base/Message.h"
#include "engine/protocols/base/Protocol.h"
#include "engine/transport/playlist/MetaData.h"

namespace {

using logic::base::Peer;
using protocol::base::Message;
using protocol::base::MessageResponse;

constexpr int kPieceSize = 400;
constexpr int64_t kFirstPieceId = 50;

std::string pieceBytes(int index) {
    return std::string(kPieceSize, static_cast<char>('a' + index));
}

class PieceIntakeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string text = "#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXTINF:2.0,\n";
        for (int i = 0; i < 3; ++i) {
            const std::string bytes = pieceBytes(i);
            text += "#EXT-ORVU-CKS:PN=" + std::to_string(kFirstPieceId + i) +
                    ",SZ=" + std::to_string(kPieceSize) +
                    ",CKS=" + std::to_string(core::common::crc32(bytes.data(), kPieceSize)) + "\n";
        }
        text += "http://127.0.0.1/seg0.ts\n#EXT-X-ENDLIST\n";
        meta.channelName = "intake";
        ASSERT_TRUE(meta.loadM3u8(text, 0, true));
        ASSERT_EQ(meta.segments.size(), 1u);
        meta.verifyMethod = 1;
        ASSERT_TRUE(bucket.open());
        segmentId = meta.segments[0].id;
    }

    MessageResponse response(int index, std::string data) const {
        MessageResponse item;
        item.segmentId = segmentId;
        item.pieceId = kFirstPieceId + index;
        item.pieceType = 1;
        item.data = std::move(data);
        return item;
    }
    int32_t deliver(Peer& peer, std::vector<MessageResponse> responses) {
        Message message;
        message.responses = std::move(responses);
        return intake.takeResponses(1000, peer, 1, message, [&](int64_t segment, int32_t index) {
            stored.push_back({segment, index});
        });
    }
    std::string storedBytes(int index) {
        std::string out;
        bucket.read(meta.channelUrl(segmentId), index * kPieceSize, out);
        return out.substr(0, std::min<size_t>(out.size(), kPieceSize));
    }

    core::tarnel::MetaData meta;
    core::storage::MemoryBucket bucket;
    logic::base::PieceIntake intake{meta, bucket};
    int64_t segmentId = -1;
    std::vector<std::pair<int64_t, int32_t>> stored;
};

TEST_F(PieceIntakeTest, ARequestedVerifiedPieceIsStored) {
    Peer peer;
    // A good piece ends the peer's run of failed ones.
    peer.badPieceCount = 2;
    intake.noteRequest(peer, segmentId, 1, kFirstPieceId + 1);
    EXPECT_EQ(deliver(peer, {response(1, pieceBytes(1))}), 1);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0], std::make_pair(segmentId, 1));
    EXPECT_EQ(storedBytes(1), pieceBytes(1));
    EXPECT_GT(meta.segments[0].pieces[1].completedTime, 0);
    EXPECT_EQ(peer.totalReceivePieces, 1);
    EXPECT_EQ(peer.totalReceiveBytes, kPieceSize);
    EXPECT_EQ(peer.badPieceCount, 0);
    EXPECT_FALSE(intake.isRequested(peer, segmentId, 1, kFirstPieceId + 1));
}

TEST_F(PieceIntakeTest, RejectedPiecesAreNeverStored) {
    const struct {
        const char* name;
        bool requested;
        std::string data;
        int64_t invalid;
        int64_t checksumErrors;
        // A piece only counts against the peer's run of failures when it was asked of that peer.
        int32_t badPieces;
        bool excluded;
    } cases[] = {
        {"asked of another peer", false, pieceBytes(0), 1, 0, 0, false},
        {"too short", true, pieceBytes(0).substr(1), 1, 0, 1, true},
        {"too long", true, pieceBytes(0) + "x", 1, 0, 1, true},
        {"wrong checksum", true, pieceBytes(2), 1, 1, 1, true},
        {"not available", true, "", 1, 0, 1, false},
    };
    for (const auto& c : cases) {
        Peer asked;
        Peer delivering;
        intake.noteRequest(c.requested ? delivering : asked, segmentId, 1, kFirstPieceId);
        EXPECT_EQ(deliver(delivering, {response(0, c.data)}), 0) << c.name;
        EXPECT_TRUE(stored.empty()) << c.name;
        EXPECT_FALSE(bucket.exists(meta.channelUrl(segmentId))) << c.name;
        EXPECT_EQ(meta.segments[0].pieces[0].completedTime, 0) << c.name;
        EXPECT_EQ(delivering.totalInvalidErrors, c.invalid) << c.name;
        EXPECT_EQ(delivering.totalChecksumErrors, c.checksumErrors) << c.name;
        EXPECT_EQ(delivering.badPieceCount, c.badPieces) << c.name;
        EXPECT_EQ(delivering.hasPiece(1, kFirstPieceId), false) << c.name;
        delivering.announcePiece(1, kFirstPieceId);
        EXPECT_EQ(delivering.hasPiece(1, kFirstPieceId), !c.excluded) << c.name;
        intake.releasePeer(asked);
    }
}

TEST_F(PieceIntakeTest, OneRequestStoresOnePieceOnce) {
    Peer peer;
    intake.noteRequest(peer, segmentId, 1, kFirstPieceId);
    EXPECT_EQ(deliver(peer, {response(0, pieceBytes(0)), response(0, pieceBytes(0))}), 1);
    EXPECT_EQ(stored.size(), 1u);
    EXPECT_EQ(peer.totalInvalidErrors, 1);
}

TEST_F(PieceIntakeTest, ANegativePieceIdEndsTheMessageButCountsAgainstPending) {
    Peer peer;
    peer.pendingRequestCount = 3;
    intake.noteRequest(peer, segmentId, 1, kFirstPieceId + 2);
    MessageResponse failed;
    failed.pieceId = -1;
    EXPECT_EQ(deliver(peer, {failed, response(2, pieceBytes(2))}), 0);
    EXPECT_TRUE(stored.empty());
    EXPECT_EQ(peer.pendingRequestCount, 1);
    EXPECT_TRUE(intake.isRequested(peer, segmentId, 1, kFirstPieceId + 2));
}

TEST_F(PieceIntakeTest, AllPiecesCompleteTheSegment) {
    Peer peer;
    std::vector<MessageResponse> responses;
    for (int i = 0; i < 3; ++i) {
        intake.noteRequest(peer, segmentId, 1, kFirstPieceId + i);
        responses.push_back(response(i, pieceBytes(i)));
    }
    EXPECT_EQ(deliver(peer, responses), 3);
    EXPECT_EQ(meta.segments[0].completedPieceCount, 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(storedBytes(i), pieceBytes(i)) << i;
}

TEST(PeerRecord, SerialsAreUniqueAndSpeedsOrderPeers) {
    auto a = std::make_shared<Peer>();
    auto b = std::make_shared<Peer>();
    EXPECT_NE(a->serial, b->serial);
    EXPECT_GT(a->serial, 0);
    a->markReceive(1'000'000);
    a->countReceivedPieces(3'000'000, 2, 4000);
    EXPECT_EQ(a->lastReceiveSpeed, 2000);
    EXPECT_EQ(a->lastReceiveTime, 3'000'000);
    b->lastReceiveSpeed = 2000;
    b->lastTimeoutTime = 5;
    a->lastTimeoutTime = 9;
    EXPECT_TRUE(Peer::fasterFirst(b, a));
    b->lastReceiveSpeed = 1999;
    EXPECT_TRUE(Peer::fasterFirst(a, b));
    // Bits are kept modulo 80000 piece ids.
    a->announcePiece(0, 80005);
    EXPECT_TRUE(a->hasPiece(0, 5));
    EXPECT_FALSE(a->hasPiece(1, 5));
}

TEST(PeerRecord, MessagesAreCountedByKind) {
    Peer peer;
    Message message;
    message.ranges.resize(3);
    message.requests.resize(2);
    message.responses.resize(1);
    peer.countSentMessage(message);
    peer.countReceivedMessage(Message());
    EXPECT_EQ(peer.totalSendRanges, 1);
    EXPECT_EQ(peer.totalSendRequests, 2);
    EXPECT_EQ(peer.totalSendResponses, 1);
    EXPECT_EQ(peer.totalReceiveRanges, 0);
    json::Value out(json::objectValue);
    peer.writeJson(out);
    EXPECT_EQ(out["totalSendRequests"].asInt64(), 2);
    EXPECT_EQ(out["type"].asString(), "unknown");
}

}  // namespace

namespace {

TEST(PeerRecord, RangesReplaceTheAnnouncementWithinOneBitmap) {
    Peer peer;
    peer.announcePiece(0, 7);
    Message message;
    message.ranges.push_back({0, 3, 10});
    message.ranges.push_back({1, 2, 80000});
    message.ranges.push_back({0, 2, 11});
    EXPECT_EQ(peer.takeRanges(message), 5);
    EXPECT_FALSE(peer.hasPiece(0, 7));
    EXPECT_TRUE(peer.hasPiece(0, 12));
    EXPECT_TRUE(peer.hasPiece(1, 1));

    // A hostile message: thousands of full-size ranges and negative or overflowing ids. The marks
    // stop at one bitmap per type instead of walking every range.
    Message flood;
    for (int i = 0; i < 5000; ++i)
        flood.ranges.push_back({i % 2, 2000000000, static_cast<int64_t>(i) * 7});
    flood.ranges.push_back({0, 100, -50});
    flood.ranges.push_back({0, 100, INT64_MAX - 10});
    EXPECT_LE(peer.takeRanges(flood), 2 * protocol::base::kPieceIdModulo);
    EXPECT_TRUE(peer.hasPiece(0, 79999));
}

}  // namespace
