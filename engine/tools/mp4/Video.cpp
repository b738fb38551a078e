#include "engine/tools/mp4/Video.h"

#include <algorithm>
#include <cstring>

#include "engine/front/common/Log.h"
#include "engine/tools/mp4/Audio.h"

namespace tools::mp4tool {

using core::common::Log;

namespace {

constexpr int kNalAccessUnitDelimiter = 9;
constexpr int kNalSps = 7;
constexpr int kNalPps = 8;
constexpr int kNalIdr = 5;

}  // namespace

Video::Video() {
    reset();
}

void Video::reset() {
    zeroRun = 0;
    timestamp = compositionOffset = 0;
    nal.reset(1024);
    accessUnit.clear();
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

void Video::takeNal(std::vector<H264Nalu>& units) {
    if (nal.size > 0) {
        H264Nalu unit;
        unit.data.assign(nal.buffer.data(), nal.size);
        if (unit.type() != 0) {
            units.push_back(std::move(unit));
        }
    }
    nal.reset(1024);
}

void Video::closeSample() {
    if (!sample.valid || accessUnit.size == 0) {
        return;
    }
    // The collected bytes become the sample's own: no copy of the frame.
    accessUnit.buffer.resize(accessUnit.size);
    sample.data = std::move(accessUnit.buffer);
    accessUnit.clear();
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
    accessUnit.reset(1024);
    // Frames of a stream are alike in size: room for one like the last spares regrowing this one.
    if (!samples.empty()) {
        accessUnit.buffer.reserve(samples.back().data.size());
    }
}

void Video::buildConfig(const H264Nalu& sps, const H264Nalu& pps) {
    config.reset(1024);
    config.writeU8(0x01);
    for (size_t i = 1; i <= 3; ++i) {
        config.writeU8(i < sps.data.size() ? static_cast<uint8_t>(sps.data[i]) : 0);
    }
    config.writeU8(0xFF);
    config.writeU8(0xE1);
    config.writeU8(static_cast<uint8_t>(sps.data.size() >> 8));
    config.writeU8(static_cast<uint8_t>(sps.data.size()));
    config.writeRaw(sps.data.data(), sps.data.size());
    config.writeU8(0x01);
    config.writeU8(static_cast<uint8_t>(pps.data.size() >> 8));
    config.writeU8(static_cast<uint8_t>(pps.data.size()));
    config.writeRaw(pps.data.data(), pps.data.size());
}

bool Video::parse(ByteArray& packet, bool unitStart, bool final) {
    std::vector<H264Nalu> units;
    if (final) {
        takeNal(units);
    } else {
        if (unitStart && !parsePesHeader(packet)) {
            return false;
        }
        uint64_t c = packet.position;
        const char* data = packet.buffer.data();
        const uint64_t end = std::min<uint64_t>(packet.limit, packet.buffer.size());
        uint64_t pos = packet.position;
        while (pos < end) {
            if (zeroRun == 0) {
                // Nothing can start a start code but a zero byte: jump straight to the next one.
                const void* zero = std::memchr(data + pos, 0, end - pos);
                if (zero == nullptr) {
                    pos = end;
                    break;
                }
                pos = static_cast<uint64_t>(static_cast<const char*>(zero) - data) + 1;
                zeroRun = 1;
                continue;
            }
            const uint8_t b = static_cast<uint8_t>(data[pos++]);
            if (zeroRun == 1) {
                zeroRun = b == 0 ? 2 : 0;
            } else if (b == 1) {
                nal.writeBytes(packet, c, pos - c);
                c = pos;
                if (nal.size > 4) {
                    nal.size -= 3;
                    nal.position = nal.size;
                    takeNal(units);
                } else {
                    nal.reset(1024);
                }
                zeroRun = 0;
            } else if (b != 0) {
                zeroRun = 0;
            }
        }
        if (pos > packet.position) {
            packet.position = pos;
        }
        if (packet.position > c) {
            nal.writeBytes(packet, c, packet.position - c);
        }
    }

    const H264Nalu* sps = nullptr;
    const H264Nalu* pps = nullptr;
    for (const auto& unit : units) {
        if (unit.type() == kNalSps) {
            sps = &unit;
        } else if (unit.type() == kNalPps) {
            pps = &unit;
        }
    }
    if (sps != nullptr && pps != nullptr) {
        buildConfig(*sps, *pps);
    }

    for (const auto& unit : units) {
        const int type = unit.type();
        if (type == kNalSps || type == kNalPps) {
            continue;
        }
        if (type == kNalAccessUnitDelimiter) {
            closeSample();
            openSample();
        } else if (!sample.valid) {
            openSample();
        }
        if (type == kNalIdr) {
            sample.key = true;
        }
        accessUnit.writeU32(static_cast<uint32_t>(unit.data.size()));
        accessUnit.writeRaw(unit.data.data(), unit.data.size());
    }
    if (final) {
        closeSample();
        sample.clear();
    }
    return true;
}

}  // namespace tools::mp4tool
