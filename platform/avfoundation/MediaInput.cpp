#include "platform/avfoundation/MediaInput.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <map>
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
    // While inspecting: what was read, the start codes, samples (and pieces of chunks) and playlists seen,
    // and when it must have ended.
    bool probing = false;
    std::int64_t probeBytes = 0;
    int startCodes = 0;
    std::int64_t samples = 0;
    std::int64_t pieces = 0;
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

// Counts the samples an MP4 declares as its bytes are read: the demuxer makes an index entry of each before
// it reads any. It takes a box wherever the box around it is one it reads box by box (a track's edit list,
// a sample description's extensions, a track outside any movie), so every byte of the file but the media's
// own (the top-level boxes of media and free space, found by their sizes) is looked at for the boxes that
// declare samples. A connection whose first bytes are no box is no MP4.
class Mp4Samples {
  public:
    // Takes `size` bytes read at `at` of the connection; the samples declared in them, or -1 for a header
    // no inspection can follow. `pieces` grows by the pieces of chunks they declare.
    std::int64_t take(std::int64_t at, const std::uint8_t* bytes, int size, std::int64_t& pieces) {
        std::int64_t samples = 0;
        const std::int64_t charged = charged_;
        // A demuxer reads some bytes again after a seek back: they declare nothing more.
        std::vector<std::pair<std::int64_t, std::int64_t>> fresh = unread(at, at + size);
        auto next = fresh.begin();
        for (int i = 0; i < size && !none_; ++i) {
            const std::int64_t here = at + i;
            if (inMedia_ && !lost_ && have_ == 0 && here < next_) {
                i += static_cast<int>(std::min<std::int64_t>(next_ - here, size - i)) - 1;
                continue;
            }
            if (!lookedAt(here, bytes[i])) {
                continue;
            }
            while (next != fresh.end() && next->second <= here) {
                ++next;
            }
            if (next == fresh.end() || here < next->first) {
                continue;
            }
            std::int64_t declared = scan(here, bytes[i]);
            if (declared < 0) {
                return -1;
            }
            samples += declared;
        }
        pieces += charged_ - charged;
        return samples;
    }

  private:
    // The parts of [from, to) read for the first time, which are from now on read.
    std::vector<std::pair<std::int64_t, std::int64_t>> unread(std::int64_t from, std::int64_t to) {
        std::vector<std::pair<std::int64_t, std::int64_t>> parts;
        std::int64_t at = from;
        auto it = read_.upper_bound(from);
        if (it != read_.begin() && std::prev(it)->second > from) {
            --it;
        }
        for (; it != read_.end() && it->first < to; ++it) {
            if (it->first > at) {
                parts.emplace_back(at, it->first);
            }
            at = std::max(at, it->second);
        }
        if (at < to) {
            parts.emplace_back(at, to);
        }
        // Joins [from, to) with every part it touches.
        std::int64_t start = from;
        std::int64_t end = to;
        it = read_.upper_bound(from);
        if (it != read_.begin() && std::prev(it)->second >= from) {
            --it;
        }
        while (it != read_.end() && it->first <= to) {
            start = std::min(start, it->first);
            end = std::max(end, it->second);
            it = read_.erase(it);
        }
        read_[start] = end;
        return parts;
    }

    // Bytes past a box's type that tell what it declares.
    static int fieldsOf(std::uint32_t type) {
        if (type == fourCC("stsz") || type == fourCC("stz2")) {
            return 12;
        }
        if (type == fourCC("trun") || type == fourCC("stsc") || type == fourCC("stco") ||
            type == fourCC("co64")) {
            return 8;
        }
        // A compressed movie box, whose boxes would pass unseen.
        return type == fourCC("cmov") ? 0 : -1;
    }

    static bool isMedia(std::uint32_t type) {
        return type == fourCC("mdat") || type == fourCC("free") || type == fourCC("skip") ||
               type == fourCC("wide");
    }

