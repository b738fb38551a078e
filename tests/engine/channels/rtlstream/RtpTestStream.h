#pragma once
// Small stream material for the real-time stream tests: an AVC decoder configuration record, the
// "onMetaData" value a publisher sends, and FLV-style video tag bodies.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace rtp_testing {

inline const std::vector<uint8_t> kSps = {0x67, 0x42, 0xC0, 0x1E, 0xD9, 0x00};
inline const std::vector<uint8_t> kPps = {0x68, 0xCE, 0x3C, 0x80};

// An AVCDecoderConfigurationRecord with one SPS and one PPS and 4-byte NAL lengths.
inline std::vector<uint8_t> avcRecord() {
    std::vector<uint8_t> record = {1, 0x42, 0xC0, 0x1E, 0xFF, 0xE1, 0, static_cast<uint8_t>(kSps.size())};
    record.insert(record.end(), kSps.begin(), kSps.end());
    record.insert(record.end(), {1, 0, static_cast<uint8_t>(kPps.size())});
    record.insert(record.end(), kPps.begin(), kPps.end());
    return record;
}

inline void amfName(std::vector<uint8_t>& out, const std::string& name) {
    out.push_back(static_cast<uint8_t>(name.size() >> 8));
    out.push_back(static_cast<uint8_t>(name.size()));
    out.insert(out.end(), name.begin(), name.end());
}

inline void amfNumber(std::vector<uint8_t>& out, const std::string& name, double value) {
    amfName(out, name);
    out.push_back(0);
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof(bits));
    for (int shift = 56; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(bits >> shift));
}

inline void amfBool(std::vector<uint8_t>& out, const std::string& name, bool value) {
    amfName(out, name);
    out.push_back(1);
    out.push_back(value ? 1 : 0);
}

inline std::vector<uint8_t> videoMetadata(bool withAudio) {
    std::vector<uint8_t> meta = {3};
    amfNumber(meta, "width", 160);
    amfNumber(meta, "height", 120);
    amfNumber(meta, "videocodecid", 7);
    if (withAudio) {
        amfNumber(meta, "audiocodecid", 10);
        amfNumber(meta, "audiosamplerate", 44100);
        amfBool(meta, "stereo", true);
    }
    meta.insert(meta.end(), {0, 0, 9});
    return meta;
}

inline std::vector<uint8_t> audioMetadata() {
    std::vector<uint8_t> meta = {3};
    amfNumber(meta, "audiocodecid", 10);
    amfNumber(meta, "audiosamplerate", 44100);
    amfBool(meta, "stereo", true);
    meta.insert(meta.end(), {0, 0, 9});
    return meta;
}

// The AAC sequence header body (LC, 44.1 kHz, stereo).
inline std::vector<uint8_t> aacSequenceHeader() {
    return {0xAF, 0, 0x12, 0x10};
}

// The AVC sequence header body around `avcRecord()`.
inline std::vector<uint8_t> avcSequenceHeader() {
    std::vector<uint8_t> header = {0x17, 0, 0, 0, 0};
    const auto record = avcRecord();
    header.insert(header.end(), record.begin(), record.end());
    return header;
}

// A video tag body with one NAL unit of `length` bytes behind its 4-byte length.
inline std::vector<uint8_t> videoTag(bool key, size_t length) {
    std::vector<uint8_t> body = {static_cast<uint8_t>(key ? 0x17 : 0x27), 1, 0, 0, 0};
    body.insert(body.end(), {static_cast<uint8_t>(length >> 24), static_cast<uint8_t>(length >> 16),
                             static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length)});
    body.push_back(key ? 0x65 : 0x41);
    for (size_t i = 1; i < length; ++i)
        body.push_back(static_cast<uint8_t>(i));
    return body;
}

}  // namespace rtp_testing
