#include "engine/front/media/lib/flv/Writer.h"

namespace core::media::lib::flv {

namespace {

constexpr uint8_t kAudioTag = 8;
constexpr uint8_t kVideoTag = 9;
constexpr uint8_t kScriptTag = 18;
constexpr size_t kMaxTagData = 0xFFFFFF;

}  // namespace

bool Writer::writeHeader(bool hasAudio, bool hasVideo) {
    if (headerWritten_) {
        return false;
    }
    const uint8_t header[9] = {
        'F', 'L', 'V', 1, static_cast<uint8_t>((hasAudio ? 4 : 0) | (hasVideo ? 1 : 0)), 0, 0, 0, 9};
    sink_.write(header, sizeof(header));
    headerWritten_ = true;
    return true;
}

bool Writer::writeTag(uint8_t type, uint32_t timestamp, const uint8_t* data, size_t length) {
    if (length > kMaxTagData) {
        return false;
    }
    const uint8_t head[15] = {static_cast<uint8_t>(previousTagSize_ >> 24),
                              static_cast<uint8_t>(previousTagSize_ >> 16),
                              static_cast<uint8_t>(previousTagSize_ >> 8),
                              static_cast<uint8_t>(previousTagSize_),
                              type,
                              static_cast<uint8_t>(length >> 16),
                              static_cast<uint8_t>(length >> 8),
                              static_cast<uint8_t>(length),
                              static_cast<uint8_t>(timestamp >> 16),
                              static_cast<uint8_t>(timestamp >> 8),
                              static_cast<uint8_t>(timestamp),
                              static_cast<uint8_t>(timestamp >> 24),
                              0,
                              0,
                              0};
    sink_.write(head, sizeof(head));
    if (length > 0) {
        sink_.write(data, length);
    }
    previousTagSize_ = static_cast<uint32_t>(length + 11);
    sink_.flush();
    return true;
}

bool Writer::writeScriptTag(uint32_t t, const uint8_t* data, size_t length) {
    if (!writeTag(kScriptTag, 0, data, length)) {
        return false;
    }
    baseTime_ = t;
    scriptWritten_ = true;
    if (!videoSequenceHeader_.empty()) {
        writeTag(kVideoTag, 0, reinterpret_cast<const uint8_t*>(videoSequenceHeader_.data()),
                 videoSequenceHeader_.size());
    }
    if (!audioSequenceHeader_.empty()) {
        writeTag(kAudioTag, 0, reinterpret_cast<const uint8_t*>(audioSequenceHeader_.data()),
                 audioSequenceHeader_.size());
    }
    return true;
}

bool Writer::writeVideoTag(uint32_t t, const uint8_t* data, size_t length) {
    if (length >= 2 && (data[0] & 0x0F) == 7 && data[1] == 0 && length <= kMaxTagData) {
        videoSequenceHeader_.assign(reinterpret_cast<const char*>(data), length);
    }
    if (!scriptWritten_) {
        return false;
    }
    return writeTag(kVideoTag, t - baseTime_, data, length);
}

bool Writer::writeAudioTag(uint32_t t, const uint8_t* data, size_t length) {
    if (length >= 2 && (data[0] >> 4) == 10 && data[1] == 0 && length <= kMaxTagData) {
        audioSequenceHeader_.assign(reinterpret_cast<const char*>(data), length);
    }
    if (!scriptWritten_) {
        return false;
    }
    return writeTag(kAudioTag, t - baseTime_, data, length);
}

}  // namespace core::media::lib::flv
