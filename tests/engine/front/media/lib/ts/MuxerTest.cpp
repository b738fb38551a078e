// The transport stream muxer: tables, packetisation, time stamps, and a whole clip checked by ffprobe.

#include "engine/front/media/lib/ts/Muxer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/front/media/audioMetaData.h"
#include "engine/front/media/avcMetaData.h"
#include "engine/front/media/lib/adts/Header.h"
#include "engine/front/media/lib/flv/AudioTagHeader.h"
#include "engine/front/media/lib/flv/VideoTagHeader.h"
#include "engine/front/media/lib/h264/NalLengthReader.h"
#include "tests/engine/front/media/FlvClip.h"
#include "tests/engine/front/media/StringSink.h"

#include "tests/support/MissingTool.h"

namespace core::media::lib::ts {
namespace {

using core::media::testing::StringSink;

// Reads the muxer's output back as 188-byte transport packets and checks tables, PES headers, time
// stamps and payload against the input. Packet is a view into the sink's bytes that decodes header
// fields on demand; packets cuts the output into such views, and payloadOf joins their payloads
// again. The views hold plain pointers, so the sink's string must stay unchanged while they are in
// use. The final test takes a real clip from FLV tags through the parsers and the muxer to
// ffprobe.
struct Packet {
    const uint8_t* p;
    int pid() const { return (p[1] & 0x1F) << 8 | p[2]; }
    bool unitStart() const { return (p[1] & 0x40) != 0; }
    int adaptationControl() const { return (p[3] >> 4) & 3; }
    int counter() const { return p[3] & 15; }
    // -1 means there is no adaptation field, which differs from a field of length 0.
    int adaptationLength() const { return adaptationControl() & 2 ? p[4] : -1; }
    // The length byte does not count itself, so the payload starts after 4 header bytes, that byte
    // and p[4] more.
    size_t payloadOffset() const { return adaptationControl() & 2 ? 5 + p[4] : 4; }
    size_t payloadSize() const { return Muxer::kPacketSize - payloadOffset(); }
};

// Also checks that the output is made of whole packets and that each starts with the sync byte
// 0x47. The loop bound keeps a partial tail from being read.
std::vector<Packet> packets(const std::string& bytes) {
    std::vector<Packet> list;
    EXPECT_EQ(bytes.size() % Muxer::kPacketSize, 0u);
    for (size_t at = 0; at + Muxer::kPacketSize <= bytes.size(); at += Muxer::kPacketSize) {
        const auto* p = reinterpret_cast<const uint8_t*>(bytes.data() + at);
        EXPECT_EQ(p[0], 0x47);
        list.push_back({p});
    }
    return list;
}

// The 33 bits are spread over five bytes as 3, 8, 7, 8 and 7 bits, with marker bits between them
// that the shifts drop. For 90000 the last three groups are 2, 191 and 16: 2 * 32768 + 191 * 128 +
// 16.
uint64_t readTimestamp(const uint8_t* p) {
    return (uint64_t{p[0]} >> 1 & 7) << 30 | uint64_t{p[1]} << 22 | (uint64_t{p[2]} >> 1) << 15 |
           uint64_t{p[3]} << 7 | uint64_t{p[4]} >> 1;
}

// The list must hold the packets of a single frame, because the PES header is skipped only in the
// first. With both time stamps that header takes 19 bytes: 9 fixed, 5 for PTS and 5 for DTS.
std::string payloadOf(const std::vector<Packet>& list, size_t skipPesHeader) {
    std::string out;
    for (size_t i = 0; i < list.size(); ++i) {
        size_t offset = list[i].payloadOffset() + (i == 0 ? skipPesHeader : 0);
        out.append(reinterpret_cast<const char*>(list[i].p) + offset, Muxer::kPacketSize - offset);
    }
    return out;
}

// The pattern repeats only after 256 bytes, so a lost, repeated or swapped packet payload shows up
// in a comparison.
std::string frameBytes(size_t size) {
    std::string data(size, '\0');
    for (size_t i = 0; i < size; ++i) {
        data[i] = static_cast<char>(i * 7 + 1);
    }
    return data;
}

// The frame borrows the string's buffer, so data must be a named string that outlives the write
// call. By default it is a key frame with equal PTS and DTS.
Muxer::Frame frameOf(const std::string& data, int frameType = 1, int32_t compositionTime = 0) {
    Muxer::Frame frame;
    frame.frameType = frameType;
    frame.compositionTime = compositionTime;
    frame.payload = reinterpret_cast<const uint8_t*>(data.data());
    frame.length = data.size();
    return frame;
}

TEST(MuxerTest, Crc32MpegCheckValue) {
    const std::string check = "123456789";
    // The published check value of CRC-32/MPEG-2 for these nine digits.
    EXPECT_EQ(Muxer::crc32Mpeg(reinterpret_cast<const uint8_t*>(check.data()), check.size()), 0x0376E6E7u);
}

TEST(MuxerTest, TablesForAudioOnlyAndBoth) {
    audioMetaData audio;
    audio.codecName = "mp4a";
    avcMetaData video;
    video.codecName = "avc1";

    struct Case {
        const videoMetaData* video;
        // Expected stream type and PID, in table order: 27 is H.264 and 15 is AAC in ADTS.
        std::vector<std::pair<int, int>> streams;
    };
    const Case cases[] = {{nullptr, {{15, 0x101}}}, {&video, {{27, 0x100}, {15, 0x101}}}};
    for (const auto& c : cases) {
        StringSink sink;
        Muxer muxer(sink);
        ASSERT_TRUE(muxer.writeTables(c.video, &audio));
        auto list = packets(sink.bytes);
        ASSERT_EQ(list.size(), 2u);
        EXPECT_EQ(muxer.packetCount(), 2u);
        // Tables alone do not flush the sink.
        EXPECT_EQ(sink.flushes, 0);
        const uint8_t* pat = list[0].p;
        EXPECT_EQ(list[0].pid(), 0);
        EXPECT_TRUE(list[0].unitStart());
        EXPECT_EQ(list[0].counter(), 0);
        // The PMT's PID sits at byte 15: 4 bytes of packet header, the pointer field, 8 bytes of
        // section header and the program number (2).
        EXPECT_EQ((pat[15] & 0x1F) << 8 | pat[16], 0x1000);
        EXPECT_EQ(Muxer::crc32Mpeg(pat + 5, 3 + 13), 0u);  // a section with its CRC sums to 0
        // The section covers bytes 5 to 20, so padding begins at 21.
        EXPECT_EQ(static_cast<uint8_t>(pat[21]), 0xFF);

        const uint8_t* pmt = list[1].p;
        EXPECT_EQ(list[1].pid(), 0x1000);
        int sectionLength = (pmt[6] & 0x0F) << 8 | pmt[7];
        // Nine fixed bytes and the 4-byte CRC make 13, and each stream adds 5: 18 for audio alone,
        // 23 for both.
        EXPECT_EQ(sectionLength, 13 + 5 * static_cast<int>(c.streams.size()));
        EXPECT_EQ((pmt[13] & 0x1F) << 8 | pmt[14], 0x100);  // PCR PID, also without video
        for (size_t i = 0; i < c.streams.size(); ++i) {
            // Stream entries begin after the pointer field and 12 bytes of fixed section fields: 5
            // + 12 = 17.
            const uint8_t* es = pmt + 17 + 5 * i;
            EXPECT_EQ(es[0], c.streams[i].first);
            EXPECT_EQ((es[1] & 0x1F) << 8 | es[2], c.streams[i].second);
        }
        EXPECT_EQ(Muxer::crc32Mpeg(pmt + 5, 3 + sectionLength), 0u);
    }
}

TEST(MuxerTest, TablesRefuseMissingOrUnknownStreams) {
    audioMetaData mp3;
    mp3.codecName = "mp3";
    mp3.timeOffset = 1.5;
    videoMetaData video;
    video.codecName = "avc1";
    StringSink sink;
    Muxer muxer(sink);
    EXPECT_FALSE(muxer.writeTables(nullptr, nullptr));
    // The video would be acceptable, but one unknown codec refuses both tables, so no half-written
    // set reaches the sink.
    EXPECT_FALSE(muxer.writeTables(&video, &mp3));
    EXPECT_TRUE(sink.bytes.empty());
    // The time offset is taken from the audio description even though the tables were refused.
    EXPECT_EQ(muxer.audioTimeOffset(), 1.5);
}

TEST(MuxerTest, SmallVideoFrameFillsOnePacketThroughStuffing) {
    StringSink sink;
    Muxer muxer(sink);
    const std::string data = frameBytes(100);
    muxer.writeVideoFrame(1000, frameOf(data, 1, 40));
    auto list = packets(sink.bytes);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(sink.flushes, 1);
    const Packet& first = list[0];
    EXPECT_EQ(first.pid(), 0x100);
    EXPECT_TRUE(first.unitStart());
    EXPECT_EQ(first.adaptationControl(), 3);
    // The first packet has room for 157 frame bytes: 188 less 4 of header, 8 of adaptation field
    // with its PCR, and 19 of PES header. A frame of 100 leaves 57 bytes, which stuffing adds to
    // the field's length.
    EXPECT_EQ(first.adaptationLength(), 7 + (157 - 100));
    EXPECT_EQ(first.p[5], 0x50);  // random access and PCR
    // The 33-bit PCR base fills four bytes and the top bit of the fifth. It follows the decoding
    // time: 1000 ms * 90 = 90000.
    uint64_t pcr =
        uint64_t{first.p[6]} << 25 | first.p[7] << 17 | first.p[8] << 9 | first.p[9] << 1 | first.p[10] >> 7;
    EXPECT_EQ(pcr, 90000u);
    const uint8_t* pes = first.p + first.payloadOffset();
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(pes), 4), std::string("\x00\x00\x01\xE0", 4));
    // The PES length leaves out its first 6 bytes: 19 - 6 + 100 = 113.
    EXPECT_EQ(pes[4] << 8 | pes[5], 113);
    // Both PTS and DTS are present; their fields open with the nibbles 3 and 1.
    EXPECT_EQ(pes[7], 0xC0);
    EXPECT_EQ(pes[9] >> 4, 3);
    EXPECT_EQ(pes[14] >> 4, 1);
    // The composition time is added to the PTS only: (1000 + 40) * 90 = 93600.
    EXPECT_EQ(readTimestamp(pes + 9), 93600u);
    EXPECT_EQ(readTimestamp(pes + 14), 90000u);
    EXPECT_EQ(payloadOf(list, 19), data);

