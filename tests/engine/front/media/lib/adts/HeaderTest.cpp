// ADTS headers: field layout, sample-rate mapping, profile and the 13-bit frame length.

#include "engine/front/media/lib/adts/Header.h"

#include <gtest/gtest.h>

#include "tests/engine/front/media/LogCapture.h"

namespace core::media::lib::adts {
namespace {

// Builds audio descriptions, turns them into ADTS headers and compares the resulting bytes or
// fields. buildHeader maps the description and payload size to field values and logs a rate it
// cannot map; writeHeader then packs those fields into a caller's buffer, or returns false and
// leaves the buffer alone. The payload size passed in excludes the 7 header bytes, which the frame
// length includes.
audioMetaData aac(int sampleRate, int channels, int objectType) {
    audioMetaData meta;
    meta.codecName = "mp4a";
    meta.isAac = true;
    meta.sampleRate = sampleRate;
    meta.channels = channels;
    meta.objectType = objectType;
    return meta;
}

TEST(AdtsHeaderTest, AacLcStereo44100) {
    // A rate in Hz and its table index must produce the same header.
    for (int rate : {44100, 4}) {
        uint8_t bytes[7];
        ASSERT_TRUE(writeHeader(buildHeader(aac(rate, 2, 2), 100), bytes, sizeof(bytes)));
        // Byte 2 packs profile 1, index 4 and the top channel bit: 01 0100 0 0 = 0x50. Channels 2
        // leave 0x80 in byte 3. Length 107 splits into 107 >> 3 = 0x0D and (107 & 7) << 5 = 0x60,
        // joined by five set bits to 0x7F.
        const uint8_t expected[7] = {0xFF, 0xF1, 0x50, 0x80, 0x0D, 0x7F, 0xFC};
        EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 7), std::vector<uint8_t>(expected, expected + 7))
            << rate;
        // frame length 107 = 0b0000001101011
        EXPECT_EQ(((bytes[3] & 3) << 11) | (bytes[4] << 3) | (bytes[5] >> 5), 107);
    }
}

TEST(AdtsHeaderTest, ProfileFollowsTheObjectType) {
    // ADTS profile = object type - 1; unset and types ADTS cannot name are signalled as AAC LC.
    const std::pair<int, int> cases[] = {{0, 1}, {1, 0}, {2, 1}, {3, 2}, {4, 3}, {5, 1}, {29, 1}, {42, 1}};
    for (auto [objectType, profile] : cases) {
        EXPECT_EQ(buildHeader(aac(4, 2, objectType), 10).profile, profile) << objectType;
    }
}

TEST(AdtsHeaderTest, InvalidSampleRateLogsAndWritesIndex15) {
    testing::LogCapture capture;
    Header header = buildHeader(aac(5500, 1, 2), 10);
    EXPECT_EQ(header.samplingIndex, 15);
    ASSERT_EQ(capture.records().size(), 1u);
    EXPECT_EQ(capture.records()[0].first, common::Log::LevelError);
    EXPECT_NE(capture.records()[0].second.find("core::media::lib::adts("), std::string::npos);
    EXPECT_NE(capture.records()[0].second.find(")::Invalid sample rate: 5500"), std::string::npos);
    // The same bad rate is reported again, not only the first time.
    buildHeader(aac(5500, 1, 2), 10);
    EXPECT_EQ(capture.records().size(), 2u);
}

TEST(AdtsHeaderTest, FrameLengthNeverWraps) {
    uint8_t bytes[7] = {};
    Header largest = buildHeader(aac(4, 2, 2), 8184);
    ASSERT_TRUE(writeHeader(largest, bytes, sizeof(bytes)));
    EXPECT_EQ(((bytes[3] & 3) << 11) | (bytes[4] << 3) | (bytes[5] >> 5), 8191);

    // 8185 + 7 = 8192 does not fit 13 bits: the header is refused instead of claiming a 0-byte frame.
    uint8_t untouched[7] = {1, 2, 3, 4, 5, 6, 7};
    EXPECT_FALSE(writeHeader(buildHeader(aac(4, 2, 2), 8185), untouched, sizeof(untouched)));
    // A length cut to 32 bits would turn 2^40 + 7 into 7 and be accepted.
    EXPECT_FALSE(writeHeader(buildHeader(aac(4, 2, 2), size_t{1} << 40), untouched, sizeof(untouched)));
    EXPECT_EQ(untouched[0], 1);
}

TEST(AdtsHeaderTest, ShortBufferWritesNothing) {
    uint8_t bytes[6] = {};
    EXPECT_FALSE(writeHeader(buildHeader(aac(4, 2, 2), 10), bytes, sizeof(bytes)));
    EXPECT_EQ(bytes[0], 0);
}

}  // namespace
}  // namespace core::media::lib::adts
