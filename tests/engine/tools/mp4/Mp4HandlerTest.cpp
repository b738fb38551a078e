#include "engine/tools/mp4/Mp4Handler.h"

#include <gtest/gtest.h>

#include "tests/engine/tools/mp4/TsBuilder.h"

using namespace tools::mp4tool;
using mp4_test::be32;
using mp4_test::findBox;
using mp4_test::nthBox;

namespace {

void addAudio(Audio& audio, int count, size_t frameSize) {
    audio.info.valid = true;
    audio.info.timescale = 44100;
    audio.info.channels = 2;
    audio.info.sampleSize = 16;
    audio.config.reset(2);
    audio.config.putAt(0, 0x12);
    audio.config.putAt(1, 0x10);
    for (int i = 0; i < count; ++i) {
        MediaTag tag;
        tag.valid = true;
        tag.timestamp = i * 23;
        tag.data.assign(frameSize, static_cast<char>('a' + i % 26));
        audio.samples.push_back(tag);
    }
}

void addVideo(Video& video, int count, size_t sampleSize, int keyEvery) {
    video.info.valid = true;
    for (int i = 0; i < count; ++i) {
        MediaTag tag;
        tag.valid = true;
        tag.key = keyEvery > 0 && i % keyEvery == 0;
        tag.timestamp = 1000 + i * 40;
        tag.data.assign(sampleSize, static_cast<char>('A' + i % 26));
        video.samples.push_back(tag);
    }
    video.info.duration = video.info.timescale * (video.samples.back().timestamp - 1000) / 1000.0;
}

// The four top-level boxes must tile the file exactly.
void expectTiledFile(const std::string& file, int64_t headerSize) {
    size_t at = 0;
    std::vector<std::string> types;
    while (at + 8 <= file.size()) {
        const uint32_t size = be32(file, at);
        ASSERT_GE(size, 8u);
        types.push_back(file.substr(at + 4, 4));
        at += size;
    }
    EXPECT_EQ(at, file.size());
    EXPECT_EQ(types, (std::vector<std::string>{"ftyp", "moov", "free", "mdat"}));
    EXPECT_EQ(nthBox(file, "mdat"), static_cast<size_t>(headerSize - 8));
}

uint32_t field(const std::string& file, const std::vector<std::string>& path, size_t offset, int track) {
    const size_t moov = nthBox(file, "moov");
    const size_t trak = nthBox(file, "trak", moov + 8, moov + be32(file, moov), track);
    const size_t box = findBox(file, path, trak + 8, trak + be32(file, trak));
    EXPECT_NE(box, std::string::npos);
    return box == std::string::npos ? 0 : be32(file, box + offset);
}

}  // namespace

TEST(Mp4Handler, OneTrackSegmentIsRefused) {
    struct Case {
        const char* name;
        int audioCount;
        int videoCount;
    };
    for (const auto& c : {Case{"video only", 0, 5}, Case{"audio only", 5, 0}}) {
        Audio audio;
        Video video;
        if (c.audioCount > 0) {
            addAudio(audio, c.audioCount, 10);
        }
        if (c.videoCount > 0) {
            addVideo(video, c.videoCount, 10, 1);
        }
        std::string output = "segment bytes";
        Mp4Handler handler(nullptr);
        EXPECT_FALSE(handler.convert(MediaInfo(), audio, video, output)) << c.name;
        EXPECT_EQ(output, "segment bytes") << c.name;
    }
}

TEST(Mp4Handler, RequestedDurationSetsTimescalesAndDeltas) {
    Audio audio;
    Video video;
    addAudio(audio, 431, 300);
    addVideo(video, 250, 1000, 25);
    MediaInfo request;
    request.duration = 10;
    request.width = 640;
    request.height = 360;
    std::string output;
    Mp4Handler handler(nullptr);
    ASSERT_TRUE(handler.convert(request, audio, video, output));

    EXPECT_EQ(handler.headerSize, 8 * (431 + 250) + 1016);
    expectTiledFile(output, handler.headerSize);
    // mdhd duration at +24; stts delta at +20; stco offset at +16; tkhd width at +84.
    EXPECT_EQ(field(output, {"mdia", "mdhd"}, 24, 0), 10000u);
    EXPECT_EQ(field(output, {"mdia", "minf", "stbl", "stts"}, 20, 0), 40u);
    EXPECT_EQ(field(output, {"mdia", "mdhd"}, 20, 1), 44100u);
    EXPECT_EQ(field(output, {"mdia", "mdhd"}, 24, 1), 441344u);
    EXPECT_EQ(field(output, {"mdia", "minf", "stbl", "stts"}, 20, 1), 1024u);
    EXPECT_EQ(field(output, {"tkhd"}, 84, 0), 640u * 65536);
    EXPECT_EQ(field(output, {"mdia", "minf", "stbl", "stss"}, 12, 0), 10u);
    EXPECT_EQ(field(output, {"mdia", "minf", "stbl", "stss"}, 20, 0), 26u);

    const uint32_t videoOffset = field(output, {"mdia", "minf", "stbl", "stco"}, 16, 0);
    const uint32_t audioOffset = field(output, {"mdia", "minf", "stbl", "stco"}, 16, 1);
    EXPECT_EQ(videoOffset, static_cast<uint32_t>(8 * (431 + 250) + 1016));
    EXPECT_EQ(audioOffset, videoOffset + 250u * 1000);
    EXPECT_EQ(output.substr(videoOffset, 1000), video.samples[0].data);
    EXPECT_EQ(output.substr(videoOffset + 249 * 1000, 1000), video.samples[249].data);
    EXPECT_EQ(output.substr(audioOffset, 300), audio.samples[0].data);
    EXPECT_EQ(output.substr(output.size() - 300), audio.samples[430].data);
}

