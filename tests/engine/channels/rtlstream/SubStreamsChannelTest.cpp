// The real-time channel's own sub-stream handling: what its payloads and its sessions' stream statuses
// do to the peers that feed or are fed sub-streams.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/channels/base/Peer.h"
#include "engine/channels/rtlstream/RtlChannel.h"
#include "engine/protocols/base/Session.h"
#include "tests/engine/channels/rtlstream/RtlChannelFixture.h"
#include "tests/engine/channels/rtlstream/RtpTestStream.h"

namespace {

using logic::base::Peer;
using protocol::base::StreamControlEvent;
using protocol::base::StreamControlRequest;

// Runs a whole channel with recording sessions where network sessions would be. Payloads enter
// through push() and stream events through status() or a session close; the results are read from
// the requests and frames that SubStreamSession keeps and from the channel's own fields. SetUp()
// first has to bring the channel to the answered state. peer() gives a peer its role by the list
// it is put in, and feedingPeer() also makes it the source of sub-stream 0, which sends requests
// that the tests clear before they count new ones.
struct SubStreamSession : public protocol::base::Session {
    SubStreamSession() : Session(nullptr, "peer") {}
    bool sendStreamControl(const StreamControlRequest& request) override {
        requests.push_back(request);
        return true;
    }
    // Payload bytes are not kept, so the tests check sizes through the peers' byte counters.
    bool sendStreamFrames(const protocol::base::StreamFrameBatch& batch) override {
        for (uint32_t i = 0; i < batch.count; ++i)
            frames.emplace_back(batch.timestamps[i], batch.types[i]);
        return true;
    }
    std::vector<StreamControlRequest> requests;
    // (timestamp, type)
    std::vector<std::pair<uint32_t, uint32_t>> frames;
};

struct SubStreamsChannelEvents : public logic::base::EventListener {
    void onChannelEvent(const std::shared_ptr<logic::base::Channel>&, int64_t, int32_t) override {}
};

class SubStreamsChannelTest : public channel_testing::RtlChannelFixture {
  protected:
    void SetUp() override {
        channel = makeChannel(&events);
        // Two sub-streams, this node serving the second; answered once both configurations came.
        const uint32_t types[] = {0, 64};
        channel->setChannels(2, types);
        // With index 1 as this node's own, sub-stream 0 is left for another peer to feed.
        channel->uploadSubStream = 1;
        channel->setSubStreamCnt(2, nullptr);
        const auto meta = rtp_testing::videoMetadata(true);
        channel->updateMeta(meta.data(), meta.size());
        push(rtp_testing::avcSequenceHeader(), 0, 0);
        push(rtp_testing::aacSequenceHeader(), 1, 0);
        ASSERT_TRUE(channel->answered);
    }
    std::shared_ptr<Peer> peer(std::list<std::shared_ptr<Peer>>& into) {
        auto made = std::make_shared<Peer>();
        made->session = std::make_shared<SubStreamSession>();
        into.push_back(made);
        return made;
    }
    static SubStreamSession& session(const std::shared_ptr<Peer>& peer) {
        // The cast is unchecked, so it holds just for peers whose session came from peer().
        return static_cast<SubStreamSession&>(*peer->session);
    }
    void status(const std::shared_ptr<Peer>& peer, int32_t kind, int32_t subStream = 0) {
        StreamControlEvent event;
        event.kind = kind;
        event.subStream = subStream;
        channel->onProtocolSessionStreamStatus(peer->session, event);
    }

    // A peer of the other peers feeding sub-stream 0, applied to the channel.
    std::shared_ptr<Peer> feedingPeer() {
        auto feeding = peer(channel->otherPeers);
        // Set by hand, these fields stand for an announcement and a passed probe, so applyPeer()
        // can be called at once.
        feeding->subStreamIndex = 0;
        feeding->available = true;
        feeding->passed = true;
        // EXPECT, because ASSERT cannot be used in a function that returns a value; the callers
        // look at HasFailure() before they go on.
        EXPECT_TRUE(channel->applyPeer(feeding));
        return feeding;
    }

