// A real-time stream over an RTMFP peer session, against a test peer on a second stack: the stream
// control calls both ways, the peer's media frames into the channel's sink, and frames relayed out.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "tests/engine/protocols/rtmfp/RtmfpStreamPeer.h"

#include "tests/support/MissingTool.h"

namespace {

// A peer's session ticks every 3000 ms; a frame of more than 10239999 bytes drops the peer.
constexpr int64_t kStreamTickMicroseconds = 3000 * 1000;
// The size test sends a frame of exactly this many bytes, which must be taken, and then one a
// single byte longer, which must not.
constexpr size_t kLargestFrame = 10239999;

using protocol::base::StreamControlEvent;
using protocol::base::StreamControlRequest;

using rtmfp_peer_test::Control;
using rtmfp_peer_test::Frame;
using rtmfp_peer_test::RtmfpStreamTest;
using rtmfp_peer_test::SinkMedia;

// Walks the control types through the session and compares what the peer read as one list, so a
// call in the wrong order fails just as a missing one does. At the end a closed session must
// refuse both controls and frames.
TEST_F(RtmfpStreamTest, StreamRequestsReachThePeerAsItsCalls) {
    if (!rtmfp_peer_test::pythonServerUsable())
        SKIP_FOR_MISSING_TOOL() << "python3-cryptography not installed";
    connectStream();
    ASSERT_FALSE(HasFatalFailure());
    SinkMedia sink({0, 64});
    struct Case {
        uint32_t type;
        uint32_t timestamp;
        uint32_t subStream;
        bool flag;
        bool accepted;
        // The calls the peer must read for this request; empty where the request is accepted
        // without telling the peer, or refused.
        std::vector<Control> sent;
    };
    // A Hello carries its sub-stream and turns the flag into "avaiable"; a Play carries only its
    // time, although its rows set sub-stream 1. So {Hello, 0, 2, true} must be read as "hello", 2,
    // "true" and timestamp -1, the reader's mark for an absent member.
    const std::vector<Case> cases = {
        {StreamControlRequest::Hello, 0, 2, true, true, {{"hello", 2, "true", -1}}},
        {StreamControlRequest::Hello, 0, 0xFFFF, false, true, {{"hello", 0xFFFF, "false", -1}}},
        {StreamControlRequest::Play, 1234, 1, false, true, {{"request", -1, "absent", 1234}}},
        // Beyond what an AMF integer holds, the time goes as a number.
        {StreamControlRequest::Play, 3000000000u, 1, true, true, {{"request", -1, "absent", 3000000000}}},
        {StreamControlRequest::SetOutput, 0, 1, true, true, {}},
        {StreamControlRequest::Pause, 0, 1, true, true, {{"stop", -1, "absent", -1}}},
        {9, 0, 1, false, false, {}},
        {StreamControlRequest::DropOutput, 0, 1, false, true, {{"stop", -1, "absent", -1}}},
        {StreamControlRequest::Thumb, 0, 0, false, true, {{"thumb", -1, "absent", -1}}},
    };
    std::vector<Control> expected;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(control(c.type, &sink, c.timestamp, c.subStream, c.flag), c.accepted);
        expected.insert(expected.end(), c.sent.begin(), c.sent.end());
    }
    // Waiting for "at least" lets a surplus call end the wait too, so the comparison below prints
    // the lists instead of the wait running out.
    ASSERT_TRUE(runUntil([&] { return controls.calls.size() >= expected.size(); }));
    EXPECT_EQ(controls.calls, expected);

    ASSERT_TRUE(session->close());
    EXPECT_FALSE(control(StreamControlRequest::Thumb));
    const uint8_t* frame = reinterpret_cast<const uint8_t*>("x");
    const uint32_t length = 1, timestamp = 0, type = 9;
    // The batch takes a count and parallel arrays; for one frame the addresses of single variables
    // serve as arrays of length one.
    EXPECT_FALSE(session->sendStreamFrames({1, &frame, &length, &timestamp, &type}));
}

