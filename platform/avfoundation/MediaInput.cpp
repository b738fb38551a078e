#include "platform/avfoundation/MediaInput.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <mutex>
#include <string_view>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libavutil/error.h>
#include <libavutil/log.h>
#include <libavutil/mem.h>
}

#include "platform/avfoundation/VideoFrameDecoder.h"

namespace {

using Clock = std::chrono::steady_clock;

// Network reads that see no data for this long fail instead of waiting for ever.
constexpr const char* kReadTimeoutMicroseconds = "30000000";
constexpr int kBufferBytes = 32768;

// Every decoder but those that split a packet into NAL units, whose buffers for each unit cost kilobytes:
// the inspection learns those streams' sizes from the pictures' own decoding instead.
const char* probeDecoders() {
    static const std::string names = [] {
        std::string list;
        void* iterator = nullptr;
        while (const AVCodec* codec = av_codec_iterate(&iterator)) {
            if (av_codec_is_decoder(codec) && codec->id != AV_CODEC_ID_H264 &&
                codec->id != AV_CODEC_ID_HEVC) {
                list += list.empty() ? "" : ",";
                list += codec->name;
            }
        }
        return list;
    }();
    return names.c_str();
}

}  // namespace

struct MediaInput::Counters {
    std::function<bool()>* stopped = nullptr;
    std::atomic<std::int64_t> bytes{0};
    // While inspecting: what was read, the start codes and samples seen, and when it must have ended.
    bool probing = false;
    std::int64_t probeBytes = 0;
    int startCodes = 0;
    std::int64_t samples = 0;
    int playlists = 0;
    int connections = 0;
    Clock::time_point probeDeadline;
    bool probeExpired = false;
    // Why reading was refused, once it was.
    std::string refusal;
    AVIOContext* top = nullptr;
};

namespace {

constexpr std::uint32_t fourCC(const char (&name)[5]) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(name[0])) << 24 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(name[1])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(name[2])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(name[3]));
}

std::uint32_t bigEndian32(const std::uint8_t* bytes) {
    return static_cast<std::uint32_t>(bytes[0]) << 24 | static_cast<std::uint32_t>(bytes[1]) << 16 |
           static_cast<std::uint32_t>(bytes[2]) << 8 | bytes[3];
}

// Follows an MP4's boxes through the bytes of a connection as they are read, at the offsets the boxes' own
// sizes give, to count the samples its sample tables and track runs declare. Only box headers are looked
// at, so the media's bytes between them are never taken for a box; a connection whose first bytes are no
// MP4 box, or whose reads leave the boxes' order, is followed no further.
class Mp4Boxes {
  public:
    // Takes `size` bytes read at `at` of the connection; returns the samples declared in them.
    std::int64_t take(std::int64_t at, const std::uint8_t* bytes, int size) {
        std::int64_t samples = 0;
        for (int i = 0; i < size && !lost_;) {
            const std::int64_t here = at + i;
            const bool inTable = tableNext_ < tableEnd_;
            if (inTable && here == tableNext_) {
                samples += takeChunkEntryByte(bytes[i]);
            }
            if (have_ == 0 && here < next_) {
                // The demuxer reads a chunk table on past its box when its count says so: those bytes are
                // entries to it, and boxes too when it goes back to read on.
                std::int64_t skip = next_ - here;
                if (inTable && tableNext_ > here) {
                    skip = std::min(skip, tableNext_ - here);
                }
                i += static_cast<int>(std::min<std::int64_t>(skip, size - i));
                continue;
            }
            if (here != next_ + have_) {
                // A read past a header it skipped: the demuxer went its own way.
                lost_ = true;
                break;
            }
            head_[have_++] = bytes[i++];
            if (std::int64_t declared = 0; headerComplete(declared)) {
                samples += declared;
            }
        }
        return samples;
    }

