// The FLV writer: header, script tag and time base, held-back sequence headers, and a whole clip
// checked by ffprobe.

#include "engine/front/media/lib/flv/Writer.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/engine/front/media/FlvClip.h"
#include "tests/engine/front/media/StringSink.h"

#include "tests/support/MissingTool.h"

namespace core::media::lib::flv {
namespace {

using core::media::testing::StringSink;

// Drives the FLV writer with raw tag bodies and inspects the bytes and flushes that reach a
// StringSink. The script tag is the turning point: before it, audio and video tags are refused,
// though sequence headers are remembered; with it, the time base is set and the remembered headers
// follow at time 0. Later tags carry times relative to that base. The last test sends a real clip
// down the same path, joining late, and has ffprobe read the result.
const uint8_t* bytesOf(const std::string& text) {
    return reinterpret_cast<const uint8_t*>(text.data());
}

// Comparing text instead of raw bytes lets a failed expectation print readable values.
std::string hex(const std::string& bytes) {
    std::string out;
    // Two digits, a space and the terminating zero fill the four bytes exactly.
    char buffer[4];
    for (unsigned char c : bytes) {
        std::snprintf(buffer, sizeof(buffer), "%02X ", c);
        out += buffer;
    }
    if (!out.empty()) {
        out.pop_back();
    }
    return out;
}

TEST(FlvWriterTest, HeaderOnlyOnce) {
    StringSink sink;
    Writer writer(sink);
    EXPECT_TRUE(writer.writeHeader(true, true));
    // The fifth byte holds the stream flags, 4 for audio plus 1 for video, and the last four give
    // the header size, 9.
    EXPECT_EQ(hex(sink.bytes), "46 4C 56 01 05 00 00 00 09");
    EXPECT_FALSE(writer.writeHeader(true, false));
    EXPECT_EQ(sink.bytes.size(), 9u);

    StringSink audioOnly;
    Writer audioWriter(audioOnly);
    audioWriter.writeHeader(true, false);
    EXPECT_EQ(static_cast<uint8_t>(audioOnly.bytes[4]), 4);
}

TEST(FlvWriterTest, TagsWaitForTheScriptTagButSequenceHeadersAreKept) {
    StringSink sink;
    Writer writer(sink);
    writer.writeHeader(true, true);
    const std::string avcHeader("\x17\x00\x00\x00\x00\x01\x64", 7);
    const std::string aacHeader("\xAF\x00\x12\x10", 4);
    const std::string frame("\x27\x01\x00\x00\x00\xAA", 6);
    // False means nothing was written now, yet both sequence headers are kept and reappear after
    // the script tag. The plain frame at 520 is dropped for good.
    EXPECT_FALSE(writer.writeVideoTag(500, bytesOf(avcHeader), avcHeader.size()));
    EXPECT_FALSE(writer.writeAudioTag(510, bytesOf(aacHeader), aacHeader.size()));
    EXPECT_FALSE(writer.writeVideoTag(520, bytesOf(frame), frame.size()));
    EXPECT_EQ(sink.bytes.size(), 9u);

    // An AMF0 string: marker 2, length 10 in two bytes, then ten characters, 13 bytes in all.
    const std::string script("\x02\x00\x0AonMetaData", 13);
    ASSERT_TRUE(writer.writeScriptTag(1000, bytesOf(script), script.size()));
    EXPECT_EQ(writer.baseTime(), 1000u);
    // Each 15-byte prefix is the previous tag's size (4 bytes) plus an 11-byte tag header. The
    // sizes chain: 0 before the first tag, then 11 + 13 = 0x18, then 11 + 7 = 0x12. The kept
    // headers get time 0, not their original 500 and 510.
    const std::string expected =
        std::string("\x00\x00\x00\x00\x12\x00\x00\x0D\x00\x00\x00\x00\x00\x00\x00", 15) + script +
        std::string("\x00\x00\x00\x18\x09\x00\x00\x07\x00\x00\x00\x00\x00\x00\x00", 15) + avcHeader +
        std::string("\x00\x00\x00\x12\x08\x00\x00\x04\x00\x00\x00\x00\x00\x00\x00", 15) + aacHeader;
    EXPECT_EQ(hex(sink.bytes.substr(9)), hex(expected));
    EXPECT_EQ(sink.flushes, 3);

    sink.bytes.clear();
    // 1040 - 1000 = 40 = 0x28, and the previous size is 11 + 4 = 0x0F from the AAC header tag.
    ASSERT_TRUE(writer.writeVideoTag(1040, bytesOf(frame), frame.size()));
    EXPECT_EQ(hex(sink.bytes),
              hex(std::string("\x00\x00\x00\x0F\x09\x00\x00\x06\x00\x00\x28\x00\x00\x00\x00", 15) + frame));
}

TEST(FlvWriterTest, TimeStampExtensionCarriesBitsAbove24) {
    StringSink sink;
    Writer writer(sink);
    // An empty script tag is enough to set the time base, here 5.
    writer.writeScriptTag(5, nullptr, 0);
    sink.bytes.clear();
    const std::string frame("\xAF\x01\x21", 3);
    ASSERT_TRUE(writer.writeAudioTag(5 + 16777216, bytesOf(frame), frame.size()));
    // Offset 8 skips the previous size (4), the type (1) and the body size (3). The low 24 bits of
    // the time come first and the top byte last, so 2^24 reads 00 00 00 01.
    EXPECT_EQ(hex(sink.bytes.substr(8, 4)), "00 00 00 01");
    sink.bytes.clear();
    ASSERT_TRUE(writer.writeAudioTag(5 + 0x12345678, bytesOf(frame), frame.size()));
    EXPECT_EQ(hex(sink.bytes.substr(8, 4)), "34 56 78 12");
}

TEST(FlvWriterTest, ClipFromFfmpegProbesWithBothStreamsInOrder) {
    if (testing_support::findTool("ffmpeg").empty() || testing_support::findTool("ffprobe").empty()) {
        SKIP_FOR_MISSING_TOOL() << "ffmpeg/ffprobe not installed";
    }
    testing_support::TempHome home(false);
    auto tags = core::media::testing::makeFlvClip(home.path());
    ASSERT_FALSE(tags.empty());

    // A player joining a live stream late: the channel starts the body at a later script tag, after the
    // sequence headers went by, and the writer still puts them first.
    StringSink sink;
    Writer writer(sink);
    writer.writeHeader(true, true);
    const uint32_t joinAt = 400;
    int videoTags = 0;
    int audioTags = 0;
    std::string script;
    for (const auto& tag : tags) {
        // The script is held back until a tag reaches joinAt, which makes that tag's time the
        // base.
        if (tag.type == 18) {
            script = tag.body;
            continue;
        }
        if (tag.timestamp >= joinAt && !script.empty()) {
            ASSERT_TRUE(writer.writeScriptTag(tag.timestamp, bytesOf(script), script.size()));
            // Clearing it keeps the script from being written a second time.
            script.clear();
        }
        // Frames are the tags of packet type 1; sequence headers and the end-of-sequence tag are not packets.
        const bool isFrame = tag.body.size() > 1 && tag.body[1] == 1;
        // The write comes before isFrame in the condition so that sequence headers also reach the
        // writer. The other way round they would be skipped and the output could not be decoded.
        if (tag.type == 9 && writer.writeVideoTag(tag.timestamp, bytesOf(tag.body), tag.body.size()) &&
            isFrame) {
            ++videoTags;
        } else if (tag.type == 8 && writer.writeAudioTag(tag.timestamp, bytesOf(tag.body), tag.body.size()) &&
                   isFrame) {
            ++audioTags;
        }
    }
    ASSERT_GT(videoTags, 20);
    ASSERT_GT(audioTags, 20);
    const auto file = home.path() / "out.flv";
    testing_support::writeFile(file, sink.bytes);

    auto result = core::media::testing::probe(file);
    ASSERT_TRUE(result.is_object());
    ASSERT_EQ(result["streams"].size(), 2u);
    // Streams are found by codec, so their order in the probe result does not matter.
    int videoIndex = -1;
    int audioIndex = -1;
    for (const auto& stream : result["streams"]) {
        if (stream["codec_name"] == "h264") {
            videoIndex = stream["index"];
            EXPECT_EQ(stream["width"], 160);
        } else if (stream["codec_name"] == "aac") {
            audioIndex = stream["index"];
            EXPECT_EQ(stream["sample_rate"], "44100");
        }
    }
    ASSERT_GE(videoIndex, 0);
    ASSERT_GE(audioIndex, 0);
    // Starting at -1 lets a first time stamp of 0 pass the strictly rising check.
    int64_t lastVideo = -1;
    int64_t lastAudio = -1;
    int videoPackets = 0;
    int audioPackets = 0;
    int64_t firstDts = -1;
    for (const auto& packet : result["packets"]) {
        int64_t dts = packet["dts"].get<int64_t>();
        if (firstDts < 0) {
            firstDts = dts;
        }
        if (packet["stream_index"] == videoIndex) {
            EXPECT_GT(dts, lastVideo);
            lastVideo = dts;
            ++videoPackets;
        } else if (packet["stream_index"] == audioIndex) {
            EXPECT_GT(dts, lastAudio);
            lastAudio = dts;
            ++audioPackets;
        }
    }
    EXPECT_EQ(firstDts, 0);  // time stamps are relative to the script tag
    // Each frame the writer accepted must come back as one packet.
    EXPECT_EQ(videoPackets, videoTags);
    EXPECT_EQ(audioPackets, audioTags);
    EXPECT_EQ(core::media::testing::decodeErrors(file), "");
}

}  // namespace
}  // namespace core::media::lib::flv
