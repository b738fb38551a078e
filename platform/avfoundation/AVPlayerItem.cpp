/*
 * Turns what a background MediaReader reports into a playback position, buffer flags and
 * notifications on the main run loop. Reader callbacks queue sync, which copies the reader's state
 * into arrived_; a repeating timer calls tick, which moves position_ forward; both, like
 * seekToTime, finish in evaluate, which derives the flags and posts the end or failure. A seek is
 * pending while its number differs from the last one landed, and meanwhile the playhead stands
 * still and buffered ranges are ignored. Pictures are decoded separately, on request, at the
 * current position.
 */
#include "platform/avfoundation/AVPlayerItem.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "platform/avfoundation/MediaReader.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"

namespace {
// Closer than this to the end of what arrived counts as having nothing left to play.
constexpr double kItemDryMargin = 0.05;
constexpr std::int32_t kItemTimescale = 1000000;
}  // namespace

std::shared_ptr<AVPlayerItem> AVPlayerItem::playerItemWithAsset(const AVURLAssetPtr& asset) {
    auto item = std::shared_ptr<AVPlayerItem>(new AVPlayerItem(asset));
    // The reader and the clock get only weak references; strong ones would form a cycle through
    // reader_ and clock_ and keep the item alive.
    std::weak_ptr<AVPlayerItem> weak = item;
    auto queued = item->syncQueued_;
    item->reader_ = std::make_unique<MediaReader>(asset ? asset->URL() : std::string(), [weak, queued] {
        if (!queued->exchange(true)) {
            RunLoop::main().post([weak, queued] {
                // Cleared before sync reads the state: a report arriving during sync then queues
                // another hop instead of being lost.
                queued->store(false);
                if (auto self = weak.lock()) {
                    self->sync();
                }
            });
        }
    });
    item->lastTick_ = RunLoop::main().now();
    item->clock_ = RunLoop::main().scheduleTimer(kClockTick, true, [weak](Timer&) {
        if (auto self = weak.lock()) {
            self->tick();
        }
    });
    return item;
}

AVPlayerItem::AVPlayerItem(AVURLAssetPtr asset)
    : asset_(std::move(asset)), syncQueued_(std::make_shared<std::atomic<bool>>(false)) {}

AVPlayerItem::~AVPlayerItem() {
    if (clock_) {
        clock_->invalidate();
    }
    reader_.reset();
    if (seekCompletion_) {
        // The completion is moved into the posted block, so it can still hear false after the item
        // is gone.
        auto completion = std::move(seekCompletion_);
        RunLoop::main().post([completion] { completion(false); });
    }
}

CMTime AVPlayerItem::currentTime() const {
    return CMTimeMakeWithSeconds(position_, kItemTimescale);
}

CMTime AVPlayerItem::duration() const {
    if (!arrived_.opened || std::isnan(arrived_.duration)) {
        return kCMTimeIndefinite;
    }
    return CMTimeMakeWithSeconds(arrived_.duration, kItemTimescale);
}

std::shared_ptr<AVPlayerItemAccessLog> AVPlayerItem::accessLog() const {
    if (!arrived_.opened) {
        return nullptr;
    }
    auto log = std::make_shared<AVPlayerItemAccessLog>();
    log->events.push_back({arrived_.bytes});
    return log;
}

std::optional<AVVideoPicture> AVPlayerItem::copyPictureAtCurrentTime(int width, int height,
                                                                     std::string_view gravity) {
    double now = RunLoop::main().now();
    if (!arrived_.opened || now < picturesRetryAt_) {
        return std::nullopt;
    }
    if (!pictures_) {
        pictures_ = std::make_unique<VideoFrameDecoder>(asset_->URL());
    }
    std::string failure;
    auto picture = pictures_->pictureAt(position_, width, height, gravity, kPictureBudget, failure);
    if (!picture) {
        std::fprintf(stderr, "AVPlayerItem: no picture of %s at %.3f s: %s\n", asset_->URL().c_str(),
                     position_, failure.c_str());
        // The next try, after a pause that keeps the drawing from waiting on every picture, starts anew.
        pictures_.reset();
        picturesRetryAt_ = now + kPictureRetry;
    }
    return picture;
}

