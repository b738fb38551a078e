#include "platform/avfoundation/VideoFrameDecoder.h"

#include "platform/avfoundation/MediaInput.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

namespace {

using Clock = std::chrono::steady_clock;

// Times within this count as the same (timestamps are rounded to their time base).
constexpr double kSameTime = 1e-3;
// How much further back each new look for a key frame starts, when the demuxer landed after the time.
constexpr double kFirstStepBack = 1;
constexpr int kLooksBack = 4;

// A size the probe did not find is left to the decoder, which holds to the same bound.
bool isTooLarge(int width, int height) {
    return width > VideoFrameDecoder::kLargestSide || height > VideoFrameDecoder::kLargestSide ||
           static_cast<std::int64_t>(width) * height > VideoFrameDecoder::kMostPixels;
}

int clampSide(double side) {
    if (!std::isfinite(side)) {
        return 1;
    }
    return static_cast<int>(
        std::clamp(std::lround(side), 1L, static_cast<long>(VideoFrameDecoder::kLargestSide)));
}

}  // namespace

struct VideoFrameDecoder::State {
    std::string url;
    // Interrupts the demuxer's reads once passed.
    Clock::time_point deadline;
    bool broken = false;
    std::unique_ptr<MediaInput> input;
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    int stream = -1;
    AVRational timeBase{1, 1};
    AVPacket* packet = nullptr;
    // The picture shown at the last time asked for, and the one decoded after it (not shown yet).
    AVFrame* current = nullptr;
    AVFrame* ahead = nullptr;
    bool haveCurrent = false;
    bool haveAhead = false;
    double currentTime = 0;
    double aheadTime = 0;
    // The demuxer gave its last packet, and the decoder its last picture.
    bool inputEnded = false;
    bool decoderEnded = false;
    // A read was cut short by the deadline.
    bool lost = false;
    SwsContext* scaler = nullptr;
    AVFrame* scaled = nullptr;

    ~State() {
        sws_freeContext(scaler);
        av_frame_free(&scaled);
        av_frame_free(&current);
        av_frame_free(&ahead);
        av_packet_free(&packet);
        avcodec_free_context(&codec);
    }

    bool expired() const { return Clock::now() > deadline; }

    // Empty on success, else the reason.
    std::string open() {
        packet = av_packet_alloc();
        current = av_frame_alloc();
        ahead = av_frame_alloc();
        scaled = av_frame_alloc();
        if (!packet || !current || !ahead || !scaled) {
            return "out of memory";
        }
        input = std::make_unique<MediaInput>([this] { return expired(); });
        if (std::string failure = input->open(url); !failure.empty()) {
            return failure;
        }
        format = input->format();
        if (expired()) {
            return "no picture within the time allowed";
        }
        const AVCodec* decoder = nullptr;
        stream = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
        if (stream < 0 || !decoder) {
            return stream == AVERROR_DECODER_NOT_FOUND ? "no decoder for the video" : "no video";
        }
        AVStream* video = format->streams[stream];
        if (isTooLarge(video->codecpar->width, video->codecpar->height)) {
            return "a video larger than can be decoded";
        }
        // Only the video's packets are wanted from the demuxer.
        for (unsigned i = 0; i < format->nb_streams; ++i) {
            if (static_cast<int>(i) != stream) {
                format->streams[i]->discard = AVDISCARD_ALL;
            }
        }
        timeBase = video->time_base;
        codec = avcodec_alloc_context3(decoder);
        if (!codec) {
            return "out of memory";
        }
        int result = avcodec_parameters_to_context(codec, video->codecpar);
        if (result < 0) {
            return MediaInput::errorText(result);
        }
        // The pictures are small and few: threads of its own would only cost start-up.
        codec->thread_count = 1;
        // A size set in the stream itself, past the one probed, is refused by the decoder before it
        // allocates anything for it.
        codec->max_pixels = kMostPixels;
        codec->pkt_timebase = timeBase;
        result = avcodec_open2(codec, decoder, nullptr);
        return result < 0 ? MediaInput::errorText(result) : std::string();
    }

