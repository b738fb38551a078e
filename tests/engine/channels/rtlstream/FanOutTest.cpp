// The fan-out of one real-time stream to outputs that join and leave while it runs.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/channels/rtlstream/RTMPSourceForMultiMediaAdapter.h"
#include "tests/engine/channels/rtlstream/ConvFlvBodies.h"

namespace {

using namespace conv_testing;
using logic::base::FrameLoss;
using logic::rtlstream::RTMPSourceForMultiMediaAdapter;

// Writes down every call it gets, in order.
class CallLog : public logic::base::Media {
  public:
    // Calls the base version too, because getChannelCount() is not overridden here and a test
    // reads it back from the base class.
    void setChannels(int count, const uint32_t* codes) override {
        logic::base::Media::setChannels(count, codes);
        calls.push_back("channels " + std::to_string(count));
    }
    using logic::base::Media::updateMeta;
    void updateMeta(const uint8_t* bytes, size_t length) override {
        calls.push_back("meta " + std::string(bytes, bytes + length));
    }
    using logic::base::Media::pushPayload;
    void pushPayload(const uint8_t* bytes, size_t length, int channel, int64_t timestamp,
                     int32_t subStream) override {
        // The fields are channel, timestamp, sub-stream and raw body, split by single spaces. The
        // payload() helper below has to build exactly the same string, so a format change must be
        // made in both.
        calls.push_back("payload " + std::to_string(channel) + " " + std::to_string(timestamp) + " " +
                        std::to_string(subStream) + " " + std::string(bytes, bytes + length));
        lastBytes = bytes;
    }
    void onQualityWarning(const FrameLoss& loss) override {
        calls.push_back("warning " + std::to_string(loss.timestamp));
    }
    void stop(int32_t value) override { calls.push_back("stop " + std::to_string(value)); }

    std::vector<std::string> calls;
    // The sender's own pointer from the latest payload, kept only to compare addresses. It is not
    // an owned copy and goes stale once the sender's buffer is gone.
    const uint8_t* lastBytes = nullptr;
};

// Builds the entry that CallLog::pushPayload would log: body "A" on channel 0 at 40 without a
// sub-stream gives "payload 0 40 -1 A".
std::string payload(int channel, int64_t t, int32_t subStream, const Bytes& body) {
    return "payload " + std::to_string(channel) + " " + std::to_string(t) + " " + std::to_string(subStream) +
           " " + text(body);
}

// GoogleTest builds a new fixture for each test, so the adapter starts with no outputs and no
// remembered headers.
class FanOutTest : public ::testing::Test {
  protected:
    void push(int channel, const Bytes& body, int64_t t, int32_t subStream = -1) {
        adapter.pushPayload(body.data(), body.size(), channel, t, subStream);
    }
    // Runs the usual opening of a stream: channels, metadata, both sequence headers, then a key
    // frame, all at time 0. Tests that compare whole logs depend on this order, video header
    // before audio header.
    void startStream() {
        adapter.setChannels(2, kTracks);
        adapter.updateMeta(metadata.data(), metadata.size());
        push(0, videoHeader, 0);
        push(1, audioHeader, 0);
        push(0, avcFrame(true, {{0x65}}), 0);
    }