// Sends the peer's calls in table order and expects one event for each row marked as reported, in
// the same order.
TEST_F(RtmfpStreamTest, ThePeersCallsReachTheChannelAsStreamStatuses) {
    if (!rtmfp_peer_test::pythonServerUsable())
        SKIP_FOR_MISSING_TOOL() << "python3-cryptography not installed";
    connectStream();
    ASSERT_FALSE(HasFatalFailure());
    struct Case {
        std::string method;
        std::vector<std::pair<const char*, int64_t>> integers;
        std::vector<std::pair<const char*, bool>> flags;
        // False for a method the session does not know and for a call without one: these must add
        // no event, which the size check below would catch.
        bool reported;
        StreamControlEvent event;
    };
    // Only a hello passes on its sub-stream and only a request its time; the other event fields
    // stay 0. For example "hello" with substream 3 and "avaiable" true becomes {Available, 3, 0},
    // and a request without a timestamp reports 0.
    const std::vector<Case> cases = {
        {"hello", {{"substream", 3}}, {{"avaiable", true}}, true, {StreamControlEvent::Available, 3, 0}},
        {"hello", {{"substream", 1}}, {{"avaiable", false}}, true, {StreamControlEvent::Pending, 1, 0}},
        // Without members a hello is pending and names no sub-stream.
        {"hello", {}, {}, true, {StreamControlEvent::Pending, 0xFFFF, 0}},
        {"request", {{"timestamp", 500}}, {}, true, {StreamControlEvent::Requested, 0, 500}},
        {"request", {}, {}, true, {StreamControlEvent::Requested, 0, 0}},
        {"stop", {}, {}, true, {StreamControlEvent::Stopped, 0, 0}},
        {"pause", {}, {}, false, {}},
        {"", {{"substream", 2}}, {}, false, {}},
    };
    std::vector<StreamControlEvent> expected;
    for (const auto& c : cases) {
        peerCalls(c.method, c.integers, c.flags);
        if (c.reported)
            expected.push_back(c.event);
    }
    // The unreported rows leave no event to wait for. The thumb sent behind them shows that they
    // have been handled, and peerSettles() takes its event off the list again, so the sizes can be
    // compared.
    peerSettles();
    ASSERT_FALSE(HasFatalFailure());
    // This has to stop the test on a mismatch, because the loop indexes both lists by the same
    // position.
    ASSERT_EQ(listener.streamEvents.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(listener.streamEvents[i].kind, expected[i].kind);
        EXPECT_EQ(listener.streamEvents[i].subStream, expected[i].subStream);
        EXPECT_EQ(listener.streamEvents[i].timestamp, expected[i].timestamp);
    }
    // The last hello named no sub-stream.
    EXPECT_EQ(session->subStream(), 0xFFFF);
}

// Follows one session through its states: not requested, playing into one sink, switched to
// another, stopped, and playing again. The steps build on each other, as the later payload and
// call counts include the earlier ones.
TEST_F(RtmfpStreamTest, ThePeersFramesReachTheSinkOnlyWhileTheStreamIsRequested) {
    if (!rtmfp_peer_test::pythonServerUsable())
        SKIP_FOR_MISSING_TOOL() << "python3-cryptography not installed";
    connectStream();
    ASSERT_FALSE(HasFatalFailure());
    SinkMedia first({0, 64});
    // Audio first: the session has to read the sink's tracks, not assume them.
    SinkMedia second({64, 0});
    peerCalls("hello", {{"substream", 2}}, {{"avaiable", true}});
    peerSends(10, 9, "before any request");
    // Without this wait the early frame could arrive after the Play below and be taken as one of
    // the three expected payloads.
    peerSettles();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(session->subStream(), 2);

    ASSERT_TRUE(control(StreamControlRequest::Play, &first, 0, 2));
    EXPECT_TRUE(session->receiving());
    peerSends(100, 9, "video one");
    // This time is above the signed 32-bit range, so the sink would see a negative value if it
    // were narrowed on the way.
    peerSends(4000000000u, 8, "audio one");
    peerSends(140, 9, "");
    ASSERT_TRUE(runUntil([&] { return first.payloads.size() == 3; }));
    // Payload has no comparison of its own, so its fields are copied into tuples, which compare as
    // a whole.
    const std::vector<std::tuple<std::string, int, int64_t, int32_t>> got = {
        {first.payloads[0].bytes, first.payloads[0].track, first.payloads[0].timestamp,
         first.payloads[0].subStream},
        {first.payloads[1].bytes, first.payloads[1].track, first.payloads[1].timestamp,
         first.payloads[1].subStream},
        {first.payloads[2].bytes, first.payloads[2].track, first.payloads[2].timestamp,
         first.payloads[2].subStream},
    };
    // With tracks {0, 64}, type 9 goes to the entry 0 at index 0 and type 8 to the entry 64 at
    // index 1. The empty frame must arrive as well, as a payload without bytes.
    const std::vector<std::tuple<std::string, int, int64_t, int32_t>> want = {
        {"video one", 0, 100, 2}, {"audio one", 1, 4000000000, 2}, {"", 0, 140, 2}};
    EXPECT_EQ(got, want);

    // Switching the output sends nothing and takes the next frames elsewhere.
    const size_t calls = controls.calls.size();
    ASSERT_TRUE(control(StreamControlRequest::SetOutput, &second, 0, 2, true));
    peerSends(160, 9, "video two");
    ASSERT_TRUE(runUntil([&] { return second.payloads.size() == 1; }));
    EXPECT_EQ(second.payloads[0].bytes, "video two");
    // This sink declares {64, 0}, so the same type 9 that was track 0 before is now track 1.
    EXPECT_EQ(second.payloads[0].track, 1);
    EXPECT_EQ(first.payloads.size(), 3u);

    // Frames after a stop are not taken.
    ASSERT_TRUE(control(StreamControlRequest::Pause, &second, 0, 2, true));
    EXPECT_FALSE(session->receiving());
    peerSends(180, 8, "after the stop");
    // Nothing should arrive, so there is no payload to wait for; once the thumb is through, an
    // unchanged count is conclusive.
    peerSettles();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(second.payloads.size(), 1u);
    // The one added call is the stop. The thumb of peerSettles() goes the other way and is not
    // counted here.
    EXPECT_EQ(controls.calls.size(), calls + 1);

    // A frame handed to the sink counts as the peer being alive.
    for (int tick = 1; tick <= 2; ++tick) {
        // Each tick is awaited before the clock moves on, so the count is known to be 2 when the
        // next frame has to bring it back to 0.
        advance(kStreamTickMicroseconds);
        ASSERT_TRUE(runUntil([&] { return session->idleTicks() == tick; }));
    }
    ASSERT_TRUE(control(StreamControlRequest::Play, &first, 180, 2));
    peerSends(200, 9, "video three");
    ASSERT_TRUE(runUntil([&] { return first.payloads.size() == 4; }));
    EXPECT_EQ(session->idleTicks(), 0);
    EXPECT_TRUE(listener.closed.empty());
}

