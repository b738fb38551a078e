#include "engine/tools/mp4/FileHandler.h"

#include <gtest/gtest.h>

#include "engine/tools/mp4/ListHandler.h"
#include "tests/engine/tools/mp4/TsBuilder.h"

using namespace tools::mp4tool;
using mp4_test::adtsFrame;
using mp4_test::pesPacket;
using mp4_test::TsBuilder;

namespace {

ByteArray bytesOf(const std::string& s) {
    ByteArray data;
    data.buffer = s;
    data.size = s.size();
    return data;
}

std::string nal(uint8_t header, size_t size) {
    std::string s = {0x00, 0x00, 0x01, static_cast<char>(header)};
    for (size_t i = 1; i < size; ++i) {
        s.push_back(static_cast<char>(0x40 + i % 32));
    }
    return s;
}

std::string hex(const ByteArray& a) {
    std::string s;
    char buf[4];
    for (uint64_t i = 0; i < a.size; ++i) {
        snprintf(buf, sizeof buf, "%02X", static_cast<uint8_t>(a.buffer[i]));
        s += buf;
    }
    return s;
}

TsBuilder withTables() {
    TsBuilder ts;
    ts.pat();
    ts.pmt();
    return ts;
}

}  // namespace

TEST(FileHandler, BufferWithoutSyncByteYieldsNothing) {
    FileHandler handler(nullptr);
    ByteArray data = bytesOf(std::string(1000, '\x11'));
    EXPECT_TRUE(handler.process(data));
    EXPECT_TRUE(handler.audio.samples.empty());
    EXPECT_TRUE(handler.video.samples.empty());
}

TEST(FileHandler, AudioPesHeaderForms) {
    struct Case {
        const char* name;
        uint8_t streamId;
        uint8_t flags;
        bool accepted;
    };
    const Case cases[] = {
        {"pts only", 0xC0, 0x80, true},         {"second audio stream id", 0xD0, 0x80, true},
        {"pts and dts", 0xC0, 0xC0, true},      {"no pts", 0xC0, 0x00, false},
        {"video stream id", 0xE0, 0x80, false},
    };
    for (const auto& c : cases) {
        TsBuilder ts = withTables();
        ts.pes(TsBuilder::kAudioPid, pesPacket(c.streamId, c.flags, 900000, 899100, adtsFrame(4, 2, 20)));
        FileHandler handler(nullptr);
        ByteArray data = bytesOf(ts.out);
        EXPECT_EQ(handler.process(data), c.accepted) << c.name;
        if (c.accepted) {
            ASSERT_EQ(handler.audio.samples.size(), 1u) << c.name;
            EXPECT_EQ(handler.audio.samples[0].timestamp, 10000) << c.name;
            EXPECT_EQ(handler.audio.samples[0].data.size(), 20u) << c.name;
        }
    }
}

TEST(FileHandler, VideoPesWithOtherStreamIdIsRejected) {
    TsBuilder ts = withTables();
    ts.pes(TsBuilder::kVideoPid, pesPacket(0xE1, 0x80, 900, 0, nal(0x09, 2) + nal(0x65, 30)));
    FileHandler handler(nullptr);
    ByteArray data = bytesOf(ts.out);
    EXPECT_FALSE(handler.process(data));
}

TEST(FileHandler, PtsLosesBit32) {
    TsBuilder ts = withTables();
    ts.pes(TsBuilder::kAudioPid, pesPacket(0xC0, 0x80, (uint64_t{1} << 32) + 90, 0, adtsFrame(4, 2, 10)));
    FileHandler handler(nullptr);
    ByteArray data = bytesOf(ts.out);
    ASSERT_TRUE(handler.process(data));
    ASSERT_EQ(handler.audio.samples.size(), 1u);
    EXPECT_EQ(handler.audio.samples[0].timestamp, 1);
}

TEST(FileHandler, AudioConfigurationAndFrameTimes) {
    struct Case {
        int samplingIndex;
        const char* config;
        std::vector<int64_t> times;
    };
    const Case cases[] = {
        {4, "1210", {10000, 10023, 10046}},
        {7, "139056E5A54880", {10000, 10046, 10092}},
    };
    for (const auto& c : cases) {
        TsBuilder ts = withTables();
        std::string frames;
        for (int i = 0; i < 3; ++i) {
            frames += adtsFrame(c.samplingIndex, 2, 50);
        }
        ts.pes(TsBuilder::kAudioPid, pesPacket(0xC0, 0x80, 900000, 0, frames));
        FileHandler handler(nullptr);
        ByteArray data = bytesOf(ts.out);
        ASSERT_TRUE(handler.process(data));
        EXPECT_EQ(hex(handler.audio.config), c.config);
        ASSERT_EQ(handler.audio.samples.size(), c.times.size());
        for (size_t i = 0; i < c.times.size(); ++i) {
            EXPECT_EQ(handler.audio.samples[i].timestamp, c.times[i]) << c.samplingIndex << " frame " << i;
        }
    }
}