void AVPlayerItem::seekToTime(const CMTime& time, const CMTime& toleranceBefore, const CMTime& toleranceAfter,
                              std::function<void(bool)> completion) {
    double target = CMTimeGetSeconds(time);
    // A NaN target leaves a pending seek and the position untouched; only this caller hears false.
    if (std::isnan(target)) {
        if (completion) {
            RunLoop::main().post([completion] { completion(false); });
        }
        return;
    }
    target = std::max(0.0, target);
    // The upper bound applies only once a duration is known. With 60 s of media, 75 becomes 60; -3
    // becomes 0 in either case.
    if (arrived_.opened && !std::isnan(arrived_.duration)) {
        target = std::min(target, arrived_.duration);
    }
    auto tolerance = [](const CMTime& t) {
        double seconds = CMTimeGetSeconds(t);
        return std::isnan(seconds) ? 0.0 : std::max(0.0, seconds);
    };
    // There is one completion slot. The seek replaced hears false later, from the run loop, so its
    // callback can't run in the middle of this call.
    if (seekCompletion_) {
        auto replaced = std::move(seekCompletion_);
        RunLoop::main().post([replaced] { replaced(false); });
    }
    seekCompletion_ = std::move(completion);
    seekNumber_ = reader_->seek(target, tolerance(toleranceBefore), tolerance(toleranceAfter));
    // The target stands in for the position until sync puts the real landing point there.
    position_ = target;
    reader_->setPlayhead(position_);
    // After a seek the item can reach its end or fail again, so both notifications are rearmed.
    endPosted_ = false;
    failurePosted_ = false;
    evaluate();
}

bool AVPlayerItem::seeking() const {
    return seekNumber_ != 0 && arrived_.seekLanded != seekNumber_;
}

void AVPlayerItem::setRate(double rate) {
    // Time elapsed so far is booked at the old rate before the new one takes effect; otherwise a
    // pause would drop the playback since the last tick.
    tick();
    rate_ = rate;
    lastTick_ = RunLoop::main().now();
}

void AVPlayerItem::sync() {
    MediaReader::State state = reader_->state();
    // Compared before arrived_ is overwritten, so that one landing is noticed just once.
    bool landedNow =
        seekNumber_ != 0 && state.seekLanded == seekNumber_ && arrived_.seekLanded != seekNumber_;
    arrived_.opened = state.opened;
    arrived_.failed = state.failed;
    arrived_.endOfStream = state.endOfStream;
    arrived_.duration = state.duration;
    arrived_.bytes = state.bytesTransferred;
    arrived_.seekLanded = state.seekLanded;
    // Ranges from before the last seek are stale until the demuxer lands.
    if (!seeking()) {
        arrived_.bufferedStart = state.bufferedStart;
        arrived_.bufferedEnd = state.bufferedEnd;
    }
    if (landedNow) {
        // The demuxer may land away from the target: a seek to 30 that lands at 28.4 puts the
        // playhead at 28.4.
        position_ = state.landing;
        reader_->setPlayhead(position_);
        if (seekCompletion_) {
            // Moved out first, as the completion may start another seek, which fills the same
            // slot.
            auto completion = std::move(seekCompletion_);
            completion(true);
        }
    }

    // Only a failure to open turns the status to Failed; one after opening leaves it at
    // ReadyToPlay and is told by evaluate's notification.
    if (state.opened && status_ == AVPlayerItemStatus::Unknown) {
        setStatus(AVPlayerItemStatus::ReadyToPlay);
    } else if (!state.opened && state.failed && status_ != AVPlayerItemStatus::Failed) {
        failure_ = state.failure;
        setStatus(AVPlayerItemStatus::Failed);
    }

    if (state.opened && !seeking() && arrived_.bufferedEnd > arrived_.bufferedStart) {
        std::vector<CMTimeRange> ranges{CMTimeRangeMake(
            CMTimeMakeWithSeconds(arrived_.bufferedStart, kItemTimescale),
            CMTimeMakeWithSeconds(arrived_.bufferedEnd - arrived_.bufferedStart, kItemTimescale))};
        bool same = loadedTimeRanges_.size() == 1 &&
                    loadedTimeRanges_[0].start.value == ranges[0].start.value &&
                    loadedTimeRanges_[0].duration.value == ranges[0].duration.value;
        if (!same) {
            auto old = loadedTimeRanges_;
            loadedTimeRanges_ = ranges;
            didSetValue("loadedTimeRanges", old, loadedTimeRanges_);
        }
    }
    if (state.failed) {
        failure_ = state.failure;
    }
    evaluate();
}

