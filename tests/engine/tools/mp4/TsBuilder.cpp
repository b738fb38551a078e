#include "tests/engine/tools/mp4/TsBuilder.h"

#include <algorithm>

namespace mp4_test {

void TsBuilder::packet(int pid, bool unitStart, const std::string& payload) {
    std::string p;
    p.push_back(0x47);
    p.push_back(static_cast<char>((unitStart ? 0x40 : 0) | ((pid >> 8) & 0x1F)));
    p.push_back(static_cast<char>(pid & 0xFF));
    const size_t room = 184;
    if (payload.size() >= room) {
        p.push_back(0x10);
        p += payload.substr(0, room);
    } else {
        p.push_back(0x30);
        const size_t adaptation = room - payload.size() - 1;
        p.push_back(static_cast<char>(adaptation));
        if (adaptation > 0) {
            p.push_back(0x00);
            p.append(adaptation - 1, static_cast<char>(0xFF));
        }
        p += payload;
    }
    out += p;
}

void TsBuilder::pat() {
    std::string s = {0x00, 0x00, static_cast<char>(0xB0), 0x0D, 0x00, 0x01, static_cast<char>(0xC1),
                     0x00, 0x00};
    s += {0x00, 0x01, static_cast<char>(0xE0 | (kPmtPid >> 8)), static_cast<char>(kPmtPid & 0xFF)};
    s.append(4, 0);
    packet(0, true, s);
}

void TsBuilder::pmt() {
    std::string s = {0x00, 0x02, static_cast<char>(0xB0), 0x17, 0x00, 0x01, static_cast<char>(0xC1),
                     0x00, 0x00};
    s += {static_cast<char>(0xE0 | (kVideoPid >> 8)), static_cast<char>(kVideoPid & 0xFF),
          static_cast<char>(0xF0), 0x00};
    s += {0x1B, static_cast<char>(0xE0 | (kVideoPid >> 8)), static_cast<char>(kVideoPid & 0xFF),
          static_cast<char>(0xF0), 0x00};
    s += {0x0F, static_cast<char>(0xE0 | (kAudioPid >> 8)), static_cast<char>(kAudioPid & 0xFF),
          static_cast<char>(0xF0), 0x00};
    s.append(4, 0);
    packet(kPmtPid, true, s);
}

void TsBuilder::pes(int pid, const std::string& pesBytes) {
    for (size_t at = 0; at < pesBytes.size(); at += 184) {
        packet(pid, at == 0, pesBytes.substr(at, 184));
    }
}

void TsBuilder::pesSplit(int pid, const std::string& pesBytes, const std::vector<size_t>& cuts) {
    size_t at = 0;
    for (size_t cut : cuts) {
        packet(pid, at == 0, pesBytes.substr(at, cut));
        at += cut;
    }
    for (; at < pesBytes.size(); at += 184) {
        packet(pid, at == 0, pesBytes.substr(at, 184));
    }
}

std::string pesTime(int prefix, uint64_t value) {
    std::string s(5, 0);
    s[0] = static_cast<char>((prefix << 4) | (((value >> 30) & 0x07) << 1) | 1);
    s[1] = static_cast<char>((value >> 22) & 0xFF);
    s[2] = static_cast<char>((((value >> 15) & 0x7F) << 1) | 1);
    s[3] = static_cast<char>((value >> 7) & 0xFF);
    s[4] = static_cast<char>(((value & 0x7F) << 1) | 1);
    return s;
}

std::string pesPacket(uint8_t streamId, uint8_t flags, uint64_t pts, uint64_t dts,
                      const std::string& payload) {
    std::string fields;
    if ((flags & 0xC0) == 0xC0) {
        fields = pesTime(3, pts) + pesTime(1, dts);
    } else if (flags & 0x80) {
        fields = pesTime(2, pts);
    }
    std::string s = {0x00,
                     0x00,
                     0x01,
                     static_cast<char>(streamId),
                     0x00,
                     0x00,
                     static_cast<char>(0x80),
                     static_cast<char>(flags),
                     static_cast<char>(fields.size())};
    return s + fields + payload;
}

std::string adtsFrame(int samplingIndex, int channels, size_t payloadSize, int lengthOverride) {
    const int length = lengthOverride >= 0 ? lengthOverride : static_cast<int>(payloadSize + 7);
    std::string s(7, 0);
    s[0] = static_cast<char>(0xFF);
    s[1] = static_cast<char>(0xF1);
    s[2] = static_cast<char>((1 << 6) | (samplingIndex << 2) | ((channels >> 2) & 1));
    s[3] = static_cast<char>(((channels & 3) << 6) | ((length >> 11) & 3));
    s[4] = static_cast<char>((length >> 3) & 0xFF);
    s[5] = static_cast<char>(((length & 7) << 5) | 0x1F);
    s[6] = static_cast<char>(0xFC);
    for (size_t i = 0; i < payloadSize; ++i) {
        s.push_back(static_cast<char>(0x21 + i % 64));
    }
    return s;
}

uint32_t be32(const std::string& s, size_t at) {
    return (uint32_t{static_cast<uint8_t>(s[at])} << 24) | (uint32_t{static_cast<uint8_t>(s[at + 1])} << 16) |
           (uint32_t{static_cast<uint8_t>(s[at + 2])} << 8) | static_cast<uint8_t>(s[at + 3]);
}

size_t nthBox(const std::string& file, const std::string& type, size_t from, size_t end, int n) {
    end = std::min(end, file.size());
    for (size_t at = from; at + 8 <= end;) {
        const uint32_t size = be32(file, at);
        if (size < 8 || at + size > end) {
            return std::string::npos;
        }
        if (file.compare(at + 4, 4, type) == 0 && n-- == 0) {
            return at;
        }
        at += size;
    }
    return std::string::npos;
}

size_t findBox(const std::string& file, const std::vector<std::string>& path, size_t from, size_t end) {
    size_t at = std::string::npos;
    for (const auto& type : path) {
        at = nthBox(file, type, from, end, 0);
        if (at == std::string::npos) {
            return at;
        }
        end = at + be32(file, at);
        // Sample description boxes hold a count before their entries; sample entries a fixed part.
        from = at + 8 + (type == "stsd" ? 8 : type == "avc1" ? 78 : type == "mp4a" ? 28 : 0);
    }
    return at;
}

}  // namespace mp4_test