  private:
    // Bytes of a box past its header that tell what it declares: a table's sample size and count, a track
    // run's count, a handler's type.
    static int fieldsOf(std::uint32_t type) {
        if (type == fourCC("stsz") || type == fourCC("stz2") || type == fourCC("hdlr")) {
            return 12;
        }
        if (type == fourCC("trun") || type == fourCC("stsc") || type == fourCC("stco") ||
            type == fourCC("co64")) {
            return 8;
        }
        return 0;
    }

    // The boxes on the way to a sample table or a track run.
    static bool isContainer(std::uint32_t type) {
        constexpr std::uint32_t kContainers[] = {fourCC("moov"), fourCC("trak"), fourCC("mdia"),
                                                 fourCC("minf"), fourCC("stbl"), fourCC("moof"),
                                                 fourCC("traf")};
        return std::find(std::begin(kContainers), std::end(kContainers), type) != std::end(kContainers);
    }

    // Once the header at next_ is whole, moves on past it; `declared` gets the samples it declares.
    bool headerComplete(std::int64_t& declared) {
        if (have_ < 8) {
            return false;
        }
        const std::uint32_t size32 = bigEndian32(head_);
        const std::uint32_t type = bigEndian32(head_ + 4);
        const int headerSize = size32 == 1 ? 16 : 8;
        if (have_ < headerSize) {
            return false;
        }
        if (have_ == 8 &&
            !std::all_of(head_ + 4, head_ + 8, [](std::uint8_t c) { return c >= 0x20 && c < 0x7f; })) {
            // No box: the connection holds no MP4, or the demuxer reads it otherwise.
            lost_ = true;
            return false;
        }
        const std::int64_t start = next_;
        const std::int64_t room =
            (ends_.empty() ? std::numeric_limits<std::int64_t>::max() : ends_.back()) - start;
        std::uint64_t size = size32;
        if (size32 == 1) {
            size = static_cast<std::uint64_t>(bigEndian32(head_ + 8)) << 32 | bigEndian32(head_ + 12);
        }
        // Sizes as the demuxer takes them: 0 and one past its box's end run to that end.
        if (size32 == 0 || size > static_cast<std::uint64_t>(room)) {
            size = static_cast<std::uint64_t>(room);
        }
        const int fieldBytes =
            size >= static_cast<std::uint64_t>(headerSize + fieldsOf(type)) ? fieldsOf(type) : 0;
        if (have_ < headerSize + fieldBytes) {
            return false;
        }
        have_ = 0;
        if (size < static_cast<std::uint64_t>(headerSize)) {
            // Too small to hold its header: the demuxer leaves the box it is in.
            next_ = start + room;
            closeEnded();
            return true;
        }
        const std::uint8_t* fields = head_ + headerSize;
        if (type == fourCC("trak")) {
            startTrack();
        } else if (fieldBytes > 0 && (type == fourCC("stco") || type == fourCC("co64"))) {
            chunks_ = bigEndian32(fields + 4);
            declared = chargeSoundChunks();
        } else if (fieldBytes > 0 && type == fourCC("stsc") && handler_ != fourCC("vide")) {
            tableStart_ = start + headerSize + fieldBytes;
            tableNext_ = tableStart_;
            tableEnd_ = tableStart_ + std::int64_t{bigEndian32(fields + 4)} * kChunkEntryBytes;
        } else if (fieldBytes > 0 && type == fourCC("hdlr")) {
            // As the demuxer takes a handler: the data handler of a QuickTime file changes nothing.
            std::uint32_t handler = bigEndian32(fields + 8);
            if (handler == fourCC("vide") || handler == fourCC("soun") || handler == fourCC("m1a ")) {
                handler_ = handler == fourCC("vide") ? handler : fourCC("soun");
            }
        } else if (fieldBytes > 0 && type == fourCC("stsz")) {
            // A table of sizes is read, and so counted, byte by byte; one size for all declares its count in
            // four bytes. Sound of one size is indexed a chunk at a time, not a sample.
            if (bigEndian32(fields + 4) != 0 && handler_ != fourCC("soun")) {
                declared = bigEndian32(fields + 8);
            }
        } else if (fieldBytes > 0 && (type == fourCC("stz2") || type == fourCC("trun"))) {
            // A compact table takes four or eight bits a sample, a track run as few as none.
            declared = bigEndian32(fields + (type == fourCC("trun") ? 4 : 8));
        }
        const std::int64_t end = start + static_cast<std::int64_t>(size);
        if (isContainer(type)) {
            ends_.push_back(end);
            next_ = start + headerSize;
        } else {
            next_ = end;
        }
        closeEnded();
        return true;
    }

