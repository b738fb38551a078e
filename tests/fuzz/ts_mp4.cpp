// The TS-to-MP4 conversion of a downloaded segment: the demultiplexer (PAT, PMT, PES headers, ADTS and
// Annex B framing) and, when it found both tracks, the MP4 writer.
// Input: the segment's bytes, as they came from the network.

#include <cstdint>
#include <string>

#include "engine/tools/mp4/FileHandler.h"
#include "engine/tools/mp4/Mp4Handler.h"
#include "tests/fuzz/FuzzInput.h"

namespace mp4 = tools::mp4tool;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    mp4::ByteArray segment;
    segment.buffer.assign(reinterpret_cast<const char*>(data), size);
    segment.size = size;
    mp4::FileHandler demuxer(nullptr);
    if (!demuxer.process(segment))
        return 0;
    for (const auto& sample : demuxer.video.samples) {
        // Every sample is NAL units, each behind its 4-byte length, laid end to end.
        size_t at = 0;
        while (at + 4 <= sample.data.size()) {
            const auto* p = reinterpret_cast<const uint8_t*>(sample.data.data() + at);
            at += 4 + ((size_t{p[0]} << 24) | (size_t{p[1]} << 16) | (size_t{p[2]} << 8) | p[3]);
        }
        fuzz::require(at == sample.data.size(), "video samples are whole length-prefixed units");
    }
    mp4::Mp4Handler writer(nullptr);
    std::string file;
    if (!writer.convert(mp4::MediaInfo(), demuxer.audio, demuxer.video, file))
        return 0;
    size_t payload = 0;
    for (const auto& sample : demuxer.video.samples)
        payload += sample.data.size();
    for (const auto& sample : demuxer.audio.samples)
        payload += sample.data.size();
    fuzz::require(file.size() == static_cast<size_t>(writer.headerSize) + payload,
                  "the file is its header area and every sample once");
    return 0;
}
