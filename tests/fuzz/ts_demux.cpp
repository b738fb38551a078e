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

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::FuzzInput input(data, size);
    const uint8_t option = input.byte();
    ByteArray segment;
    segment.buffer = std::string(input.rest());
    segment.size = segment.buffer.size();
    FileHandler demuxer(nullptr);
    demuxer.process(segment);
    if ((option & 1) == 0)
        return 0;
    MediaInfo request;
    request.width = 320;
    request.height = 240;
    request.duration = option >> 1;
    std::string output;
    Mp4Handler writer(nullptr);
    writer.convert(request, demuxer.audio, demuxer.video, output);
    return 0;
}