    void startTrack() {
        handler_ = 0;
        chunks_ = 0;
        mostPerChunk_ = 0;
        charged_ = 0;
        tableNext_ = tableEnd_ = 0;
    }

    // Sound of one size is indexed by pieces of its chunks, of no fewer than 160 samples each (a frame of
    // GSM; 1024 for most), so its entries are at most its chunks times its largest chunk over 160; charged
    // as the chunk count and the chunk table arrive, in either order, for every track that may be sound
    // (the demuxer takes one of no handler for sound by its sample description).
    std::int64_t chargeSoundChunks() {
        if (handler_ == fourCC("vide")) {
            return 0;
        }
        const std::int64_t entries = chunks_ * ((mostPerChunk_ + kLeastPiece - 1) / kLeastPiece);
        const std::int64_t more = std::max<std::int64_t>(0, entries - charged_);
        charged_ += more;
        return more;
    }

    // An entry of a chunk table: its first chunk, its samples a chunk, its description.
    std::int64_t takeChunkEntryByte(std::uint8_t byte) {
        const std::int64_t within = (tableNext_ - tableStart_) % kChunkEntryBytes;
        ++tableNext_;
        if (within < 4 || within >= 8) {
            return 0;
        }
        perChunk_ = perChunk_ << 8 | byte;
        if (within < 7) {
            return 0;
        }
        mostPerChunk_ = std::max(mostPerChunk_, perChunk_);
        perChunk_ = 0;
        return chargeSoundChunks();
    }

    void closeEnded() {
        while (!ends_.empty() && next_ >= ends_.back()) {
            ends_.pop_back();
        }
    }

    std::int64_t next_ = 0;
    // Where each box the reads are inside ends, the innermost last.
    std::vector<std::int64_t> ends_;
    std::uint8_t head_[28] = {};
    int have_ = 0;
    bool lost_ = false;
    // Of the track being read: its handler, and for sound its chunks, their largest count of samples, and
    // the index entries charged for them; where its chunk table's entries lie.
    static constexpr std::int64_t kChunkEntryBytes = 12;
    static constexpr std::int64_t kLeastPiece = 160;
    std::uint32_t handler_ = 0;
    std::int64_t chunks_ = 0;
    std::int64_t mostPerChunk_ = 0;
    std::int64_t perChunk_ = 0;
    std::int64_t charged_ = 0;
    std::int64_t tableStart_ = 0;
    std::int64_t tableNext_ = 0;
    std::int64_t tableEnd_ = 0;
};

// Counts the playlists a master playlist names as its bytes are read: each variant, and each rendition with
// an address of its own. The demuxer keeps some 11 KB for each and, before it opens any, spends time on
// every pair of them.
class PlaylistTags {
  public:
    int take(const std::uint8_t* bytes, int size) {
        int named = 0;
        for (int i = 0; i < size; ++i) {
            const char c = static_cast<char>(bytes[i]);
            if (c == '\n' || c == '\r') {
                line_.clear();
                rendition_ = false;
                recent_ = 0;
                continue;
            }
            if (rendition_) {
                recent_ = recent_ << 8 | bytes[i];
                if (recent_ == fourCC("URI=")) {
                    ++named;
                    rendition_ = false;
                }
            } else if (line_.size() < kVariant.size()) {
                line_ += c;
                if (line_ == kVariant) {
                    ++named;
                } else if (line_ == kRendition) {
                    rendition_ = true;
                }
            }
        }
        return named;
    }