TEST(FileHandler, AdtsHeaderSplitAcrossPackets) {
    TsBuilder ts = withTables();
    const std::string pes = pesPacket(0xC0, 0x80, 0, 0, adtsFrame(4, 2, 300));
    // The PES header is 14 bytes: the first packet ends three bytes into the ADTS header.
    ts.pesSplit(TsBuilder::kAudioPid, pes, {17, 100});
    FileHandler handler(nullptr);
    ByteArray data = bytesOf(ts.out);
    ASSERT_TRUE(handler.process(data));
    ASSERT_EQ(handler.audio.samples.size(), 1u);
    EXPECT_EQ(handler.audio.samples[0].data, adtsFrame(4, 2, 300).substr(7));
}

TEST(FileHandler, AdtsFrameShorterThanItsHeaderIsSkipped) {
    TsBuilder ts = withTables();
    const std::string frames =
        adtsFrame(4, 2, 0, 3) + adtsFrame(4, 2, 40) + adtsFrame(4, 2, 0, 0) + adtsFrame(4, 2, 8);
    ts.pes(TsBuilder::kAudioPid, pesPacket(0xC0, 0x80, 0, 0, frames));
    FileHandler handler(nullptr);
    ByteArray data = bytesOf(ts.out);
    ASSERT_TRUE(handler.process(data));
    ASSERT_EQ(handler.audio.samples.size(), 2u);
    EXPECT_EQ(handler.audio.samples[0].data, adtsFrame(4, 2, 40).substr(7));
    EXPECT_EQ(handler.audio.samples[1].data, adtsFrame(4, 2, 8).substr(7));
}

TEST(FileHandler, AccessUnitsKeyFramesAndConfiguration) {
    TsBuilder ts = withTables();
    const std::string sps = nal(0x67, 12);
    const std::string pps = nal(0x68, 4);
    ts.pes(TsBuilder::kVideoPid,
           pesPacket(0xE0, 0xC0, 10080, 9000, nal(0x09, 2) + sps + pps + nal(0x65, 400)));
    ts.pes(TsBuilder::kVideoPid, pesPacket(0xE0, 0x80, 12600, 0, nal(0x09, 2) + nal(0x41, 90)));
    ts.pes(TsBuilder::kVideoPid, pesPacket(0xE0, 0x80, 16200, 0, nal(0x09, 2) + nal(0x41, 50)));
    FileHandler handler(nullptr);
    ByteArray data = bytesOf(ts.out);
    ASSERT_TRUE(handler.process(data));

    const auto& samples = handler.video.samples;
    ASSERT_EQ(samples.size(), 3u);
    EXPECT_TRUE(samples[0].key);
    EXPECT_FALSE(samples[1].key);
    EXPECT_EQ(samples[0].timestamp, 100);
    EXPECT_EQ(samples[1].timestamp, 140);
    EXPECT_EQ(samples[2].timestamp, 180);
    EXPECT_EQ(handler.video.compositionOffset, 0);
    // Delimiter (2 bytes) and IDR (400 bytes), each after a 4-byte length; no SPS or PPS.
    EXPECT_EQ(samples[0].data.size(), 4u + 2 + 4 + 400);
    EXPECT_EQ(static_cast<uint8_t>(samples[0].data[10]), 0x65);
    // avcC: version, profile/compat/level from the SPS, then SPS and PPS with their lengths.
    const std::string avcC = handler.video.config.bytes();
    ASSERT_EQ(avcC.size(), 6u + 2 + 12 + 1 + 2 + 4);
    EXPECT_EQ(avcC.substr(8, 12), sps.substr(3));
    EXPECT_EQ(avcC.substr(23), pps.substr(3));
    // The duration runs from the first sample, not from zero.
    EXPECT_DOUBLE_EQ(handler.video.info.duration, 80.0);
}

TEST(FileHandler, StreamWithoutDelimitersIsOneSample) {
    TsBuilder ts = withTables();
    ts.pes(TsBuilder::kVideoPid, pesPacket(0xE0, 0x80, 0, 0, nal(0x65, 100)));
    ts.pes(TsBuilder::kVideoPid, pesPacket(0xE0, 0x80, 3600, 0, nal(0x41, 100)));
    FileHandler handler(nullptr);
    ByteArray data = bytesOf(ts.out);
    ASSERT_TRUE(handler.process(data));
    ASSERT_EQ(handler.video.samples.size(), 1u);
    EXPECT_EQ(handler.video.samples[0].data.size(), 2u * (4 + 100));
}

