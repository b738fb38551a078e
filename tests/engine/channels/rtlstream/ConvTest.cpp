// The conversion of an RTMP stream into frames: its description from metadata and sequence headers,
// key-frame gating, frame times, ADTS framing, the frame-loss window and the MPEG-TS form.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/channels/rtlstream/TSfromRTMPBase.h"
#include "engine/front/media/audioMetaData.h"
#include "engine/front/media/avcMetaData.h"
#include "engine/front/media/lib/ByteSink.h"
#include "tests/engine/channels/rtlstream/ConvFlvBodies.h"

namespace {

using namespace conv_testing;
using logic::base::FrameLoss;
using logic::rtlstream::MediafromRTMPBase;
using logic::rtlstream::MetadatafromRTMP;

std::string annexB(std::initializer_list<std::pair<bool, Bytes>> units) {
    std::string out;
    for (const auto& [longCode, unit] : units) {
        out += longCode ? std::string("\0\0\0\1", 4) : std::string("\0\0\1", 3);
        out += text(unit);
    }
    return out;
}

// Records the frames the conversion hands to an output.
class FrameRecorder : public MediafromRTMPBase {
  public:
    struct Frame {
        bool video = false;
        uint32_t time = 0;
        std::string bytes;
    };

    FrameRecorder() { setChannels(2, kTracks); }

    void meta(const Bytes& value) { updateMeta(value.data(), value.size()); }
    void push(int channel, const Bytes& body, int64_t t) {
        pushPayload(body.data(), body.size(), channel, t, -1);
    }
    // The usual start: metadata, then both sequence headers.
    void start(int64_t t = 1000) {
        meta(avcAacMetadata());
        push(0, avcSequenceHeader(avcRecord(kSps, kPps)), t);
        push(1, aacSequenceHeader(kAudioConfig), t);
    }
    std::vector<Frame> videoFrames() const { return only(true); }
    std::vector<Frame> audioFrames() const { return only(false); }

    bool acceptStream = true;
    int streamInfoCalls = 0;
    std::vector<Frame> frames;

  protected:
    bool onStreamInfo() override {
        ++streamInfoCalls;
        return acceptStream;
    }
    void onAudioFrame() override { frames.push_back({false, audioTime_, audioFrame_}); }
    void onVideoFrame() override { frames.push_back({true, videoTime_, accessUnit_}); }