  private:
    static constexpr std::string_view kVariant = "#EXT-X-STREAM-INF:";
    static constexpr std::string_view kRendition = "#EXT-X-MEDIA:";
    // The start of the line, as far as it tells a tag.
    std::string line_;
    bool rendition_ = false;
    std::uint32_t recent_ = 0;
};

// A connection of the input: its reads pass through here to be counted.
struct CountedIO {
    AVIOContext* inner = nullptr;
    MediaInput::Counters* counters = nullptr;
    // The last three bytes read, for a start code across two reads.
    std::uint32_t window = 0xffffff;
    std::int64_t position = 0;
    Mp4Boxes boxes;
    PlaylistTags playlists;
};

int countedRead(void* opaque, std::uint8_t* buffer, int size) {
    auto* io = static_cast<CountedIO*>(opaque);
    MediaInput::Counters& counters = *io->counters;
    if (!counters.refusal.empty()) {
        return AVERROR_INVALIDDATA;
    }
    int got = avio_read_partial(io->inner, buffer, size);
    if (got == 0) {
        return AVERROR_EOF;
    }
    if (got < 0) {
        return got;
    }
    const std::int64_t at = io->position;
    io->position += got;
    counters.bytes += got;
    if (!counters.probing) {
        return got;
    }
    counters.probeBytes += got;
    std::uint32_t window = io->window;
    for (int i = 0; i < got; ++i) {
        window = ((window << 8) | buffer[i]) & 0xffffff;
        counters.startCodes += window == 1 ? 1 : 0;
    }
    io->window = window;
    counters.samples += io->boxes.take(at, buffer, got);
    counters.playlists += io->playlists.take(buffer, got);
    if (counters.startCodes > MediaInput::kProbeStartCodes) {
        counters.refusal = "more NAL units than can be inspected";
    } else if (counters.probeBytes > MediaInput::kProbeReadBytes) {
        counters.refusal = "more bytes than can be inspected";
    } else if (counters.samples > MediaInput::kProbeSamples) {
        counters.refusal = "more samples than can be inspected";
    } else if (counters.playlists > MediaInput::kProbeConnections) {
        // Each is read on a connection of its own.
        counters.refusal = "more playlists than can be inspected";
    }
    return counters.refusal.empty() ? got : AVERROR_INVALIDDATA;
}

std::int64_t countedSeek(void* opaque, std::int64_t offset, int whence) {
    auto* io = static_cast<CountedIO*>(opaque);
    if (whence & AVSEEK_SIZE) {
        return avio_size(io->inner);
    }
    std::int64_t at = avio_seek(io->inner, offset, whence & ~AVSEEK_FORCE);
    if (at >= 0) {
        io->position = at;
    }
    io->window = 0xffffff;
    return at;
}

int openCounted(MediaInput::Counters& counters, AVIOContext** io, const char* url, int flags,
                const AVIOInterruptCB* interrupt, AVDictionary** options) {
    if (counters.probing && ++counters.connections > MediaInput::kProbeConnections) {
        counters.refusal = "more connections than can be inspected";
    }
    if (!counters.refusal.empty()) {
        return AVERROR_INVALIDDATA;
    }
    AVDictionary* own = nullptr;
    AVDictionary** settings = options ? options : &own;
    av_dict_set(settings, "rw_timeout", kReadTimeoutMicroseconds, AV_DICT_DONT_OVERWRITE);
    AVIOContext* inner = nullptr;
    int result = avio_open2(&inner, url, flags, interrupt, settings);
    av_dict_free(&own);
    if (result < 0) {
        return result;
    }
    auto* counted = new CountedIO;
    counted->inner = inner;
    counted->counters = &counters;
    auto* buffer = static_cast<std::uint8_t*>(av_malloc(kBufferBytes));
    AVIOContext* outer =
        buffer ? avio_alloc_context(buffer, kBufferBytes, 0, counted, countedRead, nullptr, countedSeek)
               : nullptr;
    if (!outer) {
        av_free(buffer);
        avio_close(inner);
        delete counted;
        return AVERROR(ENOMEM);
    }
    outer->seekable = inner->seekable;
    *io = outer;
    return 0;
}

