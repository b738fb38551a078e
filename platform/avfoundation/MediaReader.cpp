#include "platform/avfoundation/MediaReader.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
}

#include "platform/avfoundation/MediaInput.h"

namespace {

// The stream the players follow: the video, else the sound, else the first; -1 for none.
int followedStream(AVFormatContext* format) {
    int stream = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (stream < 0) {
        stream = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    }
    if (stream < 0 && format->nb_streams > 0) {
        stream = 0;
    }
    return stream;
}

// Where a seek put the demuxer: the playback position, the span of media read while finding it, and
// how reading ended if it did.
struct MediaLanding {
    double at = 0;
    double bufferedEnd = 0;
    bool endOfStream = false;
    // The error that stopped reading, 0 for none.
    int error = 0;
};

// Demuxers differ in where a seek leaves them: one with an index stops at the key frame before the
// time asked, HLS at the first key frame whose decoding time reaches it, which B-frames and the
// audio's earlier start put after a key frame shown at that very time. So the demuxer is only asked
// for a place to start reading from, moved further back until the first key frame read is not after
// the target, and the packets then read (nothing is decoded) tell where the key frames are.
class MediaSeeker {
  public:
    MediaSeeker(const MediaInput& input, int stream, double duration, AVPacket* packet)
        : input_(input),
          format_(input.format()),
          stream_(stream),
          duration_(duration),
          packet_(packet),
          timeBase_(format_->streams[stream]->time_base) {}

    // Lands on the last key frame at or before `target` when it is no more than `before` earlier, else on
    // the first key frame after it within `after`, else on the target itself. At or past the end of the
    // media it lands on the end.
    MediaLanding land(double target, double before, double after) {
        MediaLanding landing;
        if (!std::isnan(duration_) && target >= duration_) {
            landing.at = duration_;
            landing.bufferedEnd = duration_;
            landing.endOfStream = true;
            return landing;
        }
        const double earliest = target - before;
        const double latest = std::isnan(duration_) ? target + after : std::min(target + after, duration_);
        Scan scan;
        for (double back = 0;; back = back == 0 ? kFirstStepBack : back * 2) {
            double from = std::max(0.0, target - back);
            if (!seekTo(from)) {
                // A demuxer that cannot seek is read on from where it is.
                scan = read(target, earliest, latest, false);
                break;
            }
            scan = read(target, earliest, latest, from > 0);
            if (!std::isnan(scan.keyAtOrBefore) || from <= 0 || scan.error != 0 || scan.endOfStream) {
                break;
            }
        }
        if (!std::isnan(scan.keyAtOrBefore) && scan.keyAtOrBefore >= earliest - kSameTime) {
            landing.at = scan.keyAtOrBefore;
        } else if (!std::isnan(scan.keyAfter)) {
            landing.at = scan.keyAfter;
        } else {
            landing.at = target;
        }
        landing.at = std::max(0.0, landing.at);
        landing.bufferedEnd = std::max(landing.at, scan.end);
        landing.endOfStream = scan.endOfStream;
        landing.error = scan.error;
        if (scan.endOfStream && !std::isnan(duration_)) {
            landing.bufferedEnd = std::max(landing.bufferedEnd, duration_);
        }
        return landing;
    }

  private:
    // Times within this count as the same (timestamps are rounded to their time base).
    static constexpr double kSameTime = 1e-3;
    static constexpr double kFirstStepBack = 1;

    struct Scan {
        double keyAtOrBefore = std::numeric_limits<double>::quiet_NaN();
        double keyAfter = std::numeric_limits<double>::quiet_NaN();
        double end = 0;
        bool endOfStream = false;
        int error = 0;
    };

    bool seekTo(double seconds) {
        return av_seek_frame(format_, stream_, input_.stampAt(stream_, seconds), AVSEEK_FLAG_BACKWARD) >= 0;
    }

