// The MP4 tool's MPEG-TS demultiplexer on a downloaded segment: PAT, PMT, then the PES payloads of
// the AAC and H.264 streams it names, cut into samples; then, when the option asks, the samples it
// found written out as an MP4 file as a download's conversion does.
// Input: one option byte (bit 0: convert; bits 1-7: the requested duration in seconds), then the
// segment's bytes.

#include <cstdint>
#include <string>

#include "engine/tools/mp4/FileHandler.h"
#include "engine/tools/mp4/Mp4Handler.h"
#include "tests/fuzz/FuzzInput.h"

using namespace tools::mp4tool;

PALVUE_FUZZ_TARGET(ts_demux) {
    fuzz::FuzzInput input(data, size);
    const uint8_t option = input.byte();
    ByteArray segment;
    segment.buffer = std::string(input.rest());
    segment.size = segment.buffer.size();
    FileHandler demuxer(nullptr);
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
    if ((option & 1) == 0)
        return 0;
    MediaInfo request;
    request.width = 320;
    request.height = 240;
    request.duration = option >> 1;
    std::string output;
    Mp4Handler writer(nullptr);
    if (!writer.convert(request, demuxer.audio, demuxer.video, output))
        return 0;
    size_t payload = 0;
    for (const auto& sample : demuxer.video.samples)
        payload += sample.data.size();
    for (const auto& sample : demuxer.audio.samples)
        payload += sample.data.size();
    fuzz::require(output.size() == static_cast<size_t>(writer.headerSize) + payload,
                  "the file is its header area and every sample once");
    return 0;
}
