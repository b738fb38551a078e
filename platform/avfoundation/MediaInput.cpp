#include "platform/avfoundation/MediaInput.h"

#include <atomic>
#include <cmath>
#include <limits>
#include <mutex>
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
    // While inspecting: what was read, the start codes seen, and when it must have ended.
    bool probing = false;
    std::int64_t probeBytes = 0;
    int startCodes = 0;
    int connections = 0;
    Clock::time_point probeDeadline;
    bool probeExpired = false;
    // Why reading was refused, once it was.
    std::string refusal;
    AVIOContext* top = nullptr;
};

namespace {

// A connection of the input: reads pass through here to be counted.
struct CountedIO {
    AVIOContext* inner = nullptr;
    MediaInput::Counters* counters = nullptr;
    // The last three bytes read, for a start code across two reads.
    std::uint32_t window = 0xffffff;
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
    if (counters.startCodes > MediaInput::kProbeStartCodes) {
        counters.refusal = "more NAL units than can be inspected";
    } else if (counters.probeBytes > MediaInput::kProbeReadBytes) {
        counters.refusal = "more bytes than can be inspected";
    }
    return counters.refusal.empty() ? got : AVERROR_INVALIDDATA;
}

std::int64_t countedSeek(void* opaque, std::int64_t offset, int whence) {
    auto* io = static_cast<CountedIO*>(opaque);
    if (whence & AVSEEK_SIZE) {
        return avio_size(io->inner);
    }
    std::int64_t at = avio_seek(io->inner, offset, whence & ~AVSEEK_FORCE);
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
    auto* counted = new CountedIO{inner, &counters};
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