void closeCounted(AVIOContext* io) {
    if (!io) {
        return;
    }
    auto* counted = static_cast<CountedIO*>(io->opaque);
    avio_close(counted->inner);
    delete counted;
    av_freep(&io->buffer);
    avio_context_free(&io);
}

int mediaInputOpenIO(AVFormatContext* format, AVIOContext** io, const char* url, int flags,
                     AVDictionary** options) {
    return openCounted(*static_cast<MediaInput::Counters*>(format->opaque), io, url, flags,
                       &format->interrupt_callback, options);
}

int mediaInputCloseIO(AVFormatContext*, AVIOContext* io) {
    closeCounted(io);
    return 0;
}

std::atomic<bool> everyInputStopped{false};

int mediaInputInterrupted(void* opaque) {
    if (everyInputStopped.load(std::memory_order_relaxed)) {
        return 1;
    }
    auto& counters = *static_cast<MediaInput::Counters*>(opaque);
    // Once refused, nothing more is read.
    if (!counters.refusal.empty()) {
        return 1;
    }
    if (counters.probing && Clock::now() > counters.probeDeadline) {
        counters.probeExpired = true;
        return 1;
    }
    return (*counters.stopped)() ? 1 : 0;
}

}  // namespace

std::string MediaInput::errorText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

MediaInput::MediaInput(std::function<bool()> stopped)
    : stopped_(std::move(stopped)), counters_(std::make_unique<Counters>()) {
    counters_->stopped = &stopped_;
    // Failures reach the players as states; the library's own chatter would only clutter the log.
    static std::once_flag quiet;
    std::call_once(quiet, [] { av_log_set_level(AV_LOG_FATAL); });
}

MediaInput::~MediaInput() {
    if (opened_) {
        avformat_close_input(&format_);
    } else {
        avformat_free_context(format_);
    }
    closeCounted(counters_->top);
}

void MediaInput::stopAll() {
    everyInputStopped = true;
}

std::int64_t MediaInput::stampAt(int stream, double seconds) const {
    // Microseconds: about 290,000 years, where a double of the time still converts.
    constexpr double kMostStamp = 0x1p62;
    double micros = std::floor((start() + seconds) * AV_TIME_BASE);
    micros = std::isnan(micros) ? 0 : std::clamp(micros, -kMostStamp, kMostStamp);
    return av_rescale_q_rnd(static_cast<std::int64_t>(micros), AV_TIME_BASE_Q,
                            format_->streams[stream]->time_base, AV_ROUND_DOWN);
}

double MediaInput::secondsAt(int stream, std::int64_t stamp) const {
    return static_cast<double>(stamp) * av_q2d(format_->streams[stream]->time_base) - start();
}

bool MediaInput::endedBy(int result) const {
    return result == AVERROR_EOF || (format_->pb && avio_feof(format_->pb));
}

std::int64_t MediaInput::bytes() const {
    return counters_->bytes.load();
}

