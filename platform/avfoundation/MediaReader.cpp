#include "platform/avfoundation/MediaReader.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libavutil/error.h>
#include <libavutil/log.h>
}

// Every byte the demuxer reads passes through contexts opened here (the playlist and each segment of
// HLS), so their counters add up to what was transferred.
struct MediaReader::Context {
    std::vector<AVIOContext*> open;
    std::int64_t closedBytes = 0;

    std::int64_t bytes() const {
        std::int64_t total = closedBytes;
        for (const AVIOContext* io : open) {
            total += io->bytes_read;
        }
        return total;
    }
};

namespace {

// Network reads that see no data for this long fail instead of waiting for ever.
constexpr const char* kReadTimeoutMicroseconds = "30000000";

int mediaReaderInterrupted(void* opaque) {
    return static_cast<const std::atomic<bool>*>(opaque)->load() ? 1 : 0;
}

int mediaReaderOpenIO(AVFormatContext* format, AVIOContext** io, const char* url, int flags,
                      AVDictionary** options) {
    int result = avio_open2(io, url, flags, &format->interrupt_callback, options);
    if (result >= 0) {
        static_cast<MediaReader::Context*>(format->opaque)->open.push_back(*io);
    }
    return result;
}

int mediaReaderCloseIO(AVFormatContext* format, AVIOContext* io) {
    auto* context = static_cast<MediaReader::Context*>(format->opaque);
    auto found = std::find(context->open.begin(), context->open.end(), io);
    if (found != context->open.end()) {
        context->closedBytes += io->bytes_read;
        context->open.erase(found);
    }
    return avio_close(io);
}

std::string mediaReaderErrorText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// An opened and inspected input with its byte counters; closed with the object.
class MediaInput {
  public:
    MediaInput(MediaReader::Context& context, const std::atomic<bool>* cancelled) {
        // Failures reach the players as states; the library's own chatter would only clutter the log.
        static std::once_flag quiet;
        std::call_once(quiet, [] { av_log_set_level(AV_LOG_FATAL); });
        format_ = avformat_alloc_context();
        if (cancelled) {
            format_->interrupt_callback.callback = mediaReaderInterrupted;
            format_->interrupt_callback.opaque = const_cast<std::atomic<bool>*>(cancelled);
        }
        format_->opaque = &context;
        format_->io_open = mediaReaderOpenIO;
        format_->io_close2 = mediaReaderCloseIO;
        context_ = &context;
    }
    ~MediaInput() {
        if (opened_) {
            avformat_close_input(&format_);
        } else {
            avformat_free_context(format_);
        }
        context_->open.clear();
    }
    MediaInput(const MediaInput&) = delete;
    MediaInput& operator=(const MediaInput&) = delete;