    double timeOf(const AVFrame* frame) const {
        std::int64_t stamp =
            frame->best_effort_timestamp != AV_NOPTS_VALUE ? frame->best_effort_timestamp : frame->pts;
        if (stamp == AV_NOPTS_VALUE) {
            // A picture without a time follows the one before it.
            return haveAhead ? aheadTime : currentTime;
        }
        return input->secondsAt(stream, stamp);
    }

    // Puts the demuxer where the decoding for `seconds` starts: the key frame at or before it, as far as the
    // demuxer finds one. False when it cannot seek (it is then read on from where it is).
    bool seekTo(double seconds) {
        if (av_seek_frame(format, stream, input->stampAt(stream, seconds), AVSEEK_FLAG_BACKWARD) < 0) {
            return false;
        }
        avcodec_flush_buffers(codec);
        av_frame_unref(current);
        av_frame_unref(ahead);
        haveCurrent = false;
        haveAhead = false;
        inputEnded = false;
        decoderEnded = false;
        lost = false;
        return true;
    }

    // Decodes on until the picture after `target` is known or the media ends. Empty on success (also when
    // the deadline stopped it), else the reason.
    std::string decodeTo(double target) {
        while (!(haveAhead && aheadTime > target + kSameTime) && !decoderEnded) {
            if (haveAhead) {
                std::swap(current, ahead);
                av_frame_unref(ahead);
                currentTime = aheadTime;
                haveCurrent = true;
                haveAhead = false;
            }
            int result = avcodec_receive_frame(codec, ahead);
            if (result == 0) {
                haveAhead = true;
                aheadTime = timeOf(ahead);
                continue;
            }
            if (result == AVERROR_EOF) {
                decoderEnded = true;
                break;
            }
            if (result != AVERROR(EAGAIN)) {
                return MediaInput::errorText(result);
            }
            if (expired()) {
                return {};
            }
            if (inputEnded) {
                // Drains the pictures the decoder still holds.
                avcodec_send_packet(codec, nullptr);
                continue;
            }
            result = av_read_frame(format, packet);
            if (result < 0) {
                if (expired()) {
                    // Stopped within a read: the next time is sought rather than read on from here.
                    lost = true;
                    return {};
                }
                if (input->endedBy(result)) {
                    inputEnded = true;
                    avcodec_send_packet(codec, nullptr);
                    continue;
                }
                return input->failureOf(result);
            }
            // A damaged packet is skipped, as a player shows what it can of damaged media; so is one that
            // would cost the decoder more than any picture needs.
            if (packet->stream_index == stream &&
                mediaPacketWithinBounds(*format->streams[stream]->codecpar, *packet)) {
                avcodec_send_packet(codec, packet);
            }
            av_packet_unref(packet);
        }
        if (haveAhead && aheadTime <= target + kSameTime) {
            std::swap(current, ahead);
            av_frame_unref(ahead);
            currentTime = aheadTime;
            haveCurrent = true;
            haveAhead = false;
        }
        return {};
    }

    // Empty on success, else the reason.
    std::string find(double target) {
        double known = haveAhead ? aheadTime : currentTime;
        bool decodeOn =
            haveCurrent && !lost && target >= currentTime - kSameTime && target <= known + kDecodeOnLimit;
        if (decodeOn) {
            return decodeTo(target);
        }
        // Demuxers differ in where a seek leaves them (HLS lands on the first key frame that decodes at or
        // after the time): a look further back follows when the first picture is later than the target.
        double back = 0;
        for (int look = 0; look <= kLooksBack; ++look) {
            double from = std::max(0.0, target - back);
            bool sought = seekTo(from);
            std::string failure = decodeTo(target);
            if (!failure.empty() || haveCurrent || !sought || from <= 0 || expired()) {
                return failure;
            }
            back = back == 0 ? kFirstStepBack : back * 2;
        }
        return {};
    }

    const AVFrame* shown() const {
        if (haveCurrent) {
            return current;
        }
        // The media's first picture comes after the time asked for: it is what shows there.
        return haveAhead ? ahead : nullptr;
    }
};

VideoFrameDecoder::VideoFrameDecoder(std::string url) : state_(std::make_unique<State>()) {
    state_->url = std::move(url);
}

VideoFrameDecoder::~VideoFrameDecoder() = default;

