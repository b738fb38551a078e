// Reading FLV audio and video tag headers.

#include <gtest/gtest.h>

#include <string>

#include "engine/front/media/lib/flv/AudioTagHeader.h"
#include "engine/front/media/lib/flv/VideoTagHeader.h"

namespace core::media::lib::flv {
namespace {

// Runs hand-made tag bodies through the audio and video header parsers by way of a ByteCursor. A
// successful parse fills the header fields and leaves the cursor on the first payload byte, so the
// remaining count shows how much header was consumed. A failed parse must leave the cursor where
// it was.
TEST(TagHeaderTest, AudioAacAndOther) {
    // 0xAF is 1010 11 1 1 in bits: format 10, rate 3, size 1, type 1. The next byte is the AAC
    // packet type.
    std::string aac("\xAF\x01rest", 6);
    ByteCursor cursor(aac);
    AudioTagHeader header;
    ASSERT_TRUE(header.parse(cursor));
    EXPECT_EQ(header.soundFormat, 10);
    EXPECT_EQ(header.soundRate, 3);
    EXPECT_EQ(header.soundSize, 1);
    EXPECT_EQ(header.soundType, 1);
    EXPECT_EQ(header.aacPacketType, 1);
    EXPECT_EQ(cursor.remaining(), 4u);

    // Format 2 is not AAC, so the header is this one byte and no packet type is read.
    std::string mp3("\x2A", 1);
    ByteCursor mp3Cursor(mp3);
    AudioTagHeader mp3Header;
    ASSERT_TRUE(mp3Header.parse(mp3Cursor));
    EXPECT_EQ(mp3Header.soundFormat, 2);
    EXPECT_EQ(mp3Header.soundRate, 2);
    EXPECT_EQ(mp3Cursor.remaining(), 0u);
}

TEST(TagHeaderTest, VideoAvcWithSignedCompositionTime) {
    std::string avc("\x17\x01\x00\x00\x28nal", 8);
    ByteCursor cursor(avc);
    VideoTagHeader header;
    ASSERT_TRUE(header.parse(cursor));
    EXPECT_EQ(header.frameType, 1);
    EXPECT_EQ(header.codecId, 7);
    EXPECT_EQ(header.avcPacketType, 1);
    EXPECT_EQ(header.compositionTime, 40);
    EXPECT_EQ(cursor.remaining(), 3u);

    // The 24-bit value 0xFFFFD8 must be sign-extended: 16777176 - 16777216 = -40.
    std::string negative("\x27\x01\xFF\xFF\xD8", 5);
    ByteCursor negativeCursor(negative);
    ASSERT_TRUE(header.parse(negativeCursor));
    EXPECT_EQ(header.frameType, 2);
    EXPECT_EQ(header.compositionTime, -40);
}

TEST(TagHeaderTest, ShortBodiesAreRefusedWithoutReadingPastThem) {
    for (const std::string& body : {std::string(), std::string("\xAF", 1)}) {
        ByteCursor cursor(body);
        AudioTagHeader header;
        EXPECT_FALSE(header.parse(cursor));
        EXPECT_EQ(cursor.remaining(), body.size());
    }
    // Four bytes end inside the composition time, one short of the five-byte AVC header.
    for (const std::string& body : {std::string(), std::string("\x17\x01\x00\x00", 4)}) {
        ByteCursor cursor(body);
        VideoTagHeader header;
        EXPECT_FALSE(header.parse(cursor));
        EXPECT_EQ(cursor.remaining(), body.size());
    }
}

}  // namespace
}  // namespace core::media::lib::flv
