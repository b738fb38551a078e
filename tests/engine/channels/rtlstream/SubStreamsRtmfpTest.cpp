// Sub-streams shared with a peer over real RTMFP on loopback: the engine's peer session carries the
// sub-stream bookkeeping's requests to a test peer on a second stack, which plays the other node
// (announcing and sending its sub-stream, or asking for this node's).

#include <gtest/gtest.h>

#include <list>
#include <memory>
#include <string>
#include <vector>

#include "engine/channels/base/Peer.h"
#include "engine/channels/rtlstream/SubStreams.h"
#include "tests/engine/protocols/rtmfp/RtmfpStreamPeer.h"

#include "tests/support/MissingTool.h"

namespace {

using logic::base::Peer;
using logic::rtlstream::SubStreamHost;
using logic::rtlstream::SubStreams;
using protocol::base::StreamControlEvent;
using protocol::base::StreamControlRequest;
using rtmfp_peer_test::Control;
using rtmfp_peer_test::Frame;
using rtmfp_peer_test::SinkMedia;

// The CDN session stand-in: it keeps the requests it gets.
class CdnSession : public protocol::base::Session {
  public:
    CdnSession() : Session(nullptr, "cdn") {}
    bool sendStreamControl(const StreamControlRequest& request) override {
        requests.push_back(request);
        return true;
    }
    std::vector<StreamControlRequest> requests;
};

// The fixture is itself the host that `subs` calls back, so the peer lists, the media and the
// schedule time live here. The candidate's requests travel over the real session and show up in
// `controls`, those to the stable peer end in `cdn`. Hooks whose effect these tests do not check
// are left empty.
class SubStreamsRtmfpTest : public rtmfp_peer_test::RtmfpStreamTest, public SubStreamHost {
  protected:
    int64_t now() const override { return clock.now(); }
    logic::base::Media* adapter() override { return &channelMedia; }
    std::list<std::shared_ptr<Peer>>& stableList() override { return stable; }
    std::list<std::shared_ptr<Peer>>& candidateList() override { return others; }
    // Reports that no track has anything cached for upload, so this node does not count as ready
    // to offer its sub-stream.
    bool oldestUploadTimestamp(size_t, uint64_t&) const override { return false; }
    uint64_t streamNewest() const override { return newest; }
    void onDetected() override {}
    void postInvestigation() override {}
    void refreshCdn() override {}
    // Handed out by reference, so the bookkeeping can store its schedule time in the host.
    int64_t& scheduleTime() override { return scheduleAt; }
    void sampleStatistics() override {}
    void countUpload(int64_t bytes) override { uploaded += bytes; }
    void armInvestigation(int32_t) override {}

    // Connects the test peer and makes the engine's session a candidate of the channel.
    void connectCandidate(uint32_t subStreams, int32_t uploadSubStream) {
        subs.uploadSubStream = uploadSubStream;
        subs.init(subStreams);
        auto cdnPeer = std::make_shared<Peer>();
        cdnPeer->session = cdn;
        stable.push_back(cdnPeer);
        // A fatal failure in here ends that function alone; the check after it keeps a missing
        // session from being put into a candidate.
        connectStream();
        ASSERT_FALSE(HasFatalFailure());
        candidate = std::make_shared<Peer>();
        candidate->session = session;
        others.push_back(candidate);
    }
    // What the peer said, handed on as the channel does.
    void peerSays(const std::string& method, std::vector<std::pair<const char*, int64_t>> integers = {},
                  std::vector<std::pair<const char*, bool>> flags = {}) {
        // Counting the events first makes sure that the one handed on below was caused by this
        // call and is not left from an earlier one.
        const size_t before = listener.streamEvents.size();
        peerCalls(method, integers, flags);
        ASSERT_TRUE(runUntil([&] { return listener.streamEvents.size() > before; }));
        subs.onStreamStatus(session, listener.streamEvents.back());
    }