TEST(FileHandler, StoppedOwnerEndsTheScan) {
    TsBuilder ts = withTables();
    ts.pes(TsBuilder::kAudioPid, pesPacket(0xC0, 0x80, 0, 0, adtsFrame(4, 2, 20)));
    ListHandler owner(nullptr);  // a handle is stopped until a conversion runs
    FileHandler handler(&owner);
    ByteArray data = bytesOf(ts.out);
    EXPECT_TRUE(handler.process(data));
    EXPECT_TRUE(handler.audio.samples.empty());
}

TEST(FileHandler, OversizedSectionsStayInsideThePacket) {
    TsBuilder ts;
    std::string pat = {0x00, 0x00, static_cast<char>(0xB3), static_cast<char>(0xFF)};
    pat.append(180, static_cast<char>(0xE1));
    ts.packet(0, true, pat);
    std::string pmt = {0x00, 0x02, static_cast<char>(0xB3), static_cast<char>(0xFF)};
    pmt.append(180, 0x0F);
    ts.packet(0x1E1, true, pmt);
    FileHandler handler(nullptr);
    ByteArray data = bytesOf(ts.out);
    EXPECT_TRUE(handler.process(data));
    EXPECT_EQ(handler.pmtPid, 0x1E1);
}

TEST(ListHandler, StopWithoutWorkerReturnsFalse) {
    ListHandler handle(nullptr);
    EXPECT_FALSE(handle.stop());
    EXPECT_TRUE(handle.isStopped());
}

// Start codes are found wherever the TS packets cut the stream, inside a start code too, and bytes
// that only resemble one (zero pairs before 02 or 03, runs of zeros) stay inside their unit. The
// expected samples come from a plain search of the whole elementary stream.
TEST(FileHandler, StartCodesAreFoundWhereverPacketsCutTheStream) {
    auto body = [](uint8_t header, size_t size, size_t salt) {
        std::string s(1, static_cast<char>(header));
        for (size_t i = 1; i < size; ++i) {
            s.push_back(static_cast<char>(0x40 + (i * 7 + salt) % 64));
        }
        // Lookalikes at several offsets, so that they fall at every place of a 16-byte window.
        const std::string lookalikes[] = {std::string("\0\0\3", 3), std::string("\0\0\2", 3),
                                          std::string("\0\0\0\3", 4), std::string("\0\x01", 2)};
        for (size_t i = 0; i < 4; ++i) {
            s.insert(5 + i * 9 + salt, lookalikes[i]);
        }
        return s;
    };
    const std::string three("\0\0\1", 3);
    const std::string four("\0\0\0\1", 4);
    // Delimiter, IDR, a slice after a 4-byte start code, then the next sample's delimiter and slice.
    const std::string stream = four + "\x09\xF0" + three + body(0x65, 56, 1) + four + body(0x41, 40, 4) +
                               three + "\x09\xF0" + three + body(0x41, 30, 2);
    // The units between start codes; a zero before a start code's own stays with the unit before it.
    std::vector<std::string> units;
    size_t from = std::string::npos;
    for (size_t at = 0; (at = stream.find(three, at)) != std::string::npos; at += 3) {
        if (from != std::string::npos) {
            units.push_back(stream.substr(from, at - from));
        }
        from = at + 3;
    }
    units.push_back(stream.substr(from));
    ASSERT_EQ(units.size(), 5u);
    auto sample = [](const std::vector<std::string>& parts) {
        std::string s;
        for (const auto& part : parts) {
            const auto n = static_cast<uint32_t>(part.size());
            s += {static_cast<char>(n >> 24), static_cast<char>(n >> 16), static_cast<char>(n >> 8),
                  static_cast<char>(n)};
            s += part;
        }
        return s;
    };
    const std::string first = sample({units[0], units[1], units[2]});
    const std::string second = sample({units[3], units[4]});

    const std::string pes = pesPacket(0xE0, 0x80, 9000, 0, stream);
    const size_t header = pes.size() - stream.size();
    ASSERT_LE(stream.size(), 184u);
    // The PES header alone in the first packet, then the stream cut after each of its bytes.
    for (size_t cut = 1; cut < stream.size(); ++cut) {
        TsBuilder ts = withTables();
        ts.pesSplit(TsBuilder::kVideoPid, pes, {header, cut});
        FileHandler handler(nullptr);
        ByteArray data = bytesOf(ts.out);
        ASSERT_TRUE(handler.process(data)) << "cut at " << cut;
        const auto& samples = handler.video.samples;
        ASSERT_EQ(samples.size(), 2u) << "cut at " << cut;
        EXPECT_EQ(samples[0].data, first) << "cut at " << cut;
        EXPECT_EQ(samples[1].data, second) << "cut at " << cut;
        EXPECT_TRUE(samples[0].key) << "cut at " << cut;
        EXPECT_FALSE(samples[1].key) << "cut at " << cut;
    }
}
