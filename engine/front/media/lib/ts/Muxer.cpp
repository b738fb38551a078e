#include "engine/front/media/lib/ts/Muxer.h"

#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/front/media/audioMetaData.h"
#include "engine/front/media/lib/ts/StreamType.h"
#include "engine/front/media/videoMetaData.h"

namespace core::media::lib::ts {

namespace {

constexpr uint8_t kSyncByte = 0x47;
constexpr uint64_t kClockWrap = 1ull << 33;
// Bytes of the first packet's PES header: start code, stream id, length, two flag bytes, header data
// length, PTS and DTS.
constexpr size_t kPesHeaderSize = 19;
// Room for payload in a frame's first packet with the minimal 8-byte adaptation field.
constexpr size_t kFirstPacketRoom = Muxer::kPacketSize - 4 - 8 - kPesHeaderSize;

constexpr std::array<uint32_t, 256> makeMpegTable() {
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i << 24;
        for (int k = 0; k < 8; ++k) {
            c = (c & 0x80000000u) ? (c << 1) ^ 0x04C11DB7u : (c << 1);
        }
        table[i] = c;
    }
    return table;
}

constexpr std::array<uint32_t, 256> kMpegTable = makeMpegTable();

void writeHeader(uint8_t* p, bool unitStart, uint16_t pid, int adaptationControl, uint32_t counter) {
    p[0] = kSyncByte;
    p[1] = static_cast<uint8_t>((unitStart ? 0x40 : 0) | ((pid >> 8) & 0x1F));
    p[2] = static_cast<uint8_t>(pid & 0xFF);
    p[3] = static_cast<uint8_t>((adaptationControl << 4) | (counter & 0x0F));
}

void writeTimestamp(uint8_t* p, uint8_t prefix, uint64_t ts) {
    p[0] = static_cast<uint8_t>((prefix << 4) | (((ts >> 30) & 7) << 1) | 1);
    p[1] = static_cast<uint8_t>((ts >> 22) & 0xFF);
    p[2] = static_cast<uint8_t>(((ts >> 14) & 0xFE) | 1);
    p[3] = static_cast<uint8_t>((ts >> 7) & 0xFF);
    p[4] = static_cast<uint8_t>(((ts << 1) & 0xFE) | 1);
}

size_t finishSection(uint8_t* packet, size_t sectionStart, size_t sectionEnd) {
    uint32_t crc = Muxer::crc32Mpeg(packet + sectionStart, sectionEnd - sectionStart);
    packet[sectionEnd] = static_cast<uint8_t>(crc >> 24);
    packet[sectionEnd + 1] = static_cast<uint8_t>(crc >> 16);
    packet[sectionEnd + 2] = static_cast<uint8_t>(crc >> 8);
    packet[sectionEnd + 3] = static_cast<uint8_t>(crc);
    return sectionEnd + 4;
}

uint64_t toClock(double seconds) {
    double ticks = std::trunc(seconds * 90000.0);
    if (!(ticks > 0)) {
        return 0;
    }
    return static_cast<uint64_t>(std::fmod(ticks, static_cast<double>(kClockWrap)));
}

}  // namespace

uint32_t Muxer::crc32Mpeg(const uint8_t* data, size_t length) {
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < length; ++i) {
        crc = (crc << 8) ^ kMpegTable[((crc >> 24) ^ data[i]) & 0xFF];
    }
    return crc;
}

void Muxer::writePacket(const uint8_t* packet) {
    sink_.write(packet, kPacketSize);
    ++packetCount_;
}

bool Muxer::writeTables(const videoMetaData* video, const audioMetaData* audio) {
    if (audio != nullptr) {
        audioTimeOffset_ = audio->timeOffset;
    }
    if (video == nullptr && audio == nullptr) {
        return false;
    }
    int videoType = video != nullptr ? streamTypeOf(video->codecName) : 0;
    int audioType = audio != nullptr ? streamTypeOf(audio->codecName) : 0;
    if ((video != nullptr && videoType == 0) || (audio != nullptr && audioType == 0)) {
        return false;
    }

    uint8_t pat[kPacketSize];
    std::memset(pat, 0xFF, sizeof(pat));
    writeHeader(pat, true, 0, 1, 0);
    const uint8_t patSection[] = {0x00,          0x00, 0xB0, 0x0D,
                                  0x00,          0x01, 0xC1, 0x00,
                                  0x00,          0x00, 0x01, static_cast<uint8_t>(0xE0 | (kPmtPid >> 8)),
                                  kPmtPid & 0xFF};
    std::memcpy(pat + 4, patSection, sizeof(patSection));
    finishSection(pat, 5, 4 + sizeof(patSection));
    writePacket(pat);

    uint8_t pmt[kPacketSize];
    std::memset(pmt, 0xFF, sizeof(pmt));
    writeHeader(pmt, true, kPmtPid, 1, 0);
    int streams = (video != nullptr ? 1 : 0) + (audio != nullptr ? 1 : 0);
    int sectionLength = 13 + 5 * streams;
    size_t n = 4;
    pmt[n++] = 0x00;  // pointer field
    pmt[n++] = 0x02;
    pmt[n++] = static_cast<uint8_t>(0xB0 | (sectionLength >> 8));
    pmt[n++] = static_cast<uint8_t>(sectionLength & 0xFF);
    pmt[n++] = 0x00;
    pmt[n++] = 0x01;
    pmt[n++] = 0xC1;
    pmt[n++] = 0x00;
    pmt[n++] = 0x00;
    pmt[n++] = static_cast<uint8_t>(0xE0 | (kVideoPid >> 8));
    pmt[n++] = kVideoPid & 0xFF;
    pmt[n++] = 0xF0;
    pmt[n++] = 0x00;
    auto addStream = [&](int type, uint16_t pid) {
        pmt[n++] = static_cast<uint8_t>(type);
        pmt[n++] = static_cast<uint8_t>(0xE0 | (pid >> 8));
        pmt[n++] = static_cast<uint8_t>(pid & 0xFF);
        pmt[n++] = 0xF0;
        pmt[n++] = 0x00;
    };
    if (video != nullptr) {
        addStream(videoType, kVideoPid);
    }
    if (audio != nullptr) {
        addStream(audioType, kAudioPid);
    }
    finishSection(pmt, 5, n);
    writePacket(pmt);
    return true;
}