    StringSink next;
    Muxer later(next);
    later.writeVideoFrame(1000, frameOf(data, 2, -40));
    auto laterPackets = packets(next.bytes);
    const uint8_t* laterPes = laterPackets[0].p + laterPackets[0].payloadOffset();
    // An offset of -40 would put the PTS at 86400, before the DTS, so it is held at the DTS.
    EXPECT_EQ(readTimestamp(laterPes + 9), 90000u);
    EXPECT_EQ(laterPackets[0].p[5], 0x10);  // no random access for a non-key frame
}

TEST(MuxerTest, SplitsFramesAcrossPacketsWithTheRightTail) {
    struct Case {
        size_t size;
        std::vector<size_t> payloadPerPacket;
    };
    // The tail is the delicate part. A later packet holds 184 bytes, and a shorter one needs an
    // adaptation field of at least two bytes, length and flags. A rest of 183 would leave just one
    // spare byte, so it is split into 182 and 1, while 182 fits exactly.
    const Case cases[] = {
        {157, {157}},
        {157 + 183, {157, 182, 1}},
        {157 + 182, {157, 182}},
        {157 + 184, {157, 184}},
        {157 + 184 + 10, {157, 184, 10}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        StringSink sink;
        Muxer muxer(sink);
        const std::string data = frameBytes(c.size);
        muxer.writeVideoFrame(0, frameOf(data, 1));
        auto list = packets(sink.bytes);
        ASSERT_EQ(list.size(), c.payloadPerPacket.size());
        for (size_t i = 0; i < list.size(); ++i) {
            EXPECT_EQ(list[i].counter(), static_cast<int>(i));
            EXPECT_EQ(list[i].unitStart(), i == 0);
            // The first packet's payload also contains the 19-byte PES header, which is not frame
            // data.
            size_t payload = list[i].payloadSize() - (i == 0 ? 19 : 0);
            EXPECT_EQ(payload, c.payloadPerPacket[i]);
            if (i > 0 && list[i].adaptationControl() == 3) {
                EXPECT_EQ(list[i].p[5], 0x40);  // a key frame's tail keeps random access
            }
        }
        EXPECT_EQ(payloadOf(list, 19), data);
    }
}

TEST(MuxerTest, OversizedVideoFrameGetsUnboundedPesLength) {
    // 65522 + 13 = 65535 is the largest value the 16-bit field holds. One byte more is written as
    // 0, which a transport stream permits for video and means unbounded.
    const std::pair<size_t, int> cases[] = {{65522, 65535}, {65523, 0}, {200000, 0}};
    for (auto [size, length] : cases) {
        StringSink sink;
        Muxer muxer(sink);
        const std::string data = frameBytes(size);
        muxer.writeVideoFrame(0, frameOf(data));
        auto list = packets(sink.bytes);
        const uint8_t* pes = list[0].p + list[0].payloadOffset();
        EXPECT_EQ(pes[4] << 8 | pes[5], length) << size;
        EXPECT_EQ(payloadOf(list, 19), data) << size;
    }
}

// A frame may come without payload (a null pointer): it is written as one stuffed packet with an
// empty PES, whatever length it claims, and its null pointer is never handed to a copy.
TEST(MuxerTest, FrameWithoutPayloadIsOneStuffedPacket) {
    for (size_t claimed : {size_t{0}, size_t{10}}) {
        StringSink sink;
        Muxer muxer(sink);
        Muxer::Frame frame;
        frame.frameType = 1;
        frame.length = claimed;
        muxer.writeVideoFrame(0, frame);
        // Audio goes through the same first-packet layout, so both packets must show the same
        // numbers.
        muxer.writeAudioFrame(0, frame);
        auto list = packets(sink.bytes);
        ASSERT_EQ(list.size(), 2u) << claimed;
        for (const Packet& packet : list) {
            // All 157 bytes of frame room become stuffing.
            EXPECT_EQ(packet.adaptationLength(), 7 + 157) << claimed;
            const uint8_t* pes = packet.p + packet.payloadOffset();
            // Only the rest of the PES header is counted, not the claimed length.
            EXPECT_EQ(pes[4] << 8 | pes[5], 13) << claimed;
            EXPECT_EQ(packet.payloadSize(), 19u) << claimed;
        }
    }
}

TEST(MuxerTest, ContinuityCountersRunPerPidAndWrap) {
    StringSink sink;
    Muxer muxer(sink);
    audioMetaData audio;
    audio.codecName = "mp4a";
    const std::string data = frameBytes(20);
    // Each 20-byte frame takes one packet, so 18 video frames push the 4-bit counter past 15 and
    // back to 1. Interleaving nine audio frames shows that one PID does not advance the other's
    // counter.
    for (int i = 0; i < 18; ++i) {
        muxer.writeVideoFrame(i * 40, frameOf(data));
        if (i % 2 == 0) {
            muxer.writeAudioFrame(i * 40, frameOf(data));
        }
    }
    // Writing the tables last shows that their counters still start at 0 after 27 media packets.
    muxer.writeTables(nullptr, &audio);
    int video = 0;
    int audioCount = 0;
    for (const auto& packet : packets(sink.bytes)) {
        if (packet.pid() == 0x100) {
            EXPECT_EQ(packet.counter(), video++ % 16);
        } else if (packet.pid() == 0x101) {
            EXPECT_EQ(packet.counter(), audioCount++ % 16);
        } else {
            EXPECT_EQ(packet.counter(), 0);
        }
    }
    EXPECT_EQ(video, 18);
    EXPECT_EQ(audioCount, 9);
}

TEST(MuxerTest, AudioFramesCarryOffsetTimeAndNoPcr) {
    StringSink sink;
    Muxer muxer(sink);
    audioMetaData audio;
    audio.codecName = "mp4a";
    audio.timeOffset = 0.5;
    ASSERT_TRUE(muxer.writeTables(nullptr, &audio));
    // Drops the two table packets so that the list below holds just the audio frame.
    sink.bytes.clear();
    const std::string data = frameBytes(400);
    // 400 bytes split into 157, 184 and 59, hence three packets. Frame type 0 is passed on
    // purpose: audio packets signal random access regardless.
    muxer.writeAudioFrame(1000, frameOf(data, 0));
    auto list = packets(sink.bytes);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].pid(), 0x101);
    EXPECT_EQ(list[0].p[5], 0x40);
    // Where video has its six PCR bytes, audio has 0xFF filler.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(list[0].p) + 6, 6), std::string(6, '\xFF'));
    const uint8_t* pes = list[0].p + list[0].payloadOffset();
    EXPECT_EQ(pes[3], 0xC0);
    // The 0.5 s offset is added to the frame time: (1000 + 500) * 90 = 135000, the same for PTS
    // and DTS.
    EXPECT_EQ(readTimestamp(pes + 9), 135000u);
    EXPECT_EQ(readTimestamp(pes + 14), 135000u);
    EXPECT_EQ(list[2].p[5], 0x40);
    EXPECT_EQ(payloadOf(list, 19), data);
}

