#pragma once
// Builds small MPEG-TS streams by hand (PAT, PMT, PES packets split into 188-byte packets) and walks
// MP4 boxes, for the demultiplexer and writer tests.

#include <cstdint>
#include <string>
#include <vector>

namespace mp4_test {

struct TsBuilder {
    static constexpr int kPmtPid = 0x100;
    static constexpr int kAudioPid = 0x101;
    static constexpr int kVideoPid = 0x102;

    std::string out;

    void pat();
    void pmt();
    // Splits a PES packet over TS packets of the PID, stuffing the last one's adaptation field.
    void pes(int pid, const std::string& pesBytes);
    // A payload cut at the given sizes, one TS packet each (the first carries the unit start).
    void pesSplit(int pid, const std::string& pesBytes, const std::vector<size_t>& cuts);
    void packet(int pid, bool unitStart, const std::string& payload);
};

// A 5-byte PES time stamp field with the given 4-bit prefix.
std::string pesTime(int prefix, uint64_t value);
// A PES header: stream id, flags byte (0x80 PTS, 0xC0 PTS and DTS), then the payload.
std::string pesPacket(uint8_t streamId, uint8_t flags, uint64_t pts, uint64_t dts,
                      const std::string& payload);
// One ADTS frame of AAC LC with the given sampling index and channels, payload of `payloadSize` bytes.
std::string adtsFrame(int samplingIndex, int channels, size_t payloadSize, int lengthOverride = -1);

// The n-th box of the type among the boxes laid end to end in [from, end); npos when absent.
size_t nthBox(const std::string& file, const std::string& type, size_t from = 0,
              size_t end = std::string::npos, int n = 0);
// The first box at the path (e.g. {"moov", "trak", "mdia"}) descending from the boxes in [from, end).
size_t findBox(const std::string& file, const std::vector<std::string>& path, size_t from = 0,
               size_t end = std::string::npos);
uint32_t be32(const std::string& s, size_t at);

}  // namespace mp4_test
