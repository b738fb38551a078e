/*
 * Builds a complete MP4 file in one string from the samples of an audio and a video parser.
 * `convert` first collects sample metadata without the frame bytes, then builds the moov box
 * twice: once to learn its size, and again when the chunk offsets that depend on that size are
 * known. The file is laid out as ftyp, moov, free and mdat, with all video frames ahead of all
 * audio frames in one chunk per track. The sources must stay unchanged until `convert` returns,
 * because the frame bytes are read from them last.
 */
#include "engine/tools/mp4/Mp4Handler.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>

#include <sys/mman.h>
#include <unistd.h>

#include "engine/tools/mp4/ListHandler.h"

namespace tools::mp4tool {

namespace {

constexpr double kAacFrameSamples = 1024;

// Seconds from 1904-01-01 (the MP4 epoch) to 1970-01-01.
constexpr uint32_t kMp4EpochOffset = 2082844800u;

// Written as the avcC payload when the video track has no configuration record of its own.
const uint8_t kBuiltInAvcC[] = {0x01, 0x42, 0xC0, 0x15, 0xFF, 0xE1, 0x00, 0x1A, 0x67, 0x42, 0xC0,
                                0x15, 0xD9, 0x41, 0xE0, 0x8E, 0x9A, 0x80, 0x80, 0x80, 0xA0, 0x00,
                                0x00, 0x03, 0x00, 0x20, 0x00, 0x00, 0x03, 0x03, 0xD1, 0xE2, 0xC5,
                                0xCB, 0x01, 0x00, 0x04, 0x68, 0xC9, 0x23, 0xC8};

// 1.0 is 0x10000 in the 16.16 entries, but 0x40000000 in the last one, which is a 2.30 number.
const uint32_t kUnityMatrix[] = {0x10000, 0, 0, 0, 0x10000, 0, 0, 0, 0x40000000};

// Appends big-endian fields and boxes whose sizes are patched when they are closed.
class BoxWriter {
  public:
    // Holds a reference, so the string must outlive the writer. No write position is kept, which
    // lets `convert` append to the same string directly between calls.
    explicit BoxWriter(std::string& out) : out_(out) {}
    // Keeps only the low 8 bits; the wider writers rely on that when they pass unmasked values.
    void u8(uint32_t v) { out_.push_back(static_cast<char>(v)); }
    void u16(uint32_t v) {
        u8(v >> 8);
        u8(v);
    }
    void u24(uint32_t v) {
        u8(v >> 16);
        u16(v);
    }
    void u32(uint32_t v) {
        u16(v >> 16);
        u16(v);
    }
    void zeros(size_t n) { out_.append(n, '\0'); }
    void raw(const std::string& bytes) { out_.append(bytes); }
    void raw(const void* bytes, size_t n) { out_.append(static_cast<const char*>(bytes), n); }
    void text(const char* s) { out_.append(s); }
    // Returns the box's start as an index, not a pointer, because the string may move as it grows.
    // The size field stays 0 until `end` receives that index.
    size_t begin(const char* type) {
        const size_t start = out_.size();
        u32(0);
        out_.append(type, 4);
        return start;
    }
    size_t fullBox(const char* type, uint32_t version, uint32_t flags) {
        const size_t start = begin(type);
        u8(version);
        u24(flags);
        return start;
    }
    // The size runs from the box's own header to the current end of the string, so a box must be
    // closed right after its last byte and after its children. A box of 20 bytes gets 00 00 00 14.
    void end(size_t start) {
        const uint32_t size = static_cast<uint32_t>(out_.size() - start);
        out_[start] = static_cast<char>(size >> 24);
        out_[start + 1] = static_cast<char>(size >> 16);
        out_[start + 2] = static_cast<char>(size >> 8);
        out_[start + 3] = static_cast<char>(size);
    }
    void matrix() {
        for (uint32_t v : kUnityMatrix) {
            u32(v);
        }
    }