// The real-time channel's road: FLV audio and video messages become ADTS frames and Annex B access units.
TEST(MuxerTest, ClipFromFfmpegProbesWithBothStreamsInOrder) {
    if (testing_support::findTool("ffmpeg").empty() || testing_support::findTool("ffprobe").empty()) {
        SKIP_FOR_MISSING_TOOL() << "ffmpeg/ffprobe not installed";
    }
    testing_support::TempHome home(false);
    auto tags = core::media::testing::makeFlvClip(home.path());
    ASSERT_FALSE(tags.empty());

    avcMetaData video;
    audioMetaData audio;
    // A first pass only gathers the two configurations, because the tables need both streams
    // described before any frame is written.
    for (const auto& tag : tags) {
        ByteCursor cursor(tag.body);
        // Once the record is valid, later video tags are skipped, so the first sequence header
        // wins.
        if (tag.type == 9 && !video.record.valid) {
            flv::VideoTagHeader header;
            ASSERT_TRUE(header.parse(cursor));
            if (header.avcPacketType == 0) {
                video.codecName = "avc1";
                video.isAvc = true;
                ASSERT_TRUE(video.parse(cursor.pos, cursor.remaining()));
            }
        } else if (tag.type == 8 && audio.config.empty()) {
            flv::AudioTagHeader header;
            ASSERT_TRUE(header.parse(cursor));
            if (header.aacPacketType == 0 && cursor.remaining() >= 2) {
                audio.codecName = "mp4a";
                audio.isAac = true;
                audio.config.assign(reinterpret_cast<const char*>(cursor.pos), cursor.remaining());
                // The config packs 5 bits of object type, 4 of rate index and 4 of channels across
                // two bytes. For 0x12 0x10 that gives 2, (2 << 1 | 0) = 4 and 2: AAC LC, 44100 Hz,
                // stereo. The rate is stored as its index, which buildHeader accepts.
                audio.objectType = cursor.pos[0] >> 3;
                audio.sampleRate = (cursor.pos[0] & 7) << 1 | cursor.pos[1] >> 7;
                audio.channels = (cursor.pos[1] >> 3) & 15;
            }
        }
    }
    ASSERT_TRUE(video.record.valid);
    ASSERT_EQ(audio.objectType, 2);

    StringSink sink;
    Muxer muxer(sink);
    ASSERT_TRUE(muxer.writeTables(&video, &audio));
    int videoFrames = 0;
    int audioFrames = 0;
    for (const auto& tag : tags) {
        ByteCursor cursor(tag.body);
        if (tag.type == 9) {
            flv::VideoTagHeader header;
            ASSERT_TRUE(header.parse(cursor));
            // Sequence headers and the end-of-sequence tag hold no picture data.
            if (header.avcPacketType != 1) {
                continue;
            }
            std::string unit;
            if (header.frameType == flv::VideoTagHeader::kKeyFrame) {
                // Key frames are preceded by the parameter sets, so that a decoder can start at
                // any of them.
                video.record.toAnnexB(unit);
            }
            h264::NalLengthReader reader(cursor.pos, cursor.remaining(), video.nalLengthSize());
            while (reader.next()) {
                // A start code replaces each length prefix, as Annex B marks units that way.
                unit.append("\x00\x00\x00\x01", 4);
                unit.append(reinterpret_cast<const char*>(reader.nal), reader.nalLength);
            }
            Muxer::Frame frame;
            frame.frameType = header.frameType;
            frame.compositionTime = header.compositionTime;
            // The pointer is taken after the last append, since growing the string may move its
            // buffer.
            frame.payload = reinterpret_cast<const uint8_t*>(unit.data());
            frame.length = unit.size();
            muxer.writeVideoFrame(tag.timestamp, frame);
            ++videoFrames;
        } else if (tag.type == 8) {
            flv::AudioTagHeader header;
            ASSERT_TRUE(header.parse(cursor));
            if (header.aacPacketType != 1) {
                continue;
            }
            // Room for the 7-byte header comes first and the raw AAC data is appended behind it.
            // buildHeader gets the payload size alone, because it adds the header's 7 bytes
            // itself.
            std::string adts(7, '\0');
            ASSERT_TRUE(adts::writeHeader(adts::buildHeader(audio, cursor.remaining()),
                                          reinterpret_cast<uint8_t*>(adts.data()), adts.size()));
            adts.append(reinterpret_cast<const char*>(cursor.pos), cursor.remaining());
            Muxer::Frame frame;
            frame.payload = reinterpret_cast<const uint8_t*>(adts.data());
            frame.length = adts.size();
            muxer.writeAudioFrame(tag.timestamp, frame);
            ++audioFrames;
        }
    }
    ASSERT_GT(videoFrames, 40);
    ASSERT_GT(audioFrames, 60);
    const auto file = home.path() / "out.ts";
    testing_support::writeFile(file, sink.bytes);

    auto result = core::media::testing::probe(file);
    ASSERT_TRUE(result.is_object());
    ASSERT_EQ(result["streams"].size(), 2u);
    int videoIndex = -1;
    int audioIndex = -1;
    for (const auto& stream : result["streams"]) {
        if (stream["codec_name"] == "h264") {
            videoIndex = stream["index"];
            EXPECT_EQ(stream["width"], 160);
            EXPECT_EQ(stream["height"], 120);
        } else if (stream["codec_name"] == "aac") {
            audioIndex = stream["index"];
            EXPECT_EQ(stream["sample_rate"], "44100");
            EXPECT_EQ(stream["channels"], 2);
            EXPECT_EQ(stream["profile"], "LC");
        }
    }
    ASSERT_GE(videoIndex, 0);
    ASSERT_GE(audioIndex, 0);

    int videoPackets = 0;
    int audioPackets = 0;
    int64_t lastVideoDts = -1;
    int64_t lastAudioDts = -1;
    for (const auto& packet : result["packets"]) {
        int64_t dts = packet["dts"].get<int64_t>();
        int64_t pts = packet["pts"].get<int64_t>();
        if (packet["stream_index"] == videoIndex) {
            EXPECT_GT(dts, lastVideoDts);
            // Pictures may be shown later than they are decoded, but not earlier.
            EXPECT_GE(pts, dts);
            lastVideoDts = dts;
            ++videoPackets;
        } else if (packet["stream_index"] == audioIndex) {
            EXPECT_GT(dts, lastAudioDts);
            lastAudioDts = dts;
            ++audioPackets;
        }
    }
    // One PES per frame must come back as one packet, so nothing was lost, merged or split.
    EXPECT_EQ(videoPackets, videoFrames);
    EXPECT_EQ(audioPackets, audioFrames);
    // Decoding the file checks the payload itself, which the probe's packet list does not prove.
    EXPECT_EQ(core::media::testing::decodeErrors(file), "");
}

}  // namespace
}  // namespace core::media::lib::ts