TEST(Mp4Handler, DurationWithoutRequestRunsFromFirstSample) {
    Audio audio;
    Video video;
    addAudio(audio, 100, 10);
    addVideo(video, 50, 10, 0);
    std::string output;
    Mp4Handler handler(nullptr);
    ASSERT_TRUE(handler.convert(MediaInfo(), audio, video, output));
    // Samples from 1000 ms to 2960 ms.
    EXPECT_EQ(field(output, {"mdia", "mdhd"}, 24, 0), 1960u);
    // No key sample: the sync table is there with no entry.
    EXPECT_EQ(field(output, {"mdia", "minf", "stbl", "stss"}, 12, 0), 0u);
}

TEST(Mp4Handler, ShortSegmentWithLargeConfigurationGrowsItsHeaderArea) {
    Audio audio;
    Video video;
    addAudio(audio, 1, 5);
    addVideo(video, 2, 5, 1);
    // An avcC of 1000 bytes does not fit in the 1040 bytes three samples would get.
    video.config.reset(0);
    for (int i = 0; i < 1000; ++i) {
        video.config.writeU8(static_cast<uint8_t>(i));
    }
    std::string output;
    Mp4Handler handler(nullptr);
    ASSERT_TRUE(handler.convert(MediaInfo(), audio, video, output));
    EXPECT_GT(handler.headerSize, 8 * 3 + 1016);
    expectTiledFile(output, handler.headerSize);
    EXPECT_EQ(output.substr(handler.headerSize, 5), video.samples[0].data);
}

TEST(Mp4Handler, MissingVideoConfigurationGetsBuiltInRecord) {
    Audio audio;
    Video video;
    addAudio(audio, 3, 5);
    addVideo(video, 3, 5, 1);
    std::string output;
    Mp4Handler handler(nullptr);
    ASSERT_TRUE(handler.convert(MediaInfo(), audio, video, output));
    const size_t moov = nthBox(output, "moov");
    const size_t avcC = findBox(output, {"trak", "mdia", "minf", "stbl", "stsd", "avc1", "avcC"}, moov + 8);
    ASSERT_NE(avcC, std::string::npos);
    EXPECT_EQ(be32(output, avcC), 8u + 41);
    EXPECT_EQ(output.substr(avcC + 8, 4), std::string("\x01\x42\xC0\x15", 4));
}

TEST(Mp4Handler, CompositionOffsetsOnlyForStreamsThatHaveThem) {
    Audio audio;
    Video video;
    addAudio(audio, 4, 5);
    addVideo(video, 5, 5, 1);
    std::string plain;
    Mp4Handler handler(nullptr);
    ASSERT_TRUE(handler.convert(MediaInfo(), audio, video, plain));
    const size_t moov = nthBox(plain, "moov");
    EXPECT_EQ(findBox(plain, {"trak", "mdia", "minf", "stbl", "ctts"}, moov + 8), std::string::npos);

    const int64_t offsets[] = {80, 0, 0, 80, 80};
    for (size_t i = 0; i < 5; ++i) {
        video.samples[i].compositionOffset = offsets[i];
    }
    std::string reordered;
    ASSERT_TRUE(handler.convert(MediaInfo(), audio, video, reordered));
    const size_t ctts =
        findBox(reordered, {"trak", "mdia", "minf", "stbl", "ctts"}, nthBox(reordered, "moov") + 8);
    ASSERT_NE(ctts, std::string::npos);
    // Runs: 1 x 80, 2 x 0, 2 x 80.
    EXPECT_EQ(be32(reordered, ctts + 12), 3u);
    EXPECT_EQ(be32(reordered, ctts + 16), 1u);
    EXPECT_EQ(be32(reordered, ctts + 20), 80u);
    EXPECT_EQ(be32(reordered, ctts + 24), 2u);
    EXPECT_EQ(be32(reordered, ctts + 28), 0u);
    EXPECT_EQ(be32(reordered, ctts + 32), 2u);
    expectTiledFile(reordered, handler.headerSize);
}