    // Follows the top-level boxes; whether the byte at `here` is to be looked at.
    bool lookedAt(std::int64_t here, std::uint8_t byte) {
        if (lost_) {
            return true;
        }
        if (have_ == 0 && here < next_) {
            return !inMedia_;
        }
        if (here != next_ + have_) {
            // The demuxer read past a header it skipped: from here on, every byte.
            lost_ = true;
            return true;
        }
        head_[have_++] = byte;
        if (have_ < 8 || (bigEndian32(head_) == 1 && have_ < 16)) {
            return true;
        }
        if (!std::all_of(head_ + 4, head_ + 8, [](std::uint8_t c) { return c >= 0x20 && c < 0x7f; })) {
            none_ = next_ == 0;
            lost_ = true;
            return true;
        }
        const std::uint32_t size32 = bigEndian32(head_);
        const std::uint64_t size =
            size32 == 1 ? static_cast<std::uint64_t>(bigEndian32(head_ + 8)) << 32 | bigEndian32(head_ + 12)
                        : size32;
        const std::int64_t start = next_;
        const std::int64_t room = std::numeric_limits<std::int64_t>::max() - start;
        have_ = 0;
        inMedia_ = isMedia(bigEndian32(head_ + 4));
        if (size32 == 0 || size > static_cast<std::uint64_t>(room)) {
            next_ = std::numeric_limits<std::int64_t>::max();
        } else if (size < static_cast<std::uint64_t>(size32 == 1 ? 16 : 8)) {
            lost_ = true;
        } else {
            next_ = start + static_cast<std::int64_t>(size);
        }
        return true;
    }

    std::int64_t scan(std::int64_t here, std::uint8_t byte) {
        if (here != last_ + 1) {
            // A seek: nothing read before it runs on into this.
            recent_ = 0;
            known_ = 0;
            pending_ = 0;
        }
        last_ = here;
        std::int64_t declared = 0;
        if (tableNext_ < tableEnd_ && here == tableNext_) {
            takeChunkEntryByte(byte);
        }
        for (int k = 0; k < pending_;) {
            Fields& f = fields_[k];
            f.bytes[f.have++] = byte;
            if (f.have < fieldsOf(f.type)) {
                ++k;
                continue;
            }
            std::int64_t more = declaredBy(f.type, f.bytes, here);
            if (more < 0) {
                return -1;
            }
            declared += more;
            fields_[k] = fields_[--pending_];
        }
        recent_ = recent_ << 8 | byte;
        known_ = std::min(known_ + 1, 8);
        const std::uint32_t type = static_cast<std::uint32_t>(recent_);
        if (known_ == 8 && fieldsOf(type) == 0) {
            return -1;
        }
        // Types do not overlap themselves, so no more than three are ever waiting for their fields.
        if (known_ == 8 && fieldsOf(type) > 0 && pending_ < kMostPending) {
            fields_[pending_++] = Fields{type, 0, {}};
        }
        return declared;
    }

    std::int64_t declaredBy(std::uint32_t type, const std::uint8_t* f, std::int64_t here) {
        if (type == fourCC("stsz")) {
            // A table of sizes is read, and so counted, byte by byte; one size for all declares its count in
            // four bytes.
            return bigEndian32(f + 4) != 0 ? bigEndian32(f + 8) : 0;
        }
        if (type == fourCC("stz2")) {
            // Four or eight bits a sample.
            return bigEndian32(f + 8);
        }
        if (type == fourCC("trun")) {
            // As few as no bytes a sample.
            return bigEndian32(f + 4);
        }
        if (type == fourCC("stsc")) {
            // Tables that overlap are no muxer's.
            if (tableNext_ < tableEnd_) {
                return -1;
            }
            tableStart_ = here + 1;
            tableNext_ = tableStart_;
            tableEnd_ = tableStart_ + std::int64_t{bigEndian32(f + 4)} * kChunkEntryBytes;
            return 0;
        }
        chunks_ =
            std::min<std::int64_t>(chunks_ + bigEndian32(f + 4), std::numeric_limits<std::uint32_t>::max());
        chargeChunks();
        return 0;
    }

