// Parsing decoder configuration records and handing their parameter sets on.

#include "engine/front/media/lib/h264/AVCDecoderConfigurationRecord.h"

#include <gtest/gtest.h>

#include "engine/front/common/Base64.h"
#include "engine/front/media/avcMetaData.h"
#include "tests/engine/front/media/LogCapture.h"

namespace core::media::lib::h264 {
namespace {

// Assembles avcC records byte by byte, parses them and checks the fields and the two output forms,
// Annex B and the sprop string. The helpers nest: bytes makes the raw string, withLength prefixes
// a parameter set, and record joins both sets into a full record with an optional tail. Rejection
// cases start from a good record and damage one spot. A rejected record must be marked invalid and
// contribute nothing to either output.
std::string bytes(std::initializer_list<int> values) {
    std::string out;
    for (int v : values) {
        out.push_back(static_cast<char>(v));
    }
    return out;
}

// The prefix is two bytes, high byte first, so a set must stay below 65536 bytes.
std::string withLength(const std::string& set) {
    return bytes({static_cast<int>(set.size() >> 8), static_cast<int>(set.size() & 0xFF)}) + set;
}

// The low five bits of the first byte give the NAL type: 7 here for the SPS, 8 in kPps.
const std::string kSps = bytes({0x67, 0x64, 0x00, 0x1F, 0xAC, 0xD9, 0x40, 0x50, 0x05, 0xBB, 0x01, 0x6A, 0x02,
                                0x02, 0x02, 0x80, 0x00, 0x00, 0x03, 0x00, 0x80, 0x00, 0x00, 0x1E, 0x07});
const std::string kPps = bytes({0x68, 0xEB, 0xE3, 0xCB});

// The fixed part is version 1, profile, compatibility, level, then 0xFF (reserved bits plus length
// size minus one = 3) and 0xE1 (reserved bits plus an SPS count of 1). The profile argument
// changes only the record's own byte, not the one inside kSps.
std::string record(int profile, const std::string& tail = "") {
    return bytes({1, profile, 0, 0x1F, 0xFF, 0xE1}) + withLength(kSps) + bytes({1}) + withLength(kPps) + tail;
}

TEST(AVCDecoderConfigurationRecordTest, ParsesOneSpsAndPps) {
    std::string data = record(77);
    ByteCursor cursor(data);
    AVCDecoderConfigurationRecord avc;
    ASSERT_TRUE(avc.parse(cursor));
    EXPECT_TRUE(avc.valid);
    EXPECT_EQ(cursor.remaining(), 0u);
    EXPECT_EQ(avc.profile, 77);
    EXPECT_EQ(avc.level, 0x1F);
    EXPECT_EQ(avc.lengthSizeMinusOne, 3);
    ASSERT_EQ(avc.sps.size(), 1u);
    ASSERT_EQ(avc.pps.size(), 1u);
    EXPECT_EQ(avc.sps[0], kSps);
    EXPECT_EQ(avc.pps[0], kPps);

    std::string annexB;
    avc.toAnnexB(annexB);
    // Two 4-byte start codes, 25 bytes of SPS and 4 of PPS make 37.
    EXPECT_EQ(annexB.size(), 37u);
    EXPECT_EQ(annexB, bytes({0, 0, 0, 1}) + kSps + bytes({0, 0, 0, 1}) + kPps);

    std::string sprop;
    avc.toSpropParameterSets(sprop);
    EXPECT_EQ(sprop, common::base64Encode(kSps) + "," + common::base64Encode(kPps));
}

TEST(AVCDecoderConfigurationRecordTest, HighProfileExtensionIsOptional) {
    AVCDecoderConfigurationRecord avc;
    // Profile 100 may carry the extension, but a record that stops after the PPS still parses.
    std::string bare = record(100);
    ByteCursor cursor(bare);
    ASSERT_TRUE(avc.parse(cursor));
    EXPECT_EQ(avc.chromaFormat, 0);
    EXPECT_TRUE(avc.spsExt.empty());

    // The low bits carry the values: 0xFD & 3 = 1 for chroma, then 2 and 1 for the bit depths. One
    // extension set of two bytes follows.
    std::string full = record(100, bytes({0xFD, 0xF8 | 2, 0xF8 | 1, 1, 0, 2, 0xAA, 0xBB}));
    ByteCursor fullCursor(full);
    ASSERT_TRUE(avc.parse(fullCursor));
    EXPECT_EQ(avc.chromaFormat, 1);
    EXPECT_EQ(avc.bitDepthLumaMinus8, 2);
    EXPECT_EQ(avc.bitDepthChromaMinus8, 1);
    ASSERT_EQ(avc.spsExt.size(), 1u);
    EXPECT_EQ(avc.spsExt[0], bytes({0xAA, 0xBB}));

    // An extension set that claims more bytes than are left ends the extension, not the record.
    std::string cut = record(100, bytes({0xFD, 0xF8, 0xF8, 2, 0, 1, 0xAA, 0x7F, 0xFF}));
    ByteCursor cutCursor(cut);
    ASSERT_TRUE(avc.parse(cutCursor));
    // Two sets are announced: the one-byte 0xAA is kept, while the second claims 0x7FFF bytes with
    // none left. The count of 1 also shows that parse replaces the sets of the previous call on
    // the same object.
    EXPECT_EQ(avc.spsExt.size(), 1u);
}

TEST(AVCDecoderConfigurationRecordTest, RejectsMalformedRecords) {
    testing::LogCapture capture;
    std::string version0 = record(77);
    version0[0] = 0;
    std::string reservedClear = record(77);
    reservedClear[4] = 0x03;
    std::string spsCountReservedClear = record(77);
    spsCountReservedClear[5] = 0x01;
    // The SPS claims 0xFFFF bytes where 25 follow.
    std::string spsTooLong = bytes({1, 77, 0, 0x1F, 0xFF, 0xE1, 0xFF, 0xFF}) + kSps;
    std::string noPpsCount = bytes({1, 77, 0, 0x1F, 0xFF, 0xE1}) + withLength(kSps);
    // The PPS length still says 4, but only three bytes remain.
    std::string ppsCut = record(77).substr(0, record(77).size() - 1);

    struct Case {
        const char* name;
        std::string data;
        // How many log records the case must add; only the wrong version is reported.
        size_t logs;
    };
    const Case cases[] = {
        {"short", bytes({1, 77, 0, 0x1F, 0xFF}), 0},
        {"version 0", version0, 1},
        {"length byte 0x03", reservedClear, 0},
        {"sps count byte", spsCountReservedClear, 0},
        {"sps length", spsTooLong, 0},
        {"pps count missing", noPpsCount, 0},
        {"pps cut", ppsCut, 0},
    };
    for (const auto& c : cases) {
        // The capture spans the whole loop, so each case is measured by the difference.
        size_t before = capture.records().size();
        ByteCursor cursor(c.data);
        AVCDecoderConfigurationRecord avc;
        EXPECT_FALSE(avc.parse(cursor)) << c.name;
        EXPECT_FALSE(avc.valid) << c.name;
        EXPECT_EQ(capture.records().size() - before, c.logs) << c.name;
        std::string out;
        avc.toAnnexB(out);
        avc.toSpropParameterSets(out);
        EXPECT_TRUE(out.empty()) << c.name;
    }
    ASSERT_FALSE(capture.records().empty());
    EXPECT_EQ(capture.records()[0].first, common::Log::LevelWarning);
    EXPECT_NE(capture.records()[0].second.find(")::Unexpected h264 version: 0"), std::string::npos);
}

TEST(AVCDecoderConfigurationRecordTest, AvcMetaDataParsesAndClears) {
    avcMetaData meta;
    meta.codecName = "avc1";
    meta.width = 640;
    std::string data = record(66);
    ASSERT_TRUE(meta.parse(data.data(), data.size()));
    // The record stores 3, the length size minus one.
    EXPECT_EQ(meta.nalLengthSize(), 4);
    EXPECT_EQ(meta.record.sps.size(), 1u);
    meta.clear();
    EXPECT_TRUE(meta.codecName.empty());
    EXPECT_EQ(meta.width, 0);
    EXPECT_FALSE(meta.record.valid);
    EXPECT_TRUE(meta.record.sps.empty());
    // Three bytes cannot hold the fixed part of a record.
    EXPECT_FALSE(meta.parse(data.data(), 3));
}

}  // namespace
}  // namespace core::media::lib::h264