  private:
    std::string& out_;
};

// A file of many megabytes is written into fresh memory: large pages spare the system a fault for
// every 4 KiB of it. Only advice; nothing changes where the system has none to give.
void preferLargePages(char* data, size_t size) {
    const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    // The start is rounded up and the end down, so the advice covers only whole pages inside the
    // allocation. Ranges of 2 MiB or less are left alone.
    const uintptr_t begin = (reinterpret_cast<uintptr_t>(data) + page - 1) & ~(page - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(data) + size) & ~(page - 1);
    if (end > begin + (2u << 20)) {
        madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
    }
}

// Converts a duration or rate to a 32-bit field. The negated test also sends NaN to 0, and the
// step through 64 bits makes a value above the 32-bit range keep its low 32 bits, where a direct
// conversion from double would be undefined.
uint32_t truncated(double value) {
    if (!(value > 0)) {
        return 0;
    }
    return static_cast<uint32_t>(static_cast<uint64_t>(value));
}

// One duration shared by all samples of a track, rounded up: 1000 ticks over 30 samples give 34.
// For audio the division is exact and yields 1024.
uint32_t sampleDelta(double duration, size_t count) {
    if (count == 0) {
        return 1;
    }
    return truncated(std::ceil(duration / static_cast<double>(count)));
}

// Presentation offsets of a stream with B-frames, run-length coded; nothing when every offset is 0, so
// the sample times alone give the presentation order.
void writeCompositionOffsets(BoxWriter& w, const std::vector<MediaTag>& samples, int32_t timescale) {
    const bool any = std::any_of(samples.begin(), samples.end(),
                                 [](const MediaTag& tag) { return tag.compositionOffset != 0; });
    if (!any) {
        return;
    }
    std::vector<std::pair<uint32_t, uint32_t>> runs;
    for (const auto& tag : samples) {
        // Negative offsets become 0, as a version 0 box stores them unsigned. Multiplying before
        // dividing keeps the precision: 40 ms at a timescale of 90000 is 3600 ticks.
        const int64_t ticks = std::max<int64_t>(tag.compositionOffset, 0) * timescale / 1000;
        const auto offset = static_cast<uint32_t>(ticks);
        // Equal neighbours share a run: offsets 0, 0, 80, 40 become (2, 0), (1, 80), (1, 40).
        if (!runs.empty() && runs.back().second == offset) {
            runs.back().first += 1;
        } else {
            runs.emplace_back(1, offset);
        }
    }
    const size_t box = w.fullBox("ctts", 0, 0);
    w.u32(static_cast<uint32_t>(runs.size()));
    for (const auto& [count, offset] : runs) {
        w.u32(count);
        w.u32(offset);
    }
    w.end(box);
}

// Writes the sample tables of a track whose frames lie back to back in a single chunk. `duration`
// is in ticks of the track's own timescale, and `chunkOffset` counts from the start of the file.
void writeTables(BoxWriter& w, const std::vector<MediaTag>& samples, double duration, bool withSyncTable,
                 int64_t chunkOffset, int32_t timescale) {
    const size_t count = samples.size();
    size_t box = w.fullBox("stts", 0, 0);
    w.u32(1);
    w.u32(static_cast<uint32_t>(count));
    w.u32(sampleDelta(duration, count));
    w.end(box);
    writeCompositionOffsets(w, samples, timescale);

    // Lists the key frames by `number`, which must be the sample's 1-based place in this table;
    // `convert` renumbers the video samples for that. The audio track omits the box, which means
    // that every sample is a sync sample.
    if (withSyncTable) {
        box = w.fullBox("stss", 0, 0);
        const uint32_t keys = static_cast<uint32_t>(
            std::count_if(samples.begin(), samples.end(), [](const MediaTag& t) { return t.key; }));
        w.u32(keys);
        for (const auto& tag : samples) {
            if (tag.key) {
                w.u32(static_cast<uint32_t>(tag.number));
            }
        }
        w.end(box);
    }

    // One run: starting at chunk 1, each chunk holds `count` samples that use sample description
    // 1.
    box = w.fullBox("stsc", 0, 0);
    w.u32(1);
    w.u32(1);
    w.u32(static_cast<uint32_t>(count));
    w.u32(1);
    w.end(box);

    box = w.fullBox("stsz", 0, 0);
    // A common size of 0 announces that a size for each sample follows.
    w.u32(0);
    w.u32(static_cast<uint32_t>(count));
    for (const auto& tag : samples) {
        w.u32(static_cast<uint32_t>(tag.size));
    }
    w.end(box);

    box = w.fullBox("stco", 0, 0);
    w.u32(1);
    w.u32(static_cast<uint32_t>(chunkOffset));
    w.end(box);
}

void writeDataInformation(BoxWriter& w) {
    const size_t dinf = w.begin("dinf");
    const size_t dref = w.fullBox("dref", 0, 0);
    w.u32(1);
    // Flag 1 says the media data is in this same file, so the box is closed at once with no
    // location in it.
    w.end(w.fullBox("url ", 0, 1));
    w.end(dref);
    w.end(dinf);
}

void writeTrackHeader(BoxWriter& w, uint32_t created, uint32_t modified, uint32_t trackId, double duration,
                      bool audio, int32_t width, int32_t height) {
    const size_t box = w.fullBox("tkhd", 0, 1);
    w.u32(created);
    w.u32(modified);
    w.u32(trackId);
    w.u32(0);
    // This duration counts in the movie's timescale, not the track's, so the caller converts it
    // beforehand.
    w.u32(truncated(duration));
    w.zeros(8);
    w.u16(0);
    w.u16(0);
    // Volume is an 8.8 number: 0x0100 is full volume, and a video track has 0.
    w.u16(audio ? 0x0100 : 0);
    w.u16(0);
    w.matrix();
    // Width and height are 16.16 numbers, hence the factor 65536.
    w.u32(static_cast<uint32_t>(width) * 65536u);
    w.u32(static_cast<uint32_t>(height) * 65536u);
    w.end(box);
}

void writeMediaHeader(BoxWriter& w, uint32_t created, uint32_t modified, int32_t timescale, double duration,
                      const char* handler, const char* name) {
    size_t box = w.fullBox("mdhd", 0, 0);
    w.u32(created);
    w.u32(modified);
    w.u32(static_cast<uint32_t>(timescale));
    w.u32(truncated(duration));
    w.u16(0x55C4);
    w.u16(0);
    w.end(box);

    box = w.fullBox("hdlr", 0, 0);
    w.u32(0);
    w.raw(handler, 4);
    w.zeros(12);
    w.text(name);
    // The handler name is a zero-terminated string, and `text` does not write the terminator.
    w.u8(0);
    w.end(box);
}

}  // namespace

Mp4Handler::Mp4Handler(ListHandler* owner) : owner(owner) {}

void Mp4Handler::collect(const Audio& sourceAudio, const Video& sourceVideo) {
    auto copyTrack = [this](MediaInfo& info, ByteArray& config, std::vector<MediaTag>& samples,
                            int64_t& bytes, const MediaInfo& sourceInfo, const ByteArray& sourceConfig,
                            const std::vector<MediaTag>& sourceSamples) {
        // Description and configuration are taken over only while the track has none, whereas the
        // duration below is overwritten in any case.
        if (!info.valid && sourceInfo.valid) {
            info = sourceInfo;
        }
        if (config.size == 0 && sourceConfig.size > 0) {
            config = sourceConfig;
        }
        info.duration = sourceInfo.duration;
        samples.reserve(samples.size() + sourceSamples.size());
        for (const auto& source : sourceSamples) {
            // The frames' bytes stay with the source: convert copies them once, into the file.
            MediaTag tag;
            tag.number = source.number;
            tag.valid = source.valid;
            tag.key = source.key;
            tag.timestamp = source.timestamp;
            tag.compositionOffset = source.compositionOffset;
            // This offset is relative to the track's own bytes; `convert` replaces it with the
            // position in the file. `convert` also pairs these samples with the source's by index,
            // so they have to be appended in source order.
            tag.offset = bytes;
            tag.size = static_cast<int64_t>(source.data.size());
            bytes += tag.size;
            samples.push_back(std::move(tag));
            // Checked after the append, so a stop request still leaves one sample in each track
            // that has any.
            if (owner != nullptr && owner->isStopped()) {
                break;
            }
        }
    };
    copyTrack(audio.info, audio.config, audio.samples, audioBytes, sourceAudio.info, sourceAudio.config,
              sourceAudio.samples);
    copyTrack(video.info, video.config, video.samples, videoBytes, sourceVideo.info, sourceVideo.config,
              sourceVideo.samples);
}

// Builds the whole moov box from the collected state without changing it. Chunk offsets are
// fixed-width fields, so the result has the same length whether they are set yet or not; `convert`
// depends on that. `audioRate` must not be 0, as it is a divisor here.
std::string Mp4Handler::buildMoov(double videoDuration, double audioDuration, int32_t videoTimescale,
                                  int32_t audioRate) const {
    std::string out;
    BoxWriter w(out);
    const size_t moov = w.begin("moov");

    size_t box = w.fullBox("mvhd", 0, 0);
    w.u32(creationTime);
    w.u32(modificationTime);
    // The movie runs on the video's timescale, so the track header durations of both tracks are
    // expressed in it.
    w.u32(static_cast<uint32_t>(videoTimescale));
    w.u32(truncated(videoDuration));
    w.u32(0x10000);
    w.u16(0x0100);
    w.u16(0);
    w.zeros(8);
    w.matrix();
    w.zeros(24);
    // The next free track ID, after 1 for video and 2 for audio.
    w.u32(3);
    w.end(box);

    // Video track.
    const size_t videoTrak = w.begin("trak");
    writeTrackHeader(w, creationTime, modificationTime, 1, videoDuration, false, video.info.width,
                     video.info.height);
    size_t mdia = w.begin("mdia");
    writeMediaHeader(w, creationTime, modificationTime, videoTimescale, videoDuration, "vide", "video");
    size_t minf = w.begin("minf");
    box = w.fullBox("vmhd", 0, 1);
    w.zeros(8);
    w.end(box);
    writeDataInformation(w);
    size_t stbl = w.begin("stbl");
    size_t stsd = w.fullBox("stsd", 0, 0);
    w.u32(1);
    const size_t avc1 = w.begin("avc1");
    w.zeros(6);
    // Data reference 1, the only entry that `writeDataInformation` creates.
    w.u16(1);
    w.u16(0);
    w.u16(0);
    w.zeros(12);
    w.u16(static_cast<uint32_t>(video.info.width));
    w.u16(static_cast<uint32_t>(video.info.height));
    w.u32(0x480000);
    w.u32(0x480000);
    w.u32(0);
    w.u16(1);
    w.zeros(32);
    w.u16(0x0018);
    w.u16(0xFFFF);
    const size_t avcC = w.begin("avcC");
    if (video.config.size > 0) {
        // Limited to `size`, since the buffer's storage may extend past the record.
        w.raw(video.config.buffer.data(), video.config.size);
    } else {
        w.raw(kBuiltInAvcC, sizeof(kBuiltInAvcC));
    }
    w.end(avcC);
    w.end(avc1);
    w.end(stsd);
    writeTables(w, video.samples, videoDuration, true, videoChunkOffset, videoTimescale);
    w.end(stbl);
    w.end(minf);
    w.end(mdia);
    w.end(videoTrak);

    // Audio track.
    const size_t audioTrak = w.begin("trak");
    // Converts audio samples to movie ticks: 100 frames are 102400 samples, which at 44100 Hz and
    // a timescale of 1000 give 2321 after truncation.
    writeTrackHeader(w, creationTime, modificationTime, 2, audioDuration * videoTimescale / audioRate, true,
                     0, 0);
    mdia = w.begin("mdia");
    writeMediaHeader(w, creationTime, modificationTime, audioRate, audioDuration, "soun", "sound");
    minf = w.begin("minf");
    box = w.fullBox("smhd", 0, 0);
    w.u16(0);
    w.u16(0);
    w.end(box);
    writeDataInformation(w);
    stbl = w.begin("stbl");
    stsd = w.fullBox("stsd", 0, 0);
    w.u32(1);
    const size_t mp4a = w.begin("mp4a");
    w.zeros(6);
    w.u16(1);
    w.zeros(8);
    // A channel count or sample size of 0 means the parser set none; stereo and 16 bits are
    // written then.
    w.u16(static_cast<uint32_t>(audio.info.channels == 0 ? 2 : audio.info.channels));
    w.u16(static_cast<uint32_t>(audio.info.sampleSize == 0 ? 16 : audio.info.sampleSize));
    w.u16(0);
    w.u16(0);
    // The rate is a 16.16 number. The multiplication is unsigned because 44100 * 65536 exceeds a
    // signed 32-bit int.
    w.u32(static_cast<uint32_t>(audioRate) * 65536u);
    const size_t esds = w.fullBox("esds", 0, 0);
    const uint32_t configSize = static_cast<uint32_t>(audio.config.size);
    // Tag and length (2), the decoder's fixed fields (13), tag and length of the codec
    // configuration (2) and the configuration itself. A 2-byte configuration gives 19.
    const uint32_t decoderConfigSize = 2 + 13 + 2 + configSize;
    // Bytes times 8 over the playing time, which is samples divided by rate: 128000 bytes in
    // 384000 samples at 48000 Hz last 8 seconds and give 128000 bit/s. The value serves as both
    // maximum and average below.
    const uint32_t bitRate =
        audioDuration > 0 ? truncated(static_cast<double>(audioBytes) * 8.0 * audioRate / audioDuration) : 0;
    w.u8(0x03);
    // Adds the 3 bytes of ID and flags that follow and the 3-byte descriptor at the end: 25 for a
    // 2-byte configuration. Each length here is a single byte with 7 usable bits, so the
    // configuration may have at most 104 bytes.
    w.u8(3 + decoderConfigSize + 3);
    w.u16(0x000A);
    w.u8(0x00);
    w.u8(0x04);
    w.u8(13 + 2 + configSize);
    w.u8(0x40);
    w.u8(0x14);
    w.u24(0);
    w.u32(bitRate);
    w.u32(bitRate);
    w.u8(0x05);
    w.u8(configSize);
    w.raw(audio.config.buffer.data(), configSize);
    w.u8(0x06);
    w.u8(0x01);
    w.u8(0x02);
    w.end(esds);
    w.end(mp4a);
    w.end(stsd);
    writeTables(w, audio.samples, audioDuration, false, audioChunkOffset, audioRate);
    w.end(stbl);
    w.end(minf);
    w.end(mdia);
    w.end(audioTrak);

    w.end(moov);
    return out;
}

// Returns false, with `output` untouched, when either track has no samples. On success `output` is
// replaced by the finished file.
bool Mp4Handler::convert(const MediaInfo& description, const Audio& sourceAudio, const Video& sourceVideo,
                         std::string& output) {
    audioBytes = audioChunkOffset = videoBytes = videoChunkOffset = 0;
    audio.reset();
    video.reset();
    creationTime = modificationTime =
        static_cast<uint32_t>(static_cast<uint64_t>(std::time(nullptr))) + kMp4EpochOffset;

    collect(sourceAudio, sourceVideo);
    const size_t videoCount = video.samples.size();
    const size_t audioCount = audio.samples.size();
    if (videoCount == 0 || audioCount == 0) {
        return false;
    }

    // Defaults are set before the first `buildMoov`, which divides by the audio rate. A timescale
    // of 1000 makes a tick one millisecond, the unit of the samples' time stamps.
    if (video.info.timescale <= 0) {
        video.info.timescale = 1000;
    }
    if (audio.info.timescale <= 0) {
        audio.info.timescale = 44100;
    }
    const int32_t videoTimescale = video.info.timescale;
    const int32_t audioRate = audio.info.timescale;
    // The request's dimensions and duration override the parser's only when they are positive. Its
    // duration is in seconds: 12.5 at a timescale of 1000 becomes 12500 ticks.
    if (description.width >= 1) {
        video.info.width = description.width;
    }
    if (description.height >= 1) {
        video.info.height = description.height;
    }
    if (description.duration > 0) {
        video.info.duration = description.duration * videoTimescale;
    }
    const double videoDuration = video.info.duration;
    // Every AAC frame carries 1024 samples at the track's rate: the audio lasts exactly that long, not
    // as long as the video's time stamps, which stop at the start of its last frame.
    const double audioDuration = static_cast<double>(audioCount) * kAacFrameSamples;
    audio.info.duration = audioDuration;

    int32_t number = 0;
    for (auto& tag : video.samples) {
        tag.number = ++number;
    }

    // The usual header area is 8 bytes a sample plus 1016; a segment of few samples with large codec
    // records may need more, so the area grows to hold ftyp, moov and an empty free box.
    constexpr int64_t kFtypSize = 20;
    constexpr int64_t kBoxHeader = 8;
    // Built only to be measured; the chunk offsets in it are still 0.
    const int64_t moovSize =
        static_cast<int64_t>(buildMoov(videoDuration, audioDuration, videoTimescale, audioRate).size());
    // `headerSize` is the file offset of the first frame byte, so it includes the headers of both
    // free and mdat. With 100 video and 200 audio samples the usual area is 8 * 300 + 1016 = 3416
    // bytes.
    headerSize = std::max<int64_t>(8 * static_cast<int64_t>(audioCount + videoCount) + 1016,
                                   kFtypSize + moovSize + kBoxHeader + kBoxHeader);
    // With a header of 3416 bytes and 50000 bytes of video, the audio chunk starts at 53416. The
    // order must match the copy loop at the end.
    videoChunkOffset = headerSize;
    audioChunkOffset = headerSize + videoBytes;
    mdatPayload = audioBytes + videoBytes;
    const std::string moov = buildMoov(videoDuration, audioDuration, videoTimescale, audioRate);

    // Appended in file order into storage reserved once, so no byte is written twice.
    output.clear();
    output.reserve(static_cast<size_t>(headerSize + mdatPayload));
    // Given before the first write, while the reserved pages are still mostly untouched.
    preferLargePages(output.data(), output.capacity());
    BoxWriter w(output);
    const size_t ftyp = w.begin("ftyp");
    w.text("isom");
    w.u32(1);
    w.text("isom");
    w.end(ftyp);
    output += moov;
    const int64_t moovEnd = static_cast<int64_t>(output.size());
    // The free box fills the space up to the mdat header: if moov ends at 3000 and the header area
    // is 3416, its size is 408, of which 400 bytes are zeros. When the area was grown to fit, the
    // box is just its 8-byte header.
    w.u32(static_cast<uint32_t>(headerSize - kBoxHeader - moovEnd));
    w.text("free");
    w.zeros(static_cast<size_t>(headerSize - kBoxHeader) - output.size());
    // After this header the output is exactly `headerSize` bytes long, which the chunk offsets
    // already written in moov rely on.
    w.u32(static_cast<uint32_t>(kBoxHeader + mdatPayload));
    w.text("mdat");

    const std::pair<std::vector<MediaTag>*, const std::vector<MediaTag>*> tracks[] = {
        {&video.samples, &sourceVideo.samples}, {&audio.samples, &sourceAudio.samples}};
    for (const auto& [track, source] : tracks) {
        for (size_t i = 0; i < track->size(); ++i) {
            MediaTag& tag = (*track)[i];
            // The length before the append is the frame's position in the file.
            tag.offset = static_cast<int64_t>(output.size());
            output += (*source)[i].data;
        }
    }
    return true;
}

}  // namespace tools::mp4tool
