#include "engine/tools/mp4/Video.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/front/common/Log.h"
#include "engine/tools/mp4/Audio.h"

namespace tools::mp4tool {

using core::common::Log;

namespace {

constexpr int kNalAccessUnitDelimiter = 9;
constexpr int kNalSps = 7;
constexpr int kNalPps = 8;
constexpr int kNalIdr = 5;

// The position of the 01 that ends the first 00 00 01 lying wholly in [from, end), or `end`. Start
// codes are rare in a stream of frames, and so are pairs of zero bytes: 16 positions are tested at
// once for a pair, and only a pair is looked at closer.
uint64_t findStartCode(const uint8_t* bytes, uint64_t from, uint64_t end) {
    uint64_t i = from;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    while (i + 18 <= end) {
        const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
        const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i + 1));
        auto pairs = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(here, zero), _mm_cmpeq_epi8(next, zero))));
        while (pairs != 0) {
            const uint64_t at = i + static_cast<uint64_t>(__builtin_ctz(pairs)) + 2;
            if (bytes[at] == 1) {
                return at;
            }
            pairs &= pairs - 1;
        }
        i += 16;
    }
#endif
    // One byte at a time, stepping over every byte that cannot be part of a start code.
    for (uint64_t at = i + 2; at < end;) {
        if (bytes[at] > 1) {
            at += 3;
        } else if (bytes[at - 1] != 0) {
            at += 2;
        } else if ((bytes[at - 2] | (bytes[at] - 1)) != 0) {
            at += 1;
        } else {
            return at;
        }
    }
    return end;
}

}  // namespace

Video::Video() {
    reset();
}

void Video::reset() {
    zeroRun = 0;
    timestamp = compositionOffset = 0;
    unit_.clear();
    sps_.clear();
    pps_.clear();
    beginNal();
    config.clear();
    samples.clear();
    sample.clear();
    info.valid = false;
    info.width = 480;
    info.height = 272;
    info.timescale = 1000;
    info.duration = 0;
}

bool Video::parsePesHeader(ByteArray& packet) {
    const uint32_t startCode = packet.readU32();
    if (startCode != 0x000001E0) {
        Log::error("tools::mp4tool::Video(%d)::PES start code not found or not AAC/AVC, value: 0x%x",
                   __LINE__, startCode);
        return false;
    }
    packet.position += 3;
    const uint8_t flags = packet.readU8();
    if ((flags & 0x80) == 0) {
        Log::error("tools::mp4tool::Video(%d)::PES packet without PTS cannot be decoded, flags: 0x%x",
                   __LINE__, flags >> 6);
        return false;
    }
    const uint8_t headerLength = packet.readU8();
    const int64_t pts = pesTimeToMs(readPesTime(packet));
    if ((flags & 0xC0) == 0xC0) {
        const int64_t dts = pesTimeToMs(readPesTime(packet));
        timestamp = dts;
        compositionOffset = pts - dts;
        packet.position += static_cast<uint8_t>(headerLength - 10);
    } else {
        timestamp = pts;
        compositionOffset = 0;
        packet.position += static_cast<uint8_t>(headerLength - 5);
    }
    return true;
}

void Video::beginNal() {
    nalStart_ = unit_.size();
    unit_.append(4, '\0');
}

void Video::endNal(bool atStartCode) {
    const uint64_t begin = nalStart_ + 4;
    uint64_t end = unit_.size();
    // A start code is 3 bytes: a unit of fewer than 2 bytes before it is none. A zero before the
    // start code's own stays with the unit that precedes it.
    if (atStartCode) {
        end = end - begin > 4 ? end - 3 : begin;
    }
    const int type = end > begin ? static_cast<uint8_t>(unit_[begin]) & 0x1F : 0;
    if (type == 0 || type == kNalSps || type == kNalPps) {
        if (type == kNalSps) {
            sps_.assign(unit_, begin, end - begin);
            spsEnded_ = true;
        } else if (type == kNalPps) {
            pps_.assign(unit_, begin, end - begin);
            ppsEnded_ = true;
        }
        unit_.resize(nalStart_);
        beginNal();
        return;
    }
    const auto length = static_cast<uint32_t>(end - begin);
    unit_.resize(end);
    if (type == kNalAccessUnitDelimiter) {
        // The delimiter opens the next sample: the one before it ends where the delimiter begins.
        closeSample(nalStart_);
        openSample();
    } else if (!sample.valid) {
        openSample();
    }
    if (type == kNalIdr) {
        sample.key = true;
    }
    char* prefix = unit_.data() + nalStart_;
    prefix[0] = static_cast<char>(length >> 24);
    prefix[1] = static_cast<char>(length >> 16);
    prefix[2] = static_cast<char>(length >> 8);
    prefix[3] = static_cast<char>(length);
    beginNal();
}

