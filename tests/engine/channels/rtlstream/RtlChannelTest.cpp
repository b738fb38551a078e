/*
 * Drives a channel by hand from its announcement to its SDP answer, and then checks what it does
 * with the payloads that follow. The order matters: channel list first, then metadata, then
 * sequence headers, and the answer comes with the last header the metadata calls for. After that,
 * payloads pass through the per-track queues, the upload cache and the dispatch to attached
 * outputs. The tests read the channel's own fields for the queues, and a recording output and an
 * event counter for what leaves it.
 */
#include "engine/channels/rtlstream/RtlChannel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <boost/asio/io_context.hpp>
#include <chrono>
#include <set>
#include <string>
#include <vector>

#include "engine/front/storage/MemoryBucket.h"
#include "engine/protocols/base/Clock.h"
#include "engine/transport/Enviroment.h"
#include "tests/engine/channels/rtlstream/RtlChannelFixture.h"
#include "tests/engine/channels/rtlstream/RtpTestStream.h"
#include "tests/support/IoLoop.h"

namespace {

using RtlChannel = logic::rtlstream::Channel;
using namespace rtp_testing;

struct RtlEvents : public logic::base::EventListener {
    // Only a negative segment id counts as an answer, so tests can check that exactly one was
    // given and ignore other events.
    void onChannelEvent(const std::shared_ptr<logic::base::Channel>&, int64_t segmentId, int32_t) override {
        if (segmentId < 0)
            answers += 1;
    }
    int answers = 0;
};

// An output that notes what the channel's fan-out hands it.
struct RtlRecordingOutput : public logic::base::Media {
    struct Payload {
        int channel;
        int64_t timestamp;
        std::vector<uint8_t> bytes;
    };
    void updateMeta(const uint8_t* bytes, size_t length) override { metadata.assign(bytes, bytes + length); }
    void pushPayload(const uint8_t* bytes, size_t length, int channel, int64_t timestamp, int32_t) override {
        // The bytes are copied, so a test can still compare them long after the push has returned.
        payloads.push_back({channel, timestamp, std::vector<uint8_t>(bytes, bytes + length)});
    }
    // Gives the times of media payloads only. Byte 1 of an AVC or AAC tag body is its packet type,
    // and 0 there marks a sequence header: {0xAF, 1, ...} is listed, {0xAF, 0, ...} is not.
    std::vector<int64_t> times(int channel) const {
        std::vector<int64_t> out;
        for (const auto& payload : payloads)
            if (payload.channel == channel && payload.bytes.size() > 1 && payload.bytes[1] != 0)
                out.push_back(payload.timestamp);
        return out;
    }
    std::vector<uint8_t> metadata;
    std::vector<Payload> payloads;
};

class RtlChannelTest : public channel_testing::RtlChannelFixture {
  protected:
    void SetUp() override { channel = makeChannel(); }
    // Hides the fixture's makeChannel() so that every channel made in these tests reports to
    // `events`.
    std::shared_ptr<RtlChannel> makeChannel(const std::string& address = "rtmp://127.0.0.1:9/live/cam1",
                                            protocol::base::Clock* clock = nullptr) {
        return RtlChannelFixture::makeChannel(&events, address, clock);
    }

    // Channel list, metadata and both sequence headers, as the RTMP source delivers them.
    void announce(bool video, bool audio) {
        // The position in this list is the track number given to push(): video goes to 0 and audio
        // to 1. Both are listed even for a stream with one kind, as the metadata decides which
        // headers are waited for.
        const uint32_t types[] = {0, 64};
        channel->setChannels(2, types);
        const auto meta = video ? videoMetadata(audio) : audioMetadata();
        channel->updateMeta(meta.data(), meta.size());
        if (video)
            push(avcSequenceHeader(), 0, 0);
        if (audio)
            push(aacSequenceHeader(), 1, 0);
    }

