#pragma once
// FLV-style message bodies and AMF0 metadata values, built by hand, for the tests of the real-time
// stream conversion, fan-out and outputs.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace conv_testing {

using Bytes = std::vector<uint8_t>;

inline void appendBig(Bytes& out, uint64_t value, int count) {
    for (int i = count - 1; i >= 0; --i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

inline Bytes bytesOf(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

inline std::string text(const Bytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// The audio and video track ids the adapters under test are set up with.
inline constexpr uint32_t kTracks[] = {0, 64};

// An AVCDecoderConfigurationRecord with 4-byte NAL lengths and one SPS and one PPS.
inline Bytes avcRecord(const Bytes& sps, const Bytes& pps) {
    Bytes out = {1, sps.size() > 1 ? sps[1] : uint8_t(0x42), 0xC0, 0x1E, 0xFF, 0xE1};
    appendBig(out, sps.size(), 2);
    out.insert(out.end(), sps.begin(), sps.end());
    out.push_back(1);
    appendBig(out, pps.size(), 2);
    out.insert(out.end(), pps.begin(), pps.end());
    return out;
}

inline Bytes avcSequenceHeader(const Bytes& record) {
    Bytes out = {0x17, 0, 0, 0, 0};
    out.insert(out.end(), record.begin(), record.end());
    return out;
}

// NAL units behind 4-byte lengths in an AVC video body.
inline Bytes avcFrame(bool key, std::initializer_list<Bytes> nals, int32_t compositionTime = 0) {
    Bytes out = {static_cast<uint8_t>(key ? 0x17 : 0x27), 1};
    appendBig(out, static_cast<uint32_t>(compositionTime) & 0xFFFFFF, 3);
    for (const auto& nal : nals) {
        appendBig(out, nal.size(), 4);
        out.insert(out.end(), nal.begin(), nal.end());
    }
    return out;
}

// AAC, 44.1 kHz, 16 bit, stereo in the FLV header.
inline Bytes aacSequenceHeader(const Bytes& config) {
    Bytes out = {0xAF, 0};
    out.insert(out.end(), config.begin(), config.end());
    return out;
}

inline Bytes aacFrame(const Bytes& raw) {
    Bytes out = {0xAF, 1};
    out.insert(out.end(), raw.begin(), raw.end());
    return out;
}

// AMF0 values.
inline Bytes amfName(const std::string& name) {
    Bytes out;
    appendBig(out, name.size(), 2);
    out.insert(out.end(), name.begin(), name.end());
    return out;
}

inline Bytes amfNumber(double value) {
    Bytes out = {0x00};
    uint64_t bits;
    static_assert(sizeof(bits) == sizeof(value));
    __builtin_memcpy(&bits, &value, sizeof(bits));
    appendBig(out, bits, 8);
    return out;
}

inline Bytes amfString(const std::string& text) {
    Bytes out = {0x02};
    Bytes name = amfName(text);
    out.insert(out.end(), name.begin(), name.end());
    return out;
}

inline Bytes amfBool(bool value) {
    return {0x01, static_cast<uint8_t>(value ? 1 : 0)};
}

// An ECMA array (`ecma`) or an object of the members.
inline Bytes amfObject(const std::vector<std::pair<std::string, Bytes>>& members, bool ecma = false) {
    Bytes out;
    if (ecma) {
        out.push_back(0x08);
        appendBig(out, members.size(), 4);
    } else {
        out.push_back(0x03);
    }
    for (const auto& [name, value] : members) {
        Bytes key = amfName(name);
        out.insert(out.end(), key.begin(), key.end());
        out.insert(out.end(), value.begin(), value.end());
    }
    out.insert(out.end(), {0, 0, 9});
    return out;
}

// What an H.264 + AAC publisher announces.
inline Bytes avcAacMetadata() {
    return amfObject({{"width", amfNumber(320)},
                      {"height", amfNumber(240)},
                      {"videocodecid", amfNumber(7)},
                      {"audiocodecid", amfNumber(10)},
                      {"audiosamplerate", amfNumber(44100)},
                      {"stereo", amfBool(false)}},
                     true);
}

const Bytes kSps = {0x67, 0x42, 0xC0, 0x1E, 0xD9, 0x00};
const Bytes kPps = {0x68, 0xCE, 0x3C, 0x80};
// AAC LC, 44.1 kHz, one channel.
const Bytes kAudioConfig = {0x12, 0x08};

}  // namespace conv_testing
