/*
 * Cuts AAC frames out of PES packets and queues each one in `samples` with a timestamp in
 * milliseconds. parse() reads the PES header when a unit starts, then walks the ADTS stream with a
 * state machine: states 0 to 6 take one header byte each and state 7 collects the payload. The
 * state and the partial frame live in members, so a header or payload may be split across packets,
 * which must therefore arrive in order. The first complete header after a reset also produces the
 * decoder configuration.
 */
#include "engine/tools/mp4/Audio.h"

#include <algorithm>

#include "engine/front/common/Log.h"

namespace tools::mp4tool {

using core::common::Log;

// The 33-bit time is spread over five bytes as 3, 8, 7, 8 and 7 bits, with marker bits between
// them that the shifts discard. For example 21 00 05 BF 21 gives 65536 + 24448 + 16 = 90000.
uint64_t readPesTime(ByteArray& packet) {
    const uint64_t b0 = packet.readU8();
    const uint64_t b1 = packet.readU8();
    const uint64_t b2 = packet.readU8();
    const uint64_t b3 = packet.readU8();
    const uint64_t b4 = packet.readU8();
    return (((b0 >> 1) & 0x07) << 30) | (b1 << 22) | ((b2 >> 1) << 15) | (b3 << 7) | (b4 >> 1);
}

int32_t adtsSamplingRate(int32_t index) {
    static const int32_t rates[] = {96000, 88200, 64000, 48000, 44100, 32000, 24000,
                                    22050, 16000, 12000, 11025, 8000,  7350};
    // The index comes from a four-bit field, so 13 to 15 can occur; the fallback also keeps the
    // frame duration division away from zero.
    if (index < 0 || index > 12) {
        return 44100;
    }
    return rates[index];
}

Audio::Audio() {
    reset();
}

void Audio::reset() {
    state = 0;
    ptsPending = false;
    timestamp = pesPts = 0;
    frameDuration = profile = samplingIndex = channels = frameLength = remaining = 0;
    needConfig = true;
    header.clear();
    frame.clear();
    config.clear();
    samples.clear();
    info.valid = false;
    info.duration = 0;
    info.timescale = 44100;
}

bool Audio::parsePesHeader(ByteArray& packet) {
    const uint32_t startCode = packet.readU32();
    if (startCode != 0x000001C0 && startCode != 0x000001D0) {
        Log::error("tools::mp4tool::Audio(%d)::PES start code not found or not AAC/AVC, value: 0x%x",
                   __LINE__, startCode);
        return false;
    }
    // Skips the two-byte packet length and the first flags byte.
    packet.position += 3;
    const uint8_t flags = packet.readU8();
    // A PTS is required; a DTS beside it (some muxers write both for audio) is read past and ignored.
    if ((flags & 0x80) == 0) {
        Log::error("tools::mp4tool::Audio(%d)::No PTS in this audio PES packet, flags: 0x%x", __LINE__,
                   flags >> 6);
        return false;
    }
    const uint8_t headerLength = packet.readU8();
    pesPts = pesTimeToMs(readPesTime(packet));
    // The time is not applied yet, because the packet may begin with the rest of a frame that
    // started under the previous one.
    ptsPending = true;
    // The header length counts the optional bytes after it, of which the PTS took five. With a DTS
    // present it is at least 10, and the remainder is skipped to reach the audio data.
    if (headerLength >= 5) {
        packet.position += headerLength - 5;
    }
    return true;
}

void Audio::buildConfig() {
    config.reset(samplingIndex == 7 ? 7 : 2);
    // Packs five bits of object type (profile + 1), four of sampling index and four of channel
    // configuration. Profile 1, index 4 and 2 channels give 12 10 in hex.
    config.putAt(0, static_cast<uint8_t>(((profile + 1) << 3) | (samplingIndex >> 1)));
    config.putAt(1, static_cast<uint8_t>(((samplingIndex & 1) << 7) | (channels << 3)));
    if (samplingIndex == 7) {
        static const uint8_t sbr[] = {0x56, 0xE5, 0xA5, 0x48, 0x80};
        for (int i = 0; i < 5; ++i) {
            config.putAt(2 + i, sbr[i]);
        }
    }
    info.valid = true;
    info.channels = channels;
    info.timescale = adtsSamplingRate(samplingIndex);
    info.sampleSize = 16;
    // Later headers do not rebuild the configuration until reset() is called.
    needConfig = false;
}

bool Audio::parse(ByteArray& packet, bool unitStart, bool final) {
    if (final) {
        return true;
    }
    if (unitStart && !parsePesHeader(packet)) {
        return false;
    }
    // Where the payload bytes in this packet begin. This start value serves a frame carried over
    // from the previous packet; state 6 moves it for frames whose header ends here.
    uint64_t s = packet.position;
    while (packet.position < packet.limit) {
        uint8_t g = 0;
        if (state <= 6) {
            g = packet.readU8();
            header.putAt(static_cast<uint64_t>(state), g);
        }
        switch (state) {
            case 0:
                // Between frames is the point where a new PTS may replace the running timestamp.
                if (ptsPending) {
                    timestamp = pesPts;
                    ptsPending = false;
                }
                if (g == 0xFF) {
                    state = 1;
                }
                break;
            case 1:
                state = (g & 0xF0) == 0xF0 ? 2 : 0;
                break;
            case 2:
                profile = g >> 6;
                samplingIndex = (g >> 2) & 0x0F;
                // A frame is 1024 samples, so this is its length in whole milliseconds: 23 at
                // 44100 Hz, 21 at 48000 Hz. The lost fraction adds up only until the next PTS.
                frameDuration = 1024000 / adtsSamplingRate(samplingIndex);
                channels = (g & 0x01) << 2;
                state = 3;
                break;
            case 3:
                channels += g >> 6;
                // The frame length has 13 bits, split 2, 8 and 3 over three bytes and counting the
                // header. Low bits 0, then 17 and 3F in hex, give 0 + 184 + 1 = 185, leaving 178
                // bytes of payload.
                frameLength = (g & 0x03) << 11;
                state = 4;
                break;
            case 4:
                frameLength += g << 3;
                state = 5;
                break;
            case 5:
                frameLength += g >> 5;
                // A length shorter than the header itself cannot frame anything: look for the next sync.
                if (frameLength < 7) {
                    state = 0;
                    break;
                }
                remaining = frameLength - 7;
                state = 6;
                break;
            case 6:
                state = 7;
                s = packet.position;
                frame.reset(2048);
                if (needConfig) {
                    buildConfig();
                }
                break;
            default: {
                const uint64_t available = packet.limit > s ? packet.limit - s : 0;
                // With 178 bytes due and 100 here, all 100 are stored and 78 stay due for the next
                // packet. An exact fit completes the frame below.
                if (available < static_cast<uint64_t>(remaining)) {
                    frame.writeBytes(packet, s, available);
                    packet.position = packet.limit;
                    remaining -= static_cast<int32_t>(available);
                    break;
                }
                frame.writeBytes(packet, s, static_cast<uint64_t>(remaining));
                packet.position = s + static_cast<uint64_t>(remaining);
                remaining = 0;
                MediaTag tag;
                tag.valid = true;
                tag.timestamp = timestamp;
                tag.data = frame.bytes();
                samples.push_back(std::move(tag));
                // Further frames under the same PTS follow on by duration: 1000, 1023, 1046 at
                // 44100 Hz.
                timestamp += frameDuration;
                state = 0;
                break;
            }
        }
    }
    return true;
}

}  // namespace tools::mp4tool