std::string MediaInput::open(const std::string& url) {
    Counters& counters = *counters_;
    counters.probing = true;
    counters.probeDeadline = Clock::now() + kProbeTime;
    format_ = avformat_alloc_context();
    if (!format_) {
        return "out of memory";
    }
    format_->interrupt_callback.callback = mediaInputInterrupted;
    format_->interrupt_callback.opaque = &counters;
    format_->opaque = &counters;
    format_->io_open = mediaInputOpenIO;
    format_->io_close2 = mediaInputCloseIO;
    format_->probesize = kProbeBytes;
    format_->max_analyze_duration = static_cast<std::int64_t>(kProbeSeconds * AV_TIME_BASE);
    format_->codec_whitelist = av_strdup(probeDecoders());
    format_->max_streams = kProbeStreams;
    auto failed = [&](int code) {
        counters.probing = false;
        if (!counters.refusal.empty()) {
            return counters.refusal;
        }
        if (counters.probeExpired) {
            return std::string("the media did not open within the time allowed");
        }
        return MediaInput::errorText(code);
    };
    // The first connection is the input's own, so that a failed open leaves it to be closed here, as
    // every other one is.
    int result = openCounted(counters, &counters.top, url.c_str(), AVIO_FLAG_READ,
                             &format_->interrupt_callback, nullptr);
    if (result < 0) {
        return failed(result);
    }
    format_->pb = counters.top;
    format_->flags |= AVFMT_FLAG_CUSTOM_IO;
    AVDictionary* options = nullptr;
    // HLS would keep a segment's connection for the next one, which only its own kind of connection allows.
    av_dict_set(&options, "http_persistent", "0", 0);
    result = avformat_open_input(&format_, url.c_str(), nullptr, &options);
    av_dict_free(&options);
    if (result < 0) {
        // A failed open frees the context itself.
        format_ = nullptr;
        return failed(result);
    }
    opened_ = true;
    // The inspection decodes a few pictures of each stream: their size is held to what a picture is ever
    // decoded at, or a header claiming a huge one would cost its memory here.
    std::vector<AVDictionary*> probing(format_->nb_streams, nullptr);
    for (AVDictionary*& each : probing) {
        av_dict_set_int(&each, "max_pixels", VideoFrameDecoder::kMostPixels, 0);
    }
    result = avformat_find_stream_info(format_, probing.empty() ? nullptr : probing.data());
    for (AVDictionary*& each : probing) {
        av_dict_free(&each);
    }
    // A read refused or stopped ends the inspection as the end of the media would.
    if (result < 0 || !counters.refusal.empty() || counters.probeExpired) {
        return failed(result);
    }
    counters.probing = false;
    return {};
}

double MediaInput::start() const {
    return format_->start_time == AV_NOPTS_VALUE ? 0.0
                                                 : static_cast<double>(format_->start_time) / AV_TIME_BASE;
}

double MediaInput::duration() const {
    if (format_->duration == AV_NOPTS_VALUE || format_->duration <= 0) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    return static_cast<double>(format_->duration) / AV_TIME_BASE;
}

namespace {

// The length of the NAL units' length fields of a stream in length-prefixed form, 0 for start codes.
int nalLengthSize(const AVCodecParameters& codec) {
    const std::uint8_t* extra = codec.extradata;
    int size = codec.extradata_size;
    if (!extra || size < 1 || extra[0] != 1) {
        return 0;
    }
    if (codec.codec_id == AV_CODEC_ID_H264) {
        return size >= 5 ? (extra[4] & 3) + 1 : 0;
    }
    return size >= 23 ? (extra[21] & 3) + 1 : 0;
}

}  // namespace

bool mediaPacketWithinBounds(const AVCodecParameters& codec, const AVPacket& packet) {
    if (packet.size > MediaInput::kMostPacketBytes) {
        return false;
    }
    if (codec.codec_id != AV_CODEC_ID_H264 && codec.codec_id != AV_CODEC_ID_HEVC) {
        return true;
    }
    const std::uint8_t* bytes = packet.data;
    const int size = bytes ? packet.size : 0;
    int units = 0;
    if (int lengthSize = nalLengthSize(codec); lengthSize > 0) {
        for (int at = 0; at + lengthSize <= size; ++units) {
            if (units >= MediaInput::kMostNalUnits) {
                return false;
            }
            std::uint32_t length = 0;
            for (int i = 0; i < lengthSize; ++i) {
                length = (length << 8) | bytes[at + i];
            }
            at += lengthSize;
            if (length > static_cast<std::uint32_t>(size - at)) {
                break;
            }
            at += static_cast<int>(length);
        }
        return true;
    }
    std::uint32_t window = 0xffffff;
    for (int i = 0; i < size; ++i) {
        window = ((window << 8) | bytes[i]) & 0xffffff;
        if (window == 1 && ++units > MediaInput::kMostNalUnits) {
            return false;
        }
    }
    return true;
}