    RtlEvents events;
};

TEST_F(RtlChannelTest, AnswersWithSdpOnceEveryAnnouncedTrackHasItsConfiguration) {
    const uint32_t types[] = {0, 64};
    channel->setChannels(2, types);
    const auto meta = videoMetadata(true);
    channel->updateMeta(meta.data(), meta.size());
    push(avcSequenceHeader(), 0, 0);
    // The metadata announced audio too, so the video header alone must not bring the answer.
    EXPECT_FALSE(channel->answered);
    push(aacSequenceHeader(), 1, 0);
    ASSERT_TRUE(channel->answered);
    EXPECT_EQ(events.answers, 1);
    EXPECT_EQ(channel->answerCode, 200);
    EXPECT_EQ(channel->answerContentType, "application/sdp");
    const std::string& sdp = channel->answerBody;
    const size_t video = sdp.find("m=video 0 RTP/AVP 96\r\n");
    const size_t audio = sdp.find("m=audio 0 RTP/AVP 97\r\n");
    ASSERT_NE(video, std::string::npos) << sdp;
    ASSERT_NE(audio, std::string::npos) << sdp;
    EXPECT_LT(video, audio);
    EXPECT_NE(sdp.find("profile-level-id=42C01E; sprop-parameter-sets=Z0LAHtkA,aM48gA=="), std::string::npos);
    EXPECT_NE(sdp.find("a=control:" + channel->id + "_0\r\n"), std::string::npos);
    EXPECT_NE(sdp.find("a=rtpmap:97 mpeg4-generic/44100/2\r\n"), std::string::npos);
    EXPECT_NE(sdp.find("config=1210;"), std::string::npos);
    // Compares the tail of the text, which shows that the audio control line is the last one and
    // nothing follows it.
    EXPECT_EQ(sdp.substr(sdp.size() - std::string("a=control:" + channel->id + "_1\r\n").size()),
              "a=control:" + channel->id + "_1\r\n");
    // The stream's description cannot change under the outputs once answered.
    const uint32_t three[] = {0, 64, 65};
    channel->setChannels(3, three);
    EXPECT_EQ(channel->getChannelCount(), 2);
}

// The channel list names a video track, but the metadata describes audio only. The channel must
// not wait for a video header that will never come.
TEST_F(RtlChannelTest, AudioOnlyStreamInitialisesOnItsAacHeader) {
    const uint32_t types[] = {0, 64};
    channel->setChannels(2, types);
    const auto meta = audioMetadata();
    channel->updateMeta(meta.data(), meta.size());
    EXPECT_FALSE(channel->answered);
    push(aacSequenceHeader(), 1, 500);
    ASSERT_TRUE(channel->answered);
    EXPECT_EQ(channel->answerCode, 200);
    EXPECT_EQ(channel->answerBody.find("m=video"), std::string::npos);
    EXPECT_NE(channel->answerBody.find("m=audio"), std::string::npos);
    // 1024 samples at 44.1 kHz, truncated.
    EXPECT_EQ(channel->trackQueues[1].samplingInterval, 23u);
    EXPECT_EQ(channel->trackQueues[0].samplingInterval, 30u);
}

// The cases are: no role with 4 sub-streams (one is picked), role 2 of 4 (kept), role 7 of 4 (out
// of range, so replaced), and role 0 of 1 (kept).
TEST_F(RtlChannelTest, UploadSubStreamIsTheRoleOrARandomOneInRange) {
    struct Case {
        int32_t role;
        uint32_t count;
    };
    for (const Case c : {Case{RtlChannel::kNoUploadSubStream, 4}, Case{2, 4}, Case{7, 4}, Case{0, 1}}) {
        channel->close();
        channel = makeChannel();
        channel->uploadSubStream = c.role;
        channel->setSubStreamCnt(static_cast<int32_t>(c.count), nullptr);
        // Without a channel list the count is ignored, which is why the same call is made again
        // after setChannels().
        EXPECT_EQ(channel->subStreamCount, 0u) << "no channel list yet";
        const uint32_t types[] = {0, 64};
        channel->setChannels(2, types);
        channel->setSubStreamCnt(static_cast<int32_t>(c.count), nullptr);
        EXPECT_EQ(channel->subStreamCount, c.count);
        EXPECT_EQ(channel->subStreams.size(), c.count);
        EXPECT_EQ(channel->uploadLimit, c.count);
        EXPECT_EQ(channel->maxDetectors, 1u);
        // The cast to unsigned does the range check at both ends: a leftover -1 would become
        // 4294967295 and fail the comparison with the count.
        if (c.role >= 0 && static_cast<uint32_t>(c.role) < c.count)
            EXPECT_EQ(channel->uploadSubStream, c.role);
        else
            EXPECT_LT(static_cast<uint32_t>(channel->uploadSubStream), c.count) << c.role;
    }
}

TEST_F(RtlChannelTest, TimestampsContinueAcrossTheThirtyTwoBitWrap) {
    announce(true, true);
    ASSERT_TRUE(channel->answered);
    // A role that named no sub-stream makes no source payload one of the upload sub-stream's.
    channel->uploadSubStream = -1;
    // This time lies 256 ms before the 32-bit limit. The next one, 0x10, is smaller by almost the
    // whole range, so it is read as a wrap and becomes 2^32 + 16, which is 272 ms later.
    push(videoTag(true, 10), 0, 0xFFFFFF00LL);
    push(videoTag(false, 10), 0, 0x10);
    const auto& queue = channel->trackQueues[0];
    EXPECT_EQ(queue.newestTimestamp, (1ULL << 32) | 0x10);
    ASSERT_EQ(queue.sourcePayloads.size(), 2u);
    EXPECT_EQ(queue.sourcePayloads.back().first, (1ULL << 32) + 0x10);
    EXPECT_EQ(channel->newestTimestamp, (1ULL << 32) + 0x10);
    // A source payload that goes back in time is dropped.
    push(videoTag(false, 10), 0, 0x08);
    EXPECT_EQ(queue.sourcePayloads.size(), 2u);
    EXPECT_TRUE(queue.uploadCache.empty());
}

TEST_F(RtlChannelTest, UploadCacheKeepsThirtySecondsInOrder) {
    const uint32_t types[] = {0, 64};
    channel->setChannels(2, types);
    // The role is set before the count, because setSubStreamCnt() keeps a role that is in range
    // and replaces one that is not. The channel list has to come before both for the count to be
    // accepted.
    channel->uploadSubStream = 2;
    channel->setSubStreamCnt(4, nullptr);
    announce(true, true);
    ASSERT_TRUE(channel->answered);
    for (int64_t t : {1000, 11000, 21000, 31000, 41000})
        push(videoTag(false, 10), 0, t, 2);
    // This payload is older than the 41000 already cached, so it stays out of the upload cache.
    // The next one belongs to sub-stream 1 rather than the upload sub-stream 2, so it stays out
    // too.
    push(videoTag(false, 10), 0, 35000, 2);
    push(videoTag(false, 10), 0, 42000, 1);
    std::vector<uint64_t> cached;
    for (const auto& entry : channel->trackQueues[0].uploadCache)
        cached.push_back(entry.first);
    // With 41000 as the newest entry, the window starts at 41000 - 30000 = 11000. The entry at
    // exactly 30 seconds stays and 1000 goes. The 42000 of sub-stream 1 does not move the window,
    // or 11000 would be gone as well.
    EXPECT_EQ(cached, (std::vector<uint64_t>{11000, 21000, 31000, 41000}));
    // All seven pushes are here: five in order, the late 35000 and the one for sub-stream 1. The
    // limits of the upload cache do not apply to this queue.
    EXPECT_EQ(channel->trackQueues[0].subStreamPayloads.size(), 7u);
    // A sub-stream beyond the count is nobody's.
    push(videoTag(false, 10), 0, 43000, 4);
    EXPECT_EQ(channel->trackQueues[0].subStreamPayloads.size(), 7u);
}

TEST_F(RtlChannelTest, LaggingTrackIsDispatchedAtOnceUpToTheNewestTime) {
    announce(true, true);
    ASSERT_TRUE(channel->answered);
    RtlRecordingOutput output;
    // The second argument tells whether the output leaves: false attaches it and true detaches it.
    // Attaching hands over the metadata at once, before any payload.
    channel->attachOutput(&output, false);
    EXPECT_FALSE(output.metadata.empty());
    push({0xAF, 1, 0x21, 0x00}, 1, 0);
    // Video runs on to 5000 while audio stands at 0, which makes audio the lagging track.
    for (int64_t t = 0; t <= 5000; t += 40)
        push(videoTag(t == 0, 10), 0, t);
    EXPECT_TRUE(output.times(1).empty());
    // The test does not run `io`, so what the output has after this call was dispatched from
    // inside the push and not by a timer.
    push({0xAF, 1, 0x21, 0x00}, 1, 100);
    // Audio 0 and 100 are due by 5000 less the 1800 ms hold-back; no video was due yet.
    EXPECT_EQ(output.times(1), (std::vector<int64_t>{0, 100}));
    EXPECT_TRUE(output.times(0).empty());
    // The sequence headers came first, stamped with the first message's time.
    ASSERT_GE(output.payloads.size(), 2u);
    // The audio header comes out first, although announce() pushed the video header first.
    EXPECT_EQ(output.payloads[0].bytes, aacSequenceHeader());
    EXPECT_EQ(output.payloads[1].bytes, avcSequenceHeader());
    channel->attachOutput(&output, true);
    EXPECT_EQ(channel->outputCount(), 0u);
}

TEST_F(RtlChannelTest, DispatchLoopHandsPayloadsOutInTimeOrderAfterTheHoldBack) {
    announce(true, true);
    ASSERT_TRUE(channel->answered);
    // Set by hand instead of through open(), which would also start the source connecting.
    channel->opened = true;
    RtlRecordingOutput output;
    channel->attachOutput(&output, false);
    // Eleven video payloads at 0 to 400 alternate with eleven audio payloads at 20 to 420. These
    // are the counts and end points checked below.
    for (int64_t t = 0; t <= 400; t += 40) {
        push(videoTag(t == 0, 10), 0, t);
        push({0xAF, 1, 0x21, 0x00}, 1, t + 20);
    }
    // The sixty seconds are only an upper limit: the run ends as soon as both tracks have
    // delivered their eleven payloads.
    ASSERT_TRUE(testing_support::runIoUntil(
        io, [&] { return output.times(0).size() == 11 && output.times(1).size() == 11; },
        std::chrono::seconds(60)));
    for (int track : {0, 1}) {
        const auto times = output.times(track);
        EXPECT_TRUE(std::is_sorted(times.begin(), times.end())) << track;
        EXPECT_EQ(times.front(), track == 0 ? 0 : 20);
        EXPECT_EQ(times.back(), track == 0 ? 400 : 420);
    }
    // An output leaves the channel before it goes.
    channel->attachOutput(&output, true);
}

TEST_F(RtlChannelTest, SourceThatNeverDescribesItselfIsAnsweredWithAFailure) {
    protocol::base::ManualClock clock;
    clock.advance(1'000'000);
    channel->close();
    // Nothing listens on port 9: the source never connects, and the channel keeps refreshing it.
    channel = makeChannel("rtmp://127.0.0.1:9/live/cam1?debuglink=1&stream_id=cam1", &clock);
    // Both parameter objects are empty, so debugLink and streamId below can only have come from
    // the query part of the address.
    channel->applyOpenParams(json::Value(json::objectValue), json::Value(json::objectValue), {});
    ASSERT_TRUE(channel->open());
    EXPECT_TRUE(channel->debugLink);
    EXPECT_EQ(channel->streamId, "cam1");
    // 99 steps of 100'000 bring the clock to 9'900'000 after open(), and there is still no answer.
    // The 200'000 that follow make 10'100'000, so the deadline lies between the two.
    for (int step = 0; step < 99; ++step) {
        clock.advance(100'000);
        // poll() can leave the io_context stopped when it runs out of work, and a stopped context
        // runs no handlers until it is restarted.
        io.restart();
        io.poll();
    }
    EXPECT_FALSE(channel->answered);
    clock.advance(200'000);
    io.restart();
    io.poll();
    ASSERT_TRUE(channel->answered);
    EXPECT_EQ(channel->answerCode, 500);
    EXPECT_EQ(channel->answerReason, "Meta Request Failed");
    EXPECT_EQ(events.answers, 1);
    // `clock` is local to this test while `channel` belongs to the fixture. The channel that uses
    // the clock is closed and replaced here, while the clock still exists.
    closeChannel();
    channel = makeChannel();
}

}  // namespace