    SubStreamsChannelEvents events;
};

TEST_F(SubStreamsChannelTest, OnlyTheUploadSubStreamGoesToThePeersThatAskedForIt) {
    auto asking = peer(channel->otherPeers);
    // The peer announces its own sub-stream 0 first; a request from a peer that announced nothing
    // is not served.
    status(asking, StreamControlEvent::Pending, 0);
    status(asking, StreamControlEvent::Requested);
    ASSERT_EQ(channel->uploadPeers.size(), 1u);
    const std::vector<uint8_t> frame = {0x27, 0x01, 0, 0, 0, 0x42};
    push(frame, 0, 100, 1);
    push(frame, 0, 140, 0);
    push(frame, 1, 150, -1);
    push(frame, 1, 160, 1);
    // Of the four pushes, the two tagged with sub-stream 1 go out: 100 on track 0 as type 9 and
    // 160 on track 1 as type 8. The frames tagged 0 and -1 stay here.
    EXPECT_EQ(session(asking).frames, (std::vector<std::pair<uint32_t, uint32_t>>{{100, 9}, {160, 8}}));
    // Two frames of 6 bytes each.
    EXPECT_EQ(asking->totalSendBytes, 12);
    EXPECT_EQ(channel->trackQueues[0].uploadCache.size(), 1u);
}

TEST_F(SubStreamsChannelTest, ASubStreamWhosePeerStopsDeliveringGoesBackToTheStablePeerAsTheStreamMovesOn) {
    auto cdn = peer(channel->stablePeers);
    auto feeding = feedingPeer();
    ASSERT_FALSE(HasFailure());
    session(feeding).requests.clear();
    session(cdn).requests.clear();
    const std::vector<uint8_t> frame = {0x27, 0x01, 0, 0, 0, 0x42};
    push(frame, 0, 1000, 0);
    EXPECT_EQ(feeding->totalReceiveBytes, 6);
    // Only the other sub-stream keeps coming.
    for (int64_t at = 1000; at <= 2700; at += 100)
        push(frame, 0, at, 1);
    // At 2700 the sub-stream is 1700 ms behind its last frame at 1000, which is still within the
    // allowed period.
    EXPECT_EQ(channel->subStreams[0]->peer, feeding);
    // Ends at the first frame that causes the drop; the bound of 4000 turns a missing drop into a
    // failed check instead of an endless loop.
    for (int64_t at = 2800; at <= 4000 && channel->subStreams[0]->peer; at += 100)
        push(frame, 0, at, 1);
    EXPECT_EQ(channel->subStreams[0]->peer, nullptr);
    EXPECT_EQ(feeding->timeoutCount, 1);
    ASSERT_EQ(session(feeding).requests.size(), 1u);
    EXPECT_EQ(session(feeding).requests[0].type, uint32_t{StreamControlRequest::DropOutput});
    ASSERT_EQ(session(cdn).requests.size(), 1u);
    const StreamControlRequest& resume = session(cdn).requests[0];
    // The stable peer resumes at 1000, the last timestamp sub-stream 0 received, and for that
    // sub-stream alone.
    EXPECT_EQ(std::make_tuple(resume.type, resume.subStream, resume.timestamp, resume.subStreamOnly),
              std::make_tuple(uint32_t{StreamControlRequest::Play}, 0u, 1000u, true));
}

TEST_F(SubStreamsChannelTest, ASubStreamWhosePeersSessionClosesGoesBackToTheStablePeer) {
    auto cdn = peer(channel->stablePeers);
    auto feeding = feedingPeer();
    ASSERT_FALSE(HasFailure());
    const std::vector<uint8_t> frame = {0x27, 0x01, 0, 0, 0, 0x42};
    push(frame, 0, 700, 0);
    // Removes the request that the take-over sent to the stable peer, so that the one counted
    // below comes from the close.
    session(cdn).requests.clear();
    // No later frame is pushed: the close itself frees the sub-stream, without waiting for it to
    // lag, and the stable peer resumes from 700.
    channel->onProtocolSessionClose(feeding->session);
    EXPECT_EQ(channel->subStreams[0]->peer, nullptr);
    ASSERT_EQ(session(cdn).requests.size(), 1u);
    const StreamControlRequest& resume = session(cdn).requests[0];
    EXPECT_EQ(std::make_tuple(resume.type, resume.subStream, resume.timestamp, resume.subStreamOnly),
              std::make_tuple(uint32_t{StreamControlRequest::Play}, 0u, 700u, true));
}

}  // namespace