void Muxer::writeVideoFrame(uint32_t t, const Frame& frame) {
    uint64_t dts = toClock(t / 1000.0);
    uint64_t cts = frame.compositionTime > 0 ? toClock(frame.compositionTime / 1000.0) : 0;
    uint64_t pts = (dts + cts) % kClockWrap;
    writePes(kVideoPid, 0xE0, videoCounter_, pts, dts, true, frame.frameType == 1, frame);
}

void Muxer::writeAudioFrame(uint32_t t, const Frame& frame) {
    uint64_t ts = toClock(t / 1000.0 + audioTimeOffset_);
    writePes(kAudioPid, 0xC0, audioCounter_, ts, ts, false, true, frame);
}

void Muxer::writePes(uint16_t pid, uint8_t streamId, uint32_t& counter, uint64_t pts, uint64_t dts,
                     bool withPcr, bool randomAccess, const Frame& frame) {
    uint8_t packet[kPacketSize];
    const uint8_t* data = frame.payload;
    size_t remaining = frame.payload != nullptr ? frame.length : 0;

    // First packet: adaptation field (with the PCR on the video PID), PES header, as much payload as fits.
    size_t take = remaining < kFirstPacketRoom ? remaining : kFirstPacketRoom;
    size_t stuffing = kFirstPacketRoom - take;
    writeHeader(packet, true, pid, 3, counter++);
    size_t n = 4;
    packet[n++] = static_cast<uint8_t>(7 + stuffing);
    packet[n++] =
        static_cast<uint8_t>((discontinuity ? 0x80 : 0) | (randomAccess ? 0x40 : 0) | (withPcr ? 0x10 : 0));
    if (withPcr) {
        packet[n++] = static_cast<uint8_t>(dts >> 25);
        packet[n++] = static_cast<uint8_t>(dts >> 17);
        packet[n++] = static_cast<uint8_t>(dts >> 9);
        packet[n++] = static_cast<uint8_t>(dts >> 1);
        packet[n++] = static_cast<uint8_t>(((dts & 1) << 7) | 0x7E);
        packet[n++] = 0x00;
    } else {
        std::memset(packet + n, 0xFF, 6);
        n += 6;
    }
    std::memset(packet + n, 0xFF, stuffing);
    n += stuffing;
    // A PES longer than the 16-bit length field can say is written with length 0 ("unbounded"), which the
    // standard allows for video in transport streams, rather than with a wrapped length that would cut it.
    size_t pesLength = remaining + 13;
    if (pesLength > 0xFFFF) {
        pesLength = 0;
    }
    const uint8_t pesHeader[] = {0x00,
                                 0x00,
                                 0x01,
                                 streamId,
                                 static_cast<uint8_t>(pesLength >> 8),
                                 static_cast<uint8_t>(pesLength & 0xFF),
                                 0x80,
                                 0xC0,
                                 10};
    std::memcpy(packet + n, pesHeader, sizeof(pesHeader));
    n += sizeof(pesHeader);
    writeTimestamp(packet + n, 3, pts);
    writeTimestamp(packet + n + 5, 1, dts);
    n += 10;
    // An empty frame may come without a payload pointer, which memcpy must not be given.
    if (take > 0)
        std::memcpy(packet + n, data, take);
    data += take;
    remaining -= take;
    writePacket(packet);

    while (remaining > 0) {
        if (remaining >= 184) {
            writeHeader(packet, false, pid, 1, counter++);
            std::memcpy(packet + 4, data, 184);
            data += 184;
            remaining -= 184;
        } else {
            writeHeader(packet, false, pid, 3, counter++);
            // 183 bytes cannot fill one packet behind the two adaptation bytes: 182 go now, 1 in the next.
            size_t chunk = remaining >= 182 ? 182 : remaining;
            size_t fieldLength = 183 - chunk;
            packet[4] = static_cast<uint8_t>(fieldLength);
            packet[5] = randomAccess ? 0x40 : 0x00;
            std::memset(packet + 6, 0xFF, fieldLength - 1);
            std::memcpy(packet + 5 + fieldLength, data, chunk);
            data += chunk;
            remaining -= chunk;
        }
        writePacket(packet);
    }
    sink_.flush();
}

}  // namespace core::media::lib::ts