// Sends three frames in one batch and expects the peer to read the same times, types and bytes in
// the same order, the empty frame included.
TEST_F(RtmfpStreamTest, RelayedFramesReachThePeerInOrder) {
    if (!rtmfp_peer_test::pythonServerUsable())
        SKIP_FOR_MISSING_TOOL() << "python3-cryptography not installed";
    connectStream();
    ASSERT_FALSE(HasFatalFailure());
    // The first text needs its length, 5 bytes plus "key" = 8, because it would otherwise end at
    // its first zero byte. In the second, the space ends the escape \x01, which would otherwise
    // swallow the hex digits "aac".
    const std::vector<Frame> frames = {
        {0, 9, std::string("\x17\x01\x00\x00\x00key", 8)}, {4294967000u, 8, "\xaf\x01 aac"}, {33, 9, ""}};
    // One entry per frame at the same index in all four arrays. The byte pointers lead into the
    // strings of `frames`, which must stay unchanged until the batch is sent.
    std::vector<const uint8_t*> bytes;
    std::vector<uint32_t> lengths, timestamps, types;
    for (const auto& f : frames) {
        bytes.push_back(reinterpret_cast<const uint8_t*>(f.bytes.data()));
        lengths.push_back(static_cast<uint32_t>(f.bytes.size()));
        timestamps.push_back(f.timestamp);
        types.push_back(f.type);
    }
    ASSERT_TRUE(session->sendStreamFrames({static_cast<uint32_t>(frames.size()), bytes.data(), lengths.data(),
                                           timestamps.data(), types.data()}));
    ASSERT_TRUE(runUntil([&] { return raw.frames.size() >= frames.size(); }));
    EXPECT_EQ(raw.frames, frames);
}

// Checks both sides of the limit on one session: the first frame must reach the sink, the second
// must end the session with one fault and never get there.
TEST_F(RtmfpStreamTest, AFrameAboveTheSizeLimitDropsThePeer) {
    if (!rtmfp_peer_test::pythonServerUsable())
        SKIP_FOR_MISSING_TOOL() << "python3-cryptography not installed";
    connectStream();
    ASSERT_FALSE(HasFatalFailure());
    SinkMedia sink({0, 64});
    ASSERT_TRUE(control(StreamControlRequest::Play, &sink, 0, 0));
    peerSends(0, 9, std::string(kLargestFrame, 'x'));
    // Waiting here proves that the frame at the limit was accepted before the larger one closes
    // the session.
    ASSERT_TRUE(runUntil([&] { return sink.payloads.size() == 1; }));
    peerSends(40, 9, std::string(kLargestFrame + 1, 'y'));
    ASSERT_TRUE(runUntil([&] { return !listener.closed.empty(); }));
    EXPECT_EQ(sink.payloads.size(), 1u);
    EXPECT_EQ(session->faults(), 1u);
    EXPECT_FALSE(session->isConnected());
}

}  // namespace