void AVPlayerItem::tick() {
    double now = RunLoop::main().now();
    double elapsed = std::max(0.0, now - lastTick_);
    lastTick_ = now;
    if (rate_ > 0 && likelyToKeepUp_ && !seeking()) {
        // The playhead stops at the end of the received media: from 9.95 at rate 1, with 0.1 s
        // elapsed and media up to 10, it moves to 10, not 10.05.
        double next = std::min(position_ + elapsed * rate_, arrived_.bufferedEnd);
        if (next > position_) {
            position_ = next;
            reader_->setPlayhead(position_);
        }
    }
    evaluate();
}

void AVPlayerItem::evaluate() {
    if (!arrived_.opened) {
        setBufferEmpty(true);
        setLikelyToKeepUp(false);
        return;
    }
    bool landed = !seeking();
    // Until the seek lands, the buffered range belongs to the old position, so nothing counts as
    // ahead.
    double ahead = landed ? arrived_.bufferedEnd - position_ : 0;
    // Media that reaches its duration has all arrived, even before the demuxer has read past its end.
    bool reachesEnd =
        !std::isnan(arrived_.duration) && arrived_.bufferedEnd >= arrived_.duration - kItemDryMargin;
    bool allArrived = landed && (arrived_.endOfStream || reachesEnd);
    bool dry = ahead <= kItemDryMargin;
    // Two thresholds keep the flag steady: it rises at 2 s ahead, or when everything has arrived,
    // and falls at 0.05 s. With 1 s ahead it keeps its former value.
    if (allArrived || (landed && ahead >= kLikelyToKeepUpAhead)) {
        setLikelyToKeepUp(true);
    } else if (dry) {
        setLikelyToKeepUp(false);
    }
    // Running dry at the media's real end is no shortage, so the buffer doesn't count as empty
    // there.
    setBufferEmpty(dry && !allArrived);

    // End and failure are told only to a playing item that has used up its media: after a failed
    // download with 8 s left, those play first.
    if (rate_ <= 0 || !landed || !dry) {
        return;
    }
    auto self = shared_from_this();
    if (allArrived && !endPosted_) {
        endPosted_ = true;
        NotificationCenter::defaultCenter().postNotificationName(AVPlayerItemDidPlayToEndTimeNotification,
                                                                 self);
    } else if (arrived_.failed && !allArrived && !failurePosted_) {
        failurePosted_ = true;
        NotificationCenter::defaultCenter().postNotificationName(
            AVPlayerItemFailedToPlayToEndTimeNotification, self,
            nlohmann::json{{AVPlayerItemFailedToPlayToEndTimeErrorKey, failure_}});
    }
}

void AVPlayerItem::setStatus(AVPlayerItemStatus status) {
    auto old = status_;
    status_ = status;
    didSetValue("status", old, status_);
}

void AVPlayerItem::setBufferEmpty(bool empty) {
    // Only a change is told, so the old value is simply the opposite of the new one.
    if (empty != bufferEmpty_) {
        bufferEmpty_ = empty;
        didSetValue("playbackBufferEmpty", !empty, empty);
    }
}

void AVPlayerItem::setLikelyToKeepUp(bool likely) {
    if (likely != likelyToKeepUp_) {
        likelyToKeepUp_ = likely;
        didSetValue("playbackLikelyToKeepUp", !likely, likely);
    }
}

std::any AVPlayerItem::valueForKey(const std::string& keyPath) const {
    if (keyPath == "status") {
        return status_;
    }
    if (keyPath == "playbackBufferEmpty") {
        return bufferEmpty_;
    }
    if (keyPath == "playbackLikelyToKeepUp") {
        return likelyToKeepUp_;
    }
    if (keyPath == "loadedTimeRanges") {
        return loadedTimeRanges_;
    }
    return {};
}