    // Reads until no later packet can change the landing: past the target once a key frame at or before
    // it (and not too early) is known, else up to the first key frame after it or past the latest time.
    // When a look further back can follow, reading stops as soon as it is past the target with no key
    // frame at or before it.
    Scan read(double target, double earliest, double latest, bool canLookBack) {
        Scan scan;
        while (true) {
            int result = av_read_frame(format_, packet_);
            if (result < 0) {
                if (input_.endedBy(result)) {
                    scan.endOfStream = true;
                } else {
                    scan.error = result;
                }
                return scan;
            }
            bool done = false;
            if (packet_->stream_index == stream_) {
                std::int64_t shown = packet_->pts != AV_NOPTS_VALUE ? packet_->pts : packet_->dts;
                std::int64_t decoded = packet_->dts != AV_NOPTS_VALUE ? packet_->dts : shown;
                if (shown != AV_NOPTS_VALUE) {
                    double at = input_.secondsAt(stream_, shown);
                    double order = input_.secondsAt(stream_, decoded);
                    scan.end = std::max(
                        scan.end, at + std::max<std::int64_t>(packet_->duration, 0) * av_q2d(timeBase_));
                    if (packet_->flags & AV_PKT_FLAG_KEY) {
                        if (at <= target + kSameTime) {
                            scan.keyAtOrBefore =
                                std::isnan(scan.keyAtOrBefore) ? at : std::max(scan.keyAtOrBefore, at);
                        } else if (at <= latest + kSameTime && std::isnan(scan.keyAfter)) {
                            scan.keyAfter = at;
                        }
                    }
                    // Later packets show no earlier than this one decodes.
                    bool pastTarget = order > target + kSameTime;
                    bool keyBeforeFits =
                        !std::isnan(scan.keyAtOrBefore) && scan.keyAtOrBefore >= earliest - kSameTime;
                    done = pastTarget && (keyBeforeFits || !std::isnan(scan.keyAfter) || order > latest ||
                                          (canLookBack && std::isnan(scan.keyAtOrBefore)));
                }
            }
            av_packet_unref(packet_);
            if (done) {
                return scan;
            }
        }
    }

    const MediaInput& input_;
    AVFormatContext* format_;
    int stream_;
    double duration_;
    AVPacket* packet_;
    AVRational timeBase_;
};

}  // namespace

MediaReader::Probe MediaReader::probe(const std::string& url, const std::atomic<bool>* cancelled) {
    Probe probe;
    MediaInput input([cancelled] { return cancelled && cancelled->load(); });
    std::string failure = input.open(url);
    if (!failure.empty()) {
        probe.failure = failure;
        return probe;
    }
    probe.opened = true;
    probe.playable = followedStream(input.format()) >= 0;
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
    MediaInput input([this] { return cancelled_.load(); });
    std::string failure = input.open(url_);
    const int stream = failure.empty() ? followedStream(input.format()) : -1;
    {
        std::lock_guard lock(mutex_);
        if (!failure.empty() || stream < 0) {
            state_.failed = true;
            state_.failure = failure.empty() ? "no stream to play" : failure;
        } else {
            state_.opened = true;
            state_.duration = input.duration();
        }
    }
    changed_();
    if (!failure.empty() || stream < 0) {
        return;
    }

    AVFormatContext* format = input.format();
    const AVRational timeBase = format->streams[stream]->time_base;
    AVPacket* packet = av_packet_alloc();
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
            std::uint64_t landingFor = state_.seekRequested;
            double duration = state_.duration;
            lock.unlock();
            MediaLanding landing = MediaSeeker(input, stream, duration, packet).land(target, before, after);
            lock.lock();
            if (cancelled_) {
                break;
            }
            state_.bytesTransferred = input.bytes();
            state_.endOfStream = landing.endOfStream;
            state_.failed = landing.error != 0;
            state_.failure = landing.error != 0 ? input.failureOf(landing.error) : std::string();
            state_.bufferedStart = landing.at;
            state_.bufferedEnd = landing.bufferedEnd;
            state_.seekLanded = landingFor;
            state_.landing = landing.at;
            lock.unlock();
            changed_();
            continue;
        }
        lock.unlock();

        int result = av_read_frame(format, packet);
        lock.lock();
        if (cancelled_) {
            break;
        }
        state_.bytesTransferred = input.bytes();
        if (result < 0) {
            if (input.endedBy(result)) {
                state_.endOfStream = true;
                if (!std::isnan(state_.duration)) {
                    state_.bufferedEnd = std::max(state_.bufferedEnd, state_.duration);
                }
            } else {
                state_.failed = true;
                state_.failure = input.failureOf(result);
            }
        } else {
            if (packet->stream_index == stream) {
                std::int64_t stamp = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
                if (stamp != AV_NOPTS_VALUE) {
                    double at = std::max(0.0, input.secondsAt(stream, stamp));
                    double end = at + std::max<std::int64_t>(packet->duration, 0) * av_q2d(timeBase);
                    state_.bufferedEnd = std::max(state_.bufferedEnd, end);
                }
            }
            av_packet_unref(packet);
        }
        lock.unlock();
        changed_();
    }
    av_packet_free(&packet);
}