    RTMPSourceForMultiMediaAdapter adapter;
    const Bytes metadata = bytesOf("META");
    const Bytes videoHeader = avcSequenceHeader(avcRecord(kSps, kPps));
    const Bytes audioHeader = aacSequenceHeader(kAudioConfig);
};

TEST_F(FanOutTest, LateJoinerGetsTheDescriptionNowAndTheHeadersBeforeItsFirstMessage) {
    startStream();
    CallLog late;
    adapter.addOutput(&late);
    // Joining replays the channels and the metadata at once, but no payload. The headers wait
    // because they take their timestamp from the next message.
    EXPECT_EQ(late.calls, (std::vector<std::string>{"channels 2", "channels 2", "meta META"}));

    const Bytes frame = avcFrame(false, {{0x41}});
    push(0, frame, 480);
    const Bytes next = aacFrame({0x21});
    push(1, next, 490, 3);
    // Both headers carry 480, the time of the message that triggered them, not the 0 they were
    // first sent with. Here audio precedes video, the reverse of startStream(). The message at 490
    // brings no headers, so the priming happens once.
    EXPECT_EQ(late.calls,
              (std::vector<std::string>{"channels 2", "channels 2", "meta META",
                                        payload(1, 480, -1, audioHeader), payload(0, 480, -1, videoHeader),
                                        payload(0, 480, -1, frame), payload(1, 490, 3, next)}));
    EXPECT_EQ(late.getChannelCount(), 2);
}

TEST_F(FanOutTest, OutputBeforeTheStreamGetsEverythingAsItComes) {
    CallLog early;
    adapter.addOutput(&early);
    EXPECT_TRUE(early.calls.empty());
    startStream();
    const Bytes key = avcFrame(true, {{0x65}});
    // An output that saw the headers live is not primed again: the key frame follows them
    // directly. The second "channels 2" arrives with the metadata, as it does for a late joiner.
    EXPECT_EQ(early.calls, (std::vector<std::string>{
                               "channels 2", "channels 2", "meta META", payload(0, 0, -1, videoHeader),
                               payload(1, 0, -1, audioHeader), payload(0, 0, -1, key)}));
}

TEST_F(FanOutTest, ANewSequenceHeaderIsForwardedOnceAndNotRepeated) {
    CallLog running;
    adapter.addOutput(&running);
    startStream();
    const Bytes otherHeader = avcSequenceHeader(avcRecord({0x67, 0x4D}, kPps));
    push(0, otherHeader, 1000);
    ASSERT_EQ(running.calls.back(), payload(0, 1000, -1, otherHeader));
    const size_t before = running.calls.size();
    push(0, avcFrame(true, {{0x65}}), 1040);
    // Exactly one more entry means the key frame came alone; a repeated header would add a second.
    EXPECT_EQ(running.calls.size(), before + 1);

    // An output joining now is primed with the newest header.
    CallLog late;
    adapter.addOutput(&late);
    push(0, avcFrame(false, {{0x41}}), 1080);
    ASSERT_GE(late.calls.size(), 5u);
    // Entries 0 to 2 are the two channel calls and the metadata, 3 is the audio header and 4 the
    // video header. The size check above keeps this index in range.
    EXPECT_EQ(late.calls[4], payload(0, 1080, -1, otherHeader));
    ASSERT_NE(adapter.videoHeader(), nullptr);
    EXPECT_EQ(text(Bytes(adapter.videoHeader()->begin(), adapter.videoHeader()->end())), text(otherHeader));
}

TEST_F(FanOutTest, MessagesAreHandedOnWithoutCopies) {
    CallLog a;
    CallLog b;
    adapter.addOutput(&a);
    adapter.addOutput(&b);
    startStream();
    const Bytes frame = avcFrame(false, {{0x41}});
    push(0, frame, 40);
    // The last push was `frame`, so both logs hold its address; equal pointers show that each
    // output was given the sender's buffer itself.
    EXPECT_EQ(a.lastBytes, frame.data());
    EXPECT_EQ(b.lastBytes, frame.data());
    // Headers are kept as copies: the sender's buffer may go away.
    ASSERT_NE(adapter.audioHeader(), nullptr);
    // The fixture's buffer is still alive here, so a different address can only mean separate
    // storage.
    EXPECT_NE(adapter.audioHeader()->data(), audioHeader.data());
    ASSERT_NE(adapter.metadata(), nullptr);
    EXPECT_EQ(text(Bytes(adapter.metadata()->begin(), adapter.metadata()->end())), "META");
}

TEST_F(FanOutTest, RemovedOutputsAreNoLongerFed) {
    CallLog kept;
    CallLog removed;
    CallLog stranger;
    adapter.addOutput(&kept);
    adapter.addOutput(&removed);
    // Adding the same output again has no effect, so the count stays at 2 and one removal is
    // enough.
    adapter.addOutput(&removed);
    EXPECT_EQ(adapter.outputCount(), 2u);
    adapter.removeOutput(&stranger);
    EXPECT_EQ(adapter.outputCount(), 2u);
    startStream();
    adapter.removeOutput(&removed);
    EXPECT_FALSE(adapter.hasOutput(&removed));
    // The removed output already logged the start of the stream, so the check is that its log
    // stops growing, not that it is empty.
    const size_t before = removed.calls.size();
    push(0, avcFrame(false, {{0x41}}), 40);
    adapter.onQualityWarning(FrameLoss{-1, FrameLoss::kLossStarts, 77});
    adapter.stop(5);
    EXPECT_EQ(removed.calls.size(), before);
    ASSERT_GE(kept.calls.size(), 2u);
    EXPECT_EQ(kept.calls[kept.calls.size() - 2], "warning 77");
    EXPECT_EQ(kept.calls.back(), "stop 5");
    EXPECT_TRUE(stranger.calls.empty());
}

TEST_F(FanOutTest, SubStreamCountIsNotForwarded) {
    CallLog output;
    adapter.addOutput(&output);
    adapter.setChannels(2, kTracks);
    adapter.setSubStreamCnt(4, nullptr);
    // There is a single "channels 2" because no metadata was sent, and the second one comes only
    // with metadata.
    EXPECT_EQ(output.calls, (std::vector<std::string>{"channels 2"}));
}

}  // namespace