    // Empty on success, else the reason.
    std::string open(const std::string& url) {
        AVDictionary* options = nullptr;
        av_dict_set(&options, "rw_timeout", kReadTimeoutMicroseconds, 0);
        int result = avformat_open_input(&format_, url.c_str(), nullptr, &options);
        av_dict_free(&options);
        if (result < 0) {
            // A failed open frees the context itself.
            format_ = nullptr;
            context_->open.clear();
            return mediaReaderErrorText(result);
        }
        opened_ = true;
        result = avformat_find_stream_info(format_, nullptr);
        if (result < 0) {
            return mediaReaderErrorText(result);
        }
        stream_ = av_find_best_stream(format_, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        if (stream_ < 0) {
            stream_ = av_find_best_stream(format_, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
        }
        if (stream_ < 0 && format_->nb_streams > 0) {
            stream_ = 0;
        }
        return {};
    }

    AVFormatContext* format() const { return format_; }
    int stream() const { return stream_; }
    bool playable() const { return stream_ >= 0; }
    double start() const {
        return format_->start_time == AV_NOPTS_VALUE
                   ? 0.0
                   : static_cast<double>(format_->start_time) / AV_TIME_BASE;
    }
    double duration() const {
        if (format_->duration == AV_NOPTS_VALUE || format_->duration <= 0) {
            return std::numeric_limits<double>::quiet_NaN();
        }
        return static_cast<double>(format_->duration) / AV_TIME_BASE;
    }

  private:
    AVFormatContext* format_ = nullptr;
    MediaReader::Context* context_ = nullptr;
    bool opened_ = false;
    int stream_ = -1;
};

}  // namespace

MediaReader::Probe MediaReader::probe(const std::string& url, const std::atomic<bool>* cancelled) {
    Probe probe;
    Context context;
    MediaInput input(context, cancelled);
    std::string failure = input.open(url);
    if (!failure.empty()) {
        probe.failure = failure;
        return probe;
    }
    probe.opened = true;
    probe.playable = input.playable();
    probe.duration = input.duration();
    return probe;
}

MediaReader::MediaReader(std::string url, std::function<void()> changed)
    : url_(std::move(url)), changed_(std::move(changed)) {
    thread_ = std::thread([this] { run(); });
}

MediaReader::~MediaReader() {
    {
        std::lock_guard lock(mutex_);
        cancelled_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

MediaReader::State MediaReader::state() const {
    std::lock_guard lock(mutex_);
    return state_;
}

std::uint64_t MediaReader::seek(double target, double before, double after) {
    std::uint64_t number;
    {
        std::lock_guard lock(mutex_);
        seekPending_ = true;
        seekTarget_ = std::max(0.0, target);
        seekBefore_ = std::max(0.0, before);
        seekAfter_ = std::max(0.0, after);
        number = ++state_.seekRequested;
    }
    wake_.notify_all();
    return number;
}

void MediaReader::setPlayhead(double seconds) {
    {
        std::lock_guard lock(mutex_);
        playhead_ = seconds;
    }
    wake_.notify_all();
}

void MediaReader::waitForWork(std::unique_lock<std::mutex>& lock) {
    wake_.wait(lock, [this] {
        bool idle = state_.endOfStream || state_.failed || state_.bufferedEnd - playhead_ > kReadAhead;
        return cancelled_ || seekPending_ || !idle;
    });
}

void MediaReader::run() {
    Context context;
    MediaInput input(context, &cancelled_);
    std::string failure = input.open(url_);
    {
        std::lock_guard lock(mutex_);
        if (!failure.empty() || !input.playable()) {
            state_.failed = true;
            state_.failure = failure.empty() ? "no stream to play" : failure;
        } else {
            state_.opened = true;
            state_.duration = input.duration();
        }
    }
    changed_();
    if (!failure.empty() || !input.playable()) {
        return;
    }

    AVFormatContext* format = input.format();
    const AVRational timeBase = format->streams[input.stream()]->time_base;
    const double start = input.start();
    AVPacket* packet = av_packet_alloc();
    bool awaitingLanding = false;
    std::uint64_t landingFor = 0;
    while (true) {
        std::unique_lock lock(mutex_);
        waitForWork(lock);
        if (cancelled_) {
            break;
        }
        if (seekPending_) {
            seekPending_ = false;
            double target = seekTarget_;
            double before = seekBefore_;
            double after = seekAfter_;
            landingFor = state_.seekRequested;
            lock.unlock();
            auto at = [start](double seconds) {
                return static_cast<std::int64_t>((start + seconds) * AV_TIME_BASE);
            };
            int result =
                avformat_seek_file(format, -1, at(target - before), at(target), at(target + after), 0);
            if (result < 0) {
                result = av_seek_frame(format, -1, at(target), AVSEEK_FLAG_BACKWARD);
            }
            lock.lock();
            state_.endOfStream = false;
            state_.failed = false;
            state_.failure.clear();
            state_.bufferedStart = target;
            state_.bufferedEnd = target;
            awaitingLanding = true;
            continue;
        }
        lock.unlock();

        int result = av_read_frame(format, packet);
        lock.lock();
        if (cancelled_) {
            break;
        }
        state_.bytesTransferred = context.bytes();
        if (result < 0) {
            if (result == AVERROR_EOF || (format->pb && avio_feof(format->pb))) {
                state_.endOfStream = true;
                if (!std::isnan(state_.duration)) {
                    state_.bufferedEnd = std::max(state_.bufferedEnd, state_.duration);
                }
            } else {
                state_.failed = true;
                state_.failure = mediaReaderErrorText(result);
            }
            if (awaitingLanding) {
                awaitingLanding = false;
                state_.seekLanded = landingFor;
                state_.landing = state_.bufferedStart;
            }
        } else {
            if (packet->stream_index == input.stream()) {
                std::int64_t stamp = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
                if (stamp != AV_NOPTS_VALUE) {
                    double at = std::max(0.0, stamp * av_q2d(timeBase) - start);
                    double end = at + std::max<std::int64_t>(packet->duration, 0) * av_q2d(timeBase);
                    if (awaitingLanding) {
                        awaitingLanding = false;
                        state_.bufferedStart = at;
                        state_.bufferedEnd = end;
                        state_.seekLanded = landingFor;
                        state_.landing = at;
                    } else {
                        state_.bufferedEnd = std::max(state_.bufferedEnd, end);
                    }
                }
            }
            av_packet_unref(packet);
        }
        lock.unlock();
        changed_();
    }
    av_packet_free(&packet);
}