std::optional<AVVideoPicture> VideoFrameDecoder::pictureAt(double seconds, int width, int height,
                                                           std::string_view gravity, double budget,
                                                           std::string& failure) {
    State& s = *state_;
    if (s.broken) {
        failure = "the video could not be decoded";
        return std::nullopt;
    }
    if (width <= 0 || height <= 0 || !std::isfinite(seconds)) {
        failure = "no area to show the video in";
        return std::nullopt;
    }
    s.deadline =
        Clock::now() + std::chrono::microseconds(static_cast<std::int64_t>(std::max(0.0, budget) * 1e6));
    if (!s.codec) {
        failure = s.open();
        if (!failure.empty()) {
            s.broken = true;
            return std::nullopt;
        }
    }
    // A failed read or decode leaves the demuxer where nobody knows; the deadline stops only between reads.
    failure = s.find(std::max(0.0, seconds));
    if (!failure.empty()) {
        s.broken = true;
        return std::nullopt;
    }
    const AVFrame* frame = s.shown();
    if (!frame) {
        s.broken = !s.expired();
        failure = s.broken ? "no picture in the video" : "no picture within the time allowed";
        return std::nullopt;
    }
    if (frame->width <= 0 || frame->height <= 0 ||
        !sws_isSupportedInput(static_cast<AVPixelFormat>(frame->format))) {
        s.broken = true;
        failure = "a picture in a format that cannot be shown";
        return std::nullopt;
    }

    // The shape of the picture as shown: its pixels may not be square (within reason: the ratio comes
    // from the media).
    double shownWidth = frame->width;
    double shownHeight = frame->height;
    if (frame->sample_aspect_ratio.num > 0 && frame->sample_aspect_ratio.den > 0) {
        shownWidth *= std::clamp(av_q2d(frame->sample_aspect_ratio), 0.125, 8.0);
    }
    int outWidth = clampSide(width);
    int outHeight = clampSide(height);
    if (gravity == AVLayerVideoGravityResizeAspectFill) {
        double cover = std::max(outWidth / shownWidth, outHeight / shownHeight);
        // A video of a far other shape than the area is cut to a few times the area, not scaled whole.
        outWidth = std::min(clampSide(shownWidth * cover), 4 * outWidth);
        outHeight = std::min(clampSide(shownHeight * cover), 4 * outHeight);
    } else if (gravity != AVLayerVideoGravityResize) {
        double fit = std::min(outWidth / shownWidth, outHeight / shownHeight);
        outWidth = clampSide(shownWidth * fit);
        outHeight = clampSide(shownHeight * fit);
    }

    s.scaler =
        sws_getCachedContext(s.scaler, frame->width, frame->height, static_cast<AVPixelFormat>(frame->format),
                             outWidth, outHeight, AV_PIX_FMT_RGB32, SWS_BILINEAR, nullptr, nullptr, nullptr);
    av_frame_unref(s.scaled);
    s.scaled->format = AV_PIX_FMT_RGB32;
    s.scaled->width = outWidth;
    s.scaled->height = outHeight;
    if (!s.scaler || av_frame_get_buffer(s.scaled, 0) < 0) {
        failure = "the picture could not be scaled";
        return std::nullopt;
    }
    if (sws_scale(s.scaler, frame->data, frame->linesize, 0, frame->height, s.scaled->data,
                  s.scaled->linesize) != outHeight) {
        failure = "the picture could not be scaled";
        return std::nullopt;
    }
    AVVideoPicture picture;
    picture.width = outWidth;
    picture.height = outHeight;
    picture.pixels.resize(static_cast<size_t>(outWidth) * static_cast<size_t>(outHeight));
    for (int y = 0; y < outHeight; ++y) {
        const auto* row = s.scaled->data[0] + static_cast<std::ptrdiff_t>(y) * s.scaled->linesize[0];
        std::uint32_t* out = picture.pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(outWidth);
        std::memcpy(out, row, static_cast<size_t>(outWidth) * sizeof(std::uint32_t));
        // Opaque whatever the scaler wrote into the alpha byte.
        for (int x = 0; x < outWidth; ++x) {
            out[x] |= 0xff000000u;
        }
    }
    failure.clear();
    return picture;
}