  private:
    std::vector<Frame> only(bool video) const {
        std::vector<Frame> out;
        for (const auto& frame : frames)
            if (frame.video == video)
                out.push_back(frame);
        return out;
    }
};

TEST(ConvMetadataTest, DescriptionsFromMetadataValues) {
    struct Case {
        const char* name;
        Bytes value;
        const char* videoCodec;  // null: no video description
        bool videoAvc;
        const char* audioCodec;  // null: no audio description
        bool audioAac;
        int channels;
        int sampleRate;
    };
    const Case cases[] = {
        {"flv numbers", avcAacMetadata(), "avc1", true, "mp4a", true, 1, 44100},
        {"flv without rate or stereo",
         amfObject({{"videocodecid", amfNumber(7)}, {"audiocodecid", amfNumber(10)}}), "avc1", true, "mp4a",
         true, 2, core::media::audioMetaData::kUnsetSampleRate},
        {"f4v strings", amfObject({{"videocodecid", amfString("avc1")}, {"audiocodecid", amfString("mp4a")}}),
         "avc1", true, "mp4a", true, 0, core::media::audioMetaData::kUnsetSampleRate},
        {"other codecs", amfObject({{"videocodecid", amfNumber(2)}, {"audiocodecid", amfNumber(2)}}), "H263",
         false, "MP3", false, 2, core::media::audioMetaData::kUnsetSampleRate},
        {"unknown sound format", amfObject({{"audiocodecid", amfNumber(12)}}), nullptr, false, "Invalid",
         false, 2, core::media::audioMetaData::kUnsetSampleRate},
        {"PCM (id 0) is not announced", amfObject({{"audiocodecid", amfNumber(0)}}), nullptr, false, nullptr,
         false, 0, 0},
        {"not an object", amfString("onMetaData"), nullptr, false, nullptr, false, 0, 0},
        {"truncated object", Bytes{0x03, 0x00, 0x05, 'w', 'i'}, nullptr, false, nullptr, false, 0, 0},
        {"empty", Bytes{}, nullptr, false, nullptr, false, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MetadatafromRTMP meta;
        meta.updateMeta(c.value.data(), c.value.size());
        if (c.videoCodec == nullptr) {
            EXPECT_EQ(meta.videoMeta(), nullptr);
        } else {
            ASSERT_NE(meta.videoMeta(), nullptr);
            EXPECT_EQ(meta.videoMeta()->codecName, c.videoCodec);
            EXPECT_EQ(meta.videoMeta()->isAvc, c.videoAvc);
            EXPECT_EQ(meta.avcMeta() != nullptr, c.videoAvc);
        }
        if (c.audioCodec == nullptr) {
            EXPECT_EQ(meta.audioMeta(), nullptr);
        } else {
            ASSERT_NE(meta.audioMeta(), nullptr);
            EXPECT_EQ(meta.audioMeta()->codecName, c.audioCodec);
            EXPECT_EQ(meta.audioMeta()->isAac, c.audioAac);
            EXPECT_EQ(meta.audioMeta()->channels, c.channels);
            EXPECT_EQ(meta.audioMeta()->sampleRate, c.sampleRate);
        }
    }
}

TEST(ConvMetadataTest, PlainVideoBecomesAvcKeepingItsFigures) {
    MetadatafromRTMP meta;
    const Bytes first = amfObject({{"videocodecid", amfNumber(4)},
                                   {"width", amfNumber(640)},
                                   {"height", amfNumber(360)},
                                   {"videodatarate", amfNumber(800)}});
    meta.updateMeta(first.data(), first.size());
    ASSERT_EQ(meta.avcMeta(), nullptr);
    meta.videoMeta()->frameRate = 25;

    const Bytes record = avcRecord(kSps, kPps);
    meta.setVideoConfig(record.data(), record.size());
    ASSERT_NE(meta.avcMeta(), nullptr);
    EXPECT_TRUE(meta.avcMeta()->isAvc);
    EXPECT_EQ(meta.avcMeta()->codecName, "VP6");
    EXPECT_EQ(meta.avcMeta()->width, 640);
    EXPECT_EQ(meta.avcMeta()->height, 360);
    EXPECT_EQ(meta.avcMeta()->dataRate, 800);
    EXPECT_EQ(meta.videoFrameDuration(), 40u);
    ASSERT_TRUE(meta.avcMeta()->record.valid);
    EXPECT_EQ(meta.avcMeta()->record.sps, std::vector<std::string>{text(kSps)});
    EXPECT_EQ(meta.avcMeta()->record.pps, std::vector<std::string>{text(kPps)});
    EXPECT_EQ(meta.avcMeta()->nalLengthSize(), 4);
}

TEST(ConvMetadataTest, AudioSpecificConfigs) {
    struct Case {
        const char* name;
        Bytes config;
        int objectType;
        int sampleRate;  // as stored: an index, or the earlier value
    };
    const Case cases[] = {
        {"LC 44.1 kHz", {0x12, 0x10}, 2, 4},
        {"LC 22.05 kHz", {0x13, 0x88}, 2, 7},
        {"HE (type 5) 24 kHz", {0x2B, 0x10}, 5, 6},
        {"escape, type 32 + 2, 48 kHz", {0xF8, 0x46, 0x00}, 34, 3},
        {"escape with two bytes only", {0xF8, 0x46}, 31, 44100},
        {"explicit frequency keeps the rate", {0x17, 0x80, 0x00, 0x00, 0x00}, 2, 44100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MetadatafromRTMP meta;
        const Bytes value =
            amfObject({{"audiocodecid", amfNumber(10)}, {"audiosamplerate", amfNumber(44100)}});
        meta.updateMeta(value.data(), value.size());
        meta.setAudioConfig(c.config.data(), c.config.size());
        EXPECT_EQ(meta.audioMeta()->objectType, c.objectType);
        EXPECT_EQ(meta.audioMeta()->sampleRate, c.sampleRate);
        EXPECT_EQ(meta.audioMeta()->codecName, "mp4a");
        EXPECT_EQ(meta.audioMeta()->config, text(c.config));
    }

    MetadatafromRTMP none;
    const uint8_t one = 0x12;
    none.setAudioConfig(&one, 1);
    EXPECT_EQ(none.audioMeta(), nullptr);
    EXPECT_EQ(none.audioFrameDuration(), 0u);
    none.setAudioConfig(kAudioConfig.data(), kAudioConfig.size());
    EXPECT_EQ(none.audioFrameDuration(), 1024000u / 44100u);
}

TEST(ConvMetadataTest, SequenceHeaderPayloads) {
    const Bytes avc = avcSequenceHeader(avcRecord(kSps, kPps));
    const Bytes aac = aacSequenceHeader(kAudioConfig);
    const Bytes avcFrameBody = avcFrame(true, {kSps});
    const Bytes aacRaw = aacFrame({1, 2});
    const Bytes shortVideo = {0x17, 0, 0, 0};
    struct Case {
        const char* name;
        const Bytes* body;
        bool audio;
        size_t offset;  // 0: no payload
    };
    const Case cases[] = {
        {"avc header", &avc, false, 5},
        {"aac header", &aac, true, 2},
        {"avc frame", &avcFrameBody, false, 0},
        {"aac frame", &aacRaw, true, 0},
        {"avc header asked as audio", &avc, true, 0},
        {"truncated avc header", &shortVideo, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        size_t length = 99;
        const uint8_t* payload =
            MetadatafromRTMP::sequenceHeaderPayload(c.body->data(), c.body->size(), c.audio, length);
        if (c.offset == 0) {
            EXPECT_EQ(payload, nullptr);
            EXPECT_EQ(length, 0u);
        } else {
            EXPECT_EQ(payload, c.body->data() + c.offset);
            EXPECT_EQ(length, c.body->size() - c.offset);
        }
    }
}

// A stream started at time 0, fed the same two video frames in different orders.
class ConvVideoTest : public ::testing::Test {
  protected:
    ConvVideoTest() { media.start(0); }

    FrameRecorder media;
    const Bytes idr = {0x65, 0x01};
    const Bytes slice = {0x41, 0x02};
};

TEST(ConvFramesTest, VideoWaitsForAKeyFrameThatStartsWithTheParameterSets) {
    FrameRecorder media;
    media.start(1000);
    EXPECT_EQ(media.streamInfoCalls, 1);
    const Bytes slice = {0x41, 0x9A, 0x02};
    const Bytes idr = {0x65, 0x88, 0x84};
    const Bytes sei = {0x06, 0x05, 0x01};
    media.push(0, avcFrame(false, {slice}), 1000);
    media.push(1, aacFrame({0x21, 0x10}), 1010);
    EXPECT_TRUE(media.frames.empty());

    media.push(0, avcFrame(true, {sei, idr}), 1040);
    media.push(1, aacFrame({0x21, 0x11}), 1050);
    media.push(0, avcFrame(false, {slice}), 1080);
    // Audio stamped before the key frame that started the clock is as early as the audio dropped above.
    media.push(1, aacFrame({0x21, 0x12}), 1030);

    const auto video = media.videoFrames();
    ASSERT_EQ(video.size(), 2u);
    EXPECT_EQ(video[0].time, 0u);
    EXPECT_EQ(video[0].bytes, annexB({{true, kSps}, {true, kPps}, {true, sei}, {false, idr}}));
    EXPECT_EQ(video[1].time, 40u);
    EXPECT_EQ(video[1].bytes, annexB({{true, slice}}));
    const auto audio = media.audioFrames();
    ASSERT_EQ(audio.size(), 1u);
    EXPECT_EQ(audio[0].time, 10u);
}

TEST_F(ConvVideoTest, ANewSequenceHeaderRestartsAtTheNextKeyFrame) {
    media.push(0, avcFrame(true, {idr}), 100);
    media.push(0, avcFrame(false, {slice}), 140);
    const Bytes otherSps = {0x67, 0x4D, 0x40, 0x1F};
    media.push(0, avcSequenceHeader(avcRecord(otherSps, kPps)), 160);
    media.push(0, avcFrame(false, {slice}), 180);
    media.push(1, aacFrame({0x21}), 185);
    media.push(0, avcFrame(true, {idr}), 200);
    media.push(1, aacFrame({0x21}), 230);

    const auto video = media.videoFrames();
    ASSERT_EQ(video.size(), 3u);
    EXPECT_EQ(video[1].time, 40u);
    EXPECT_EQ(video[2].time, 0u);
    EXPECT_EQ(video[2].bytes, annexB({{true, otherSps}, {true, kPps}, {true, idr}}));
    const auto audio = media.audioFrames();
    ASSERT_EQ(audio.size(), 1u);
    EXPECT_EQ(audio[0].time, 30u);
}

TEST(ConvFramesTest, AudioOnlyStreamIsTimedFromItsSequenceHeaderAndFramedAsAdts) {
    FrameRecorder media;
    media.meta(amfObject({{"audiocodecid", amfNumber(10)}, {"stereo", amfBool(false)}}));
    EXPECT_EQ(media.audioMeta()->sampleRate, core::media::audioMetaData::kUnsetSampleRate);
    media.push(1, aacSequenceHeader(kAudioConfig), 5000);
    const Bytes raw(300, 0x5A);
    media.push(1, aacFrame(raw), 5023);

    const auto audio = media.audioFrames();
    ASSERT_EQ(audio.size(), 1u);
    EXPECT_EQ(audio[0].time, 23u);
    ASSERT_EQ(audio[0].bytes.size(), raw.size() + 7);
    const auto* adts = reinterpret_cast<const uint8_t*>(audio[0].bytes.data());
    EXPECT_EQ(adts[0], 0xFF);
    EXPECT_EQ(adts[1] & 0xF6, 0xF0);                      // MPEG-4, layer 0, no CRC
    EXPECT_EQ(adts[2] >> 6, 1);                           // profile: LC
    EXPECT_EQ((adts[2] >> 2) & 0x0F, 4);                  // 44.1 kHz
    EXPECT_EQ(((adts[2] & 1) << 2) | (adts[3] >> 6), 1);  // one channel, from "stereo" false
    const unsigned frameLength = ((adts[3] & 3u) << 11) | (adts[4] << 3) | (adts[5] >> 5);
    EXPECT_EQ(frameLength, raw.size() + 7);
    EXPECT_EQ(audio[0].bytes.substr(7), text(raw));
}

TEST(ConvFramesTest, AdtsFallsBackOnTheFlvAudioHeader) {
    FrameRecorder media;
    // A configuration that leaves the rate open (explicit frequency), and metadata without rate or
    // channels: the FLV header's 44.1 kHz stereo fills them in.
    media.meta(amfObject({{"audiocodecid", amfString("mp4a")}}));
    media.push(1, aacSequenceHeader({0x17, 0x80, 0x00, 0x00, 0x00}), 0);
    media.push(1, aacFrame({1, 2, 3}), 20);
    const auto audio = media.audioFrames();
    ASSERT_EQ(audio.size(), 1u);
    const auto* adts = reinterpret_cast<const uint8_t*>(audio[0].bytes.data());
    EXPECT_EQ((adts[2] >> 2) & 0x0F, 4);
    EXPECT_EQ(((adts[2] & 1) << 2) | (adts[3] >> 6), 2);
}

TEST_F(ConvVideoTest, FrameLossWindowDropsVideoUntilAKeyFrameAfterIt) {
    media.push(0, avcFrame(true, {idr}), 0);

    media.onQualityWarning(FrameLoss{-1, FrameLoss::kLossStarts, 10000});
    media.onQualityWarning(FrameLoss{0, FrameLoss::kLossStarts, 9000});
    media.push(0, avcFrame(false, {slice}), 8000);   // before the window: shown
    media.push(0, avcFrame(false, {slice}), 9500);   // inside the moved window
    media.push(0, avcFrame(false, {slice}), 12000);  // inside
    media.push(0, avcFrame(false, {slice}), 15001);  // past the window: waits for a key frame
    media.push(0, avcFrame(true, {idr}), 15040);
    media.push(0, avcFrame(false, {slice}), 15080);

    const auto video = media.videoFrames();
    ASSERT_EQ(video.size(), 4u);
    EXPECT_EQ(video[1].time, 8000u);
    EXPECT_EQ(video[2].time, 0u);
    EXPECT_EQ(video[3].time, 40u);
}

TEST_F(ConvVideoTest, FrameLossEndMovesTheWindowEndAndOtherDescriptorsAreIgnored) {
    media.push(0, avcFrame(true, {idr}), 0);
    // The audio channel and an unknown one are not video channels: nothing opens.
    media.onQualityWarning(FrameLoss{1, FrameLoss::kLossStarts, 100});
    media.onQualityWarning(FrameLoss{7, FrameLoss::kLossStarts, 100});
    media.push(0, avcFrame(false, {slice}), 200);
    ASSERT_EQ(media.videoFrames().size(), 2u);

    media.onQualityWarning(FrameLoss{-1, FrameLoss::kLossStarts, 1000});
    media.onQualityWarning(FrameLoss{-1, FrameLoss::kLossEnds, 1100});
    media.push(0, avcFrame(false, {slice}), 1100);
    media.push(0, avcFrame(true, {idr}), 1120);
    const auto video = media.videoFrames();
    ASSERT_EQ(video.size(), 3u);
    EXPECT_EQ(video[2].time, 0u);
}

TEST(ConvFramesTest, NothingFlowsWithoutMetadataOrWhenTheOutputRefusesTheStream) {
    FrameRecorder silent;
    silent.push(0, avcSequenceHeader(avcRecord(kSps, kPps)), 0);
    silent.push(1, aacSequenceHeader(kAudioConfig), 0);
    silent.push(0, avcFrame(true, {{0x65, 1}}), 0);
    silent.push(1, aacFrame({1}), 10);
    EXPECT_TRUE(silent.frames.empty());
    EXPECT_EQ(silent.streamInfoCalls, 0);

    FrameRecorder refusing;
    refusing.acceptStream = false;
    refusing.start(0);
    refusing.meta(avcAacMetadata());
    refusing.push(0, avcFrame(true, {{0x65, 1}}), 0);
    refusing.push(1, aacFrame({1}), 10);
    EXPECT_TRUE(refusing.frames.empty());
    EXPECT_EQ(refusing.streamInfoCalls, 2);
}

TEST(ConvFramesTest, FramesAfterAConfigurationThatDidNotParseAreNotCutAtRandom) {
    FrameRecorder media;
    media.meta(avcAacMetadata());
    Bytes record = avcRecord(kSps, kPps);
    record.resize(record.size() - 2);
    media.push(0, avcSequenceHeader(record), 0);
    // Four-byte lengths, which a record that did not parse cannot tell.
    media.push(0, avcFrame(true, {{0x65, 0x01, 0x02}, {0x06, 0x07}}), 0);
    const auto video = media.videoFrames();
    ASSERT_EQ(video.size(), 1u);
    EXPECT_EQ(video[0].bytes, "");
}

TEST(ConvFramesTest, BadPayloadsAreDroppedWithoutHarm) {
    const Bytes record = avcRecord(kSps, kPps);
    Bytes truncatedRecord(record.begin(), record.begin() + 9);
    Bytes hugeSpsLength = record;
    hugeSpsLength[6] = 0xFF;
    hugeSpsLength[7] = 0xFF;
    Bytes hugeNal = {0x17, 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xF0, 0x65, 0x01};
    Bytes shortNalLength = {0x27, 1, 0, 0, 0, 0x00, 0x00};
    struct Case {
        const char* name;
        int channel;
        Bytes body;
    };
    const std::vector<Case> cases = {
        {"empty video", 0, {}},
        {"one byte of AVC", 0, {0x17}},
        {"AVC header without record", 0, {0x17, 0, 0, 0, 0}},
        {"truncated AVC record", 0, avcSequenceHeader(truncatedRecord)},
        {"AVC record with a huge SPS length", 0, avcSequenceHeader(hugeSpsLength)},
        {"key frame with a huge NAL length", 0, hugeNal},
        {"frame with a cut length field", 0, shortNalLength},
        {"empty audio", 1, {}},
        {"one byte of AAC", 1, {0xAF}},
        {"empty AAC config", 1, {0xAF, 0}},
        {"one-byte AAC config", 1, {0xAF, 0, 0x12}},
        {"channel out of range", 5, {0x17, 1, 0, 0, 0}},
        {"negative channel", -1, {0x17, 1, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FrameRecorder media;
        media.meta(avcAacMetadata());
        media.push(c.channel, c.body, 0);
        media.push(0, avcFrame(true, {{0x65, 1}}), 40);
        media.push(1, aacFrame(Bytes(10000, 1)), 50);  // too long for ADTS: left unframed
        media.push(1, aacFrame({1}), 60);
        for (const auto& frame : media.frames) {
            // Whatever passes is whole: never more than what came in plus start codes and headers.
            EXPECT_LE(frame.bytes.size(), 64u);
        }
    }
    FrameRecorder media;
    media.meta(avcAacMetadata());
    media.pushPayload(nullptr, 0, 0, 0, -1);
    media.pushPayload(nullptr, 0, 1, 0, -1);
    EXPECT_TRUE(media.frames.empty());
}

// The MPEG-TS form into a plain byte sink.
class TsCapture : public logic::rtlstream::TSfromRTMPBase, public core::media::lib::ByteSink {
  public:
    TsCapture() {
        setSink(*this);
        setChannels(2, kTracks);
    }
    void write(const void* data, size_t size) override {
        pending.append(static_cast<const char*>(data), size);
    }
    void flush() override {
        flushed.push_back(pending);
        pending.clear();
    }
    void push(int channel, const Bytes& body, int64_t t) {
        pushPayload(body.data(), body.size(), channel, t, -1);
    }

    std::string pending;
    std::vector<std::string> flushed;
};

TEST(ConvTransportStreamTest, TablesGoOutWithTheFirstFrame) {
    TsCapture ts;
    ts.push(0, avcSequenceHeader(avcRecord(kSps, kPps)), 0);
    ts.push(0, avcFrame(true, {{0x65, 1}}), 0);
    EXPECT_TRUE(ts.pending.empty());
    EXPECT_TRUE(ts.flushed.empty());

    const Bytes metadata = avcAacMetadata();
    ts.updateMeta(metadata.data(), metadata.size());
    ASSERT_TRUE(ts.streamInfoReady());
    EXPECT_EQ(ts.pending.size(), 2 * 188u);
    EXPECT_TRUE(ts.flushed.empty());

    ts.push(1, aacSequenceHeader(kAudioConfig), 0);
    ts.push(0, avcFrame(true, {Bytes(500, 0x65)}), 0);
    ts.push(1, aacFrame(Bytes(200, 0x21)), 23);
    ASSERT_EQ(ts.flushed.size(), 2u);
    // PAT, PMT and the key frame's packets in the first flush, the audio frame in the second.
    const std::string& first = ts.flushed[0];
    ASSERT_EQ(first.size() % 188, 0u);
    EXPECT_GT(first.size(), 4 * 188u);
    for (size_t i = 0; i < first.size(); i += 188)
        EXPECT_EQ(static_cast<uint8_t>(first[i]), 0x47);
    EXPECT_EQ((static_cast<uint8_t>(first[1]) & 0x1F) << 8 | static_cast<uint8_t>(first[2]), 0);
    EXPECT_EQ(
        (static_cast<uint8_t>(first[2 * 188 + 1]) & 0x1F) << 8 | static_cast<uint8_t>(first[2 * 188 + 2]),
        0x100);
    const std::string& second = ts.flushed[1];
    EXPECT_EQ((static_cast<uint8_t>(second[1]) & 0x1F) << 8 | static_cast<uint8_t>(second[2]), 0x101);
}

TEST(ConvTransportStreamTest, AStreamWhoseCodecsHaveNoStreamTypeIsNotWritten) {
    TsCapture ts;
    const Bytes metadata = amfObject({{"videocodecid", amfNumber(4)}, {"audiocodecid", amfNumber(2)}});
    ts.updateMeta(metadata.data(), metadata.size());
    EXPECT_FALSE(ts.streamInfoReady());
    ts.push(0, {0x14, 1, 2, 3}, 0);
    ts.push(1, {0x2F, 1, 2, 3}, 0);
    EXPECT_TRUE(ts.pending.empty());
    EXPECT_TRUE(ts.flushed.empty());
}

}  // namespace