void Video::closeSample(uint64_t end) {
    if (!sample.valid || end == 0) {
        return;
    }
    // The collected bytes become the sample's own, with no copy of the frame; what follows them (the
    // unit being collected) starts the next.
    std::string rest = unit_.substr(end);
    unit_.resize(end);
    sample.data = std::move(unit_);
    unit_ = std::string();
    // Frames of a stream are alike in size: room for one like the last, and a quarter more, spares
    // regrowing the next.
    unit_.reserve(sample.data.size() + sample.data.size() / 4);
    unit_ = rest;
    nalStart_ = nalStart_ >= end ? nalStart_ - end : 0;
    samples.push_back(std::move(sample));
    sample.clear();
    info.valid = true;
    // The track lasts from its first sample to the current time stamp, whatever the stream's start time.
    info.duration = static_cast<double>(info.timescale) *
                    static_cast<double>(timestamp - samples.front().timestamp) / 1000.0;
}

void Video::openSample() {
    sample.clear();
    sample.valid = true;
    sample.timestamp = timestamp;
    sample.compositionOffset = compositionOffset;
}

void Video::buildConfig(const std::string& sps, const std::string& pps) {
    config.reset(1024);
    config.writeU8(0x01);
    for (size_t i = 1; i <= 3; ++i) {
        config.writeU8(i < sps.size() ? static_cast<uint8_t>(sps[i]) : 0);
    }
    config.writeU8(0xFF);
    config.writeU8(0xE1);
    config.writeU8(static_cast<uint8_t>(sps.size() >> 8));
    config.writeU8(static_cast<uint8_t>(sps.size()));
    config.writeRaw(sps.data(), sps.size());
    config.writeU8(0x01);
    config.writeU8(static_cast<uint8_t>(pps.size() >> 8));
    config.writeU8(static_cast<uint8_t>(pps.size()));
    config.writeRaw(pps.data(), pps.size());
}

bool Video::parse(ByteArray& packet, bool unitStart, bool final) {
    spsEnded_ = ppsEnded_ = false;
    if (final) {
        endNal(false);
    } else {
        if (unitStart && !parsePesHeader(packet)) {
            return false;
        }
        const char* data = packet.buffer.data();
        const uint64_t end = std::min<uint64_t>(packet.limit, packet.buffer.size());
        uint64_t c = std::min(packet.position, end);
        uint64_t pos = c;
        const auto* bytes = reinterpret_cast<const uint8_t*>(data);
        while (pos < end) {
            if (zeroRun == 0 && end - pos >= 3) {
                const uint64_t one = findStartCode(bytes, pos, end);
                if (one < end) {
                    pos = one + 1;
                    unit_.append(data + c, pos - c);
                    c = pos;
                    endNal(true);
                    continue;
                }
                // Only the zeros at the packet's end can begin a start code that ends in the next one.
                pos = end - 2;
            }
            const uint8_t b = bytes[pos++];
            if (zeroRun == 0) {
                zeroRun = b == 0 ? 1 : 0;
            } else if (zeroRun == 1) {
                zeroRun = b == 0 ? 2 : 0;
            } else if (b == 1) {
                unit_.append(data + c, pos - c);
                c = pos;
                endNal(true);
                zeroRun = 0;
            } else if (b != 0) {
                zeroRun = 0;
            }
        }
        if (pos > packet.position) {
            packet.position = pos;
        }
        if (pos > c) {
            unit_.append(data + c, pos - c);
        }
    }
    // A configuration is made only from an SPS and a PPS that ended in the same call.
    if (spsEnded_ && ppsEnded_) {
        buildConfig(sps_, pps_);
    }
    if (final) {
        closeSample(nalStart_);
        sample.clear();
    }
    return true;
}

}  // namespace tools::mp4tool