    // Track 0 has type 0 and track 1 type 64; on the wire they appear as message types 9 and 8.
    SinkMedia channelMedia{{0, 64}};
    std::shared_ptr<CdnSession> cdn = std::make_shared<CdnSession>();
    std::list<std::shared_ptr<Peer>> stable, others;
    std::shared_ptr<Peer> candidate;
    uint64_t newest = 0;
    int64_t scheduleAt = 0;
    int64_t uploaded = 0;
    // Declared last, so the lists and media it reaches through the host are built before it and
    // destroyed after it.
    SubStreams subs{*this};
};

TEST_F(SubStreamsRtmfpTest, APeersSubStreamIsProbedThenTakenOverFromTheStablePeer) {
    if (!rtmfp_peer_test::pythonServerUsable())
        SKIP_FOR_MISSING_TOOL() << "python3-cryptography not installed";
    // This node uploads sub-stream 0, so sub-stream 2 of the four is one it may take from a peer.
    connectCandidate(4, 0);
    ASSERT_FALSE(HasFatalFailure());
    // Set before the hello, because the probe asks for data from the stream's newest timestamp,
    // here 5000.
    newest = 5000;
    peerSays("hello", {{"substream", 2}}, {{"avaiable", true}});
    ASSERT_FALSE(HasFatalFailure());
    // The hello offers sub-stream 2 as available, and that alone starts the probe.
    ASSERT_EQ(subs.detectors.size(), 1u);
    ASSERT_TRUE(runUntil([&] { return controls.calls.size() == 1; }));
    EXPECT_EQ(controls.calls[0], (Control{"request", -1, "absent", 5000}));

    // The probe's frames reach the channel as sub-stream 2 and count for the candidate.
    peerSends(5100, 9, "video");
    peerSends(5120, 8, "audio");
    ASSERT_TRUE(runUntil([&] { return channelMedia.payloads.size() == 2; }));
    EXPECT_EQ(channelMedia.payloads[0].subStream, 2);
    EXPECT_EQ(channelMedia.payloads[0].track, 0);
    EXPECT_EQ(channelMedia.payloads[1].track, 1);
    // "video" and "audio" are 5 bytes each.
    EXPECT_EQ(candidate->totalReceiveBytes, 10);
    // `channelMedia` just records payloads and does not move the sub-stream on, so its position is
    // set by hand; the take-over request below starts from it.
    subs.subStreams[2]->newestTimestamp = 5120;

    // The delay is in milliseconds and the clock in microseconds. Without this step the probe's
    // sample would be too young to be judged.
    advance(SubStreams::kDispatchDelay * 1000);
    // The stream's newest timestamp is 1000 ms past the last probe frame, so the candidate keeps
    // up and passes.
    subs.detectionCheck(5120 + 1000, false);
    EXPECT_TRUE(subs.detectors.empty());
    EXPECT_EQ(subs.subStreams[2]->peer, candidate);
    ASSERT_TRUE(runUntil([&] { return controls.calls.size() == 2; }));
    EXPECT_EQ(controls.calls[1], (Control{"request", -1, "absent", 5120}));
    ASSERT_FALSE(cdn->requests.empty());
    EXPECT_EQ(cdn->requests.back().type, uint32_t{StreamControlRequest::Pause});
    EXPECT_EQ(cdn->requests.back().subStream, 2u);

    // From now on the frames go to the channel itself.
    peerSends(5140, 9, "taken over");
    ASSERT_TRUE(runUntil([&] { return channelMedia.payloads.size() == 3; }));
    EXPECT_EQ(channelMedia.payloads[2].bytes, "taken over");
    // Still 10: this count was made by the probe's media, which the frames no longer pass through.
    EXPECT_EQ(candidate->totalReceiveBytes, 10);
}

TEST_F(SubStreamsRtmfpTest, APeerThatAsksForTheUploadSubStreamGetsItsPayloadsUntilItStops) {
    if (!rtmfp_peer_test::pythonServerUsable())
        SKIP_FOR_MISSING_TOOL() << "python3-cryptography not installed";
    connectCandidate(2, 0);
    ASSERT_FALSE(HasFatalFailure());
    // The peer names its sub-stream but has nothing to give yet. That is enough for its later
    // request to be served.
    peerSays("hello", {{"substream", 1}}, {{"avaiable", false}});
    ASSERT_FALSE(HasFatalFailure());
    peerSays("request", {{"timestamp", 0}});
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(subs.uploadPeers.size(), 1u);

    auto payload = channelMedia.assignPayLoadBuf();
    payload->assign({'k', 'e', 'y'});
    subs.upload(payload, 0, 777);
    ASSERT_TRUE(runUntil([&] { return raw.frames.size() == 1; }));
    // Track 0 goes out as type 9 with its timestamp unchanged, and the three bytes are what
    // `uploaded` counts.
    EXPECT_EQ(raw.frames[0], (Frame{777, 9, "key"}));
    EXPECT_EQ(uploaded, 3);

    peerSays("stop");
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(subs.uploadPeers.empty());
    // Nobody is left to receive this payload; if it were sent, it would be the second entry in
    // `raw.frames`.
    subs.upload(payload, 1, 800);
    // A thumb sent after it arrives after anything the upload would have sent.
    ASSERT_TRUE(control(StreamControlRequest::Thumb));
    ASSERT_TRUE(runUntil([&] { return !controls.calls.empty() && controls.calls.back().method == "thumb"; }));
    EXPECT_EQ(raw.frames.size(), 1u);
}

}  // namespace