    // Sound of one size is indexed by pieces of its chunks, of no fewer than 160 samples (a frame of GSM;
    // 1024 for most), rather than by its samples: so the entries of every track are at most its chunks times
    // its largest chunk over 160, charged as the chunk counts and tables arrive, in any order.
    void chargeChunks() {
        charged_ = std::max(charged_, chunks_ * ((mostPerChunk_ + kLeastPiece - 1) / kLeastPiece));
    }

    // An entry of a chunk table: its first chunk, its samples a chunk, its description.
    void takeChunkEntryByte(std::uint8_t byte) {
        const std::int64_t within = (tableNext_ - tableStart_) % kChunkEntryBytes;
        ++tableNext_;
        if (within >= 4 && within < 8) {
            perChunk_ = perChunk_ << 8 | byte;
        }
        if (within == 7) {
            mostPerChunk_ = std::max(mostPerChunk_, perChunk_);
            perChunk_ = 0;
            chargeChunks();
        }
    }

    static constexpr int kMostPending = 4;
    static constexpr std::int64_t kChunkEntryBytes = 12;
    static constexpr std::int64_t kLeastPiece = 160;

    // The spans of the connection read so far, by where they begin.
    std::map<std::int64_t, std::int64_t> read_;
    // The top-level boxes: where the next begins, its header so far, whether the one read holds media.
    std::int64_t next_ = 0;
    std::uint8_t head_[16] = {};
    int have_ = 0;
    bool inMedia_ = false;
    bool lost_ = false;
    bool none_ = false;
    // The last bytes looked at (a box's size and type), and the boxes waiting for their fields.
    std::int64_t last_ = -2;
    std::uint64_t recent_ = 0;
    int known_ = 0;
    struct Fields {
        std::uint32_t type;
        int have;
        std::uint8_t bytes[12];
    };
    Fields fields_[kMostPending] = {};
    int pending_ = 0;
    // The chunks declared, their largest count of samples, and the index entries charged for them; where
    // the chunk table being read lies.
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
    Mp4Samples samples;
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
    // The demuxer keeps the index of every sample for as long as the input is open: a fragment or a
    // segment read while playing declares its samples as one read while inspecting does.
    const std::int64_t declared = io->samples.take(at, buffer, got, counters.pieces);
    counters.samples += std::max<std::int64_t>(declared, 0);
    if (declared < 0) {
        counters.refusal = "an MP4 header that cannot be inspected";
    } else if (counters.samples > MediaInput::kProbeSamples || counters.pieces > MediaInput::kProbeSamples) {
        counters.refusal = "more samples than can be inspected";
    }
    if (!counters.probing || !counters.refusal.empty()) {
        return counters.refusal.empty() ? got : AVERROR_INVALIDDATA;
    }
    counters.probeBytes += got;
    std::uint32_t window = io->window;
    for (int i = 0; i < got; ++i) {
        window = ((window << 8) | buffer[i]) & 0xffffff;
        counters.startCodes += window == 1 ? 1 : 0;
    }
    io->window = window;
    counters.playlists += io->playlists.take(buffer, got);
    if (counters.startCodes > MediaInput::kProbeStartCodes) {
        counters.refusal = "more NAL units than can be inspected";
    } else if (counters.probeBytes > MediaInput::kProbeReadBytes) {
        counters.refusal = "more bytes than can be inspected";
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

std::string MediaInput::failureOf(int result) const {
    return counters_->refusal.empty() ? errorText(result) : counters_->refusal;
}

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
    // A read refused for a bound met ends no media, though the playlist's own connection has ended long ago.
    return counters_->refusal.empty() && (result == AVERROR_EOF || (format_->pb && avio_feof(format_->pb)));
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
