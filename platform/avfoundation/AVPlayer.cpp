/*
 * Drives one item's clock by passing it a rate: play and pause store the rate and hand it to the
 * current item, and a replacement item takes over the stored rate after the old one is stopped.
 * Periodic observers are repeating run-loop timers that the player keeps and invalidates.
 */
#include "platform/avfoundation/AVPlayer.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/RunLoop.h"

std::shared_ptr<AVPlayer> AVPlayer::playerWithPlayerItem(const AVPlayerItemPtr& item) {
    auto player = std::shared_ptr<AVPlayer>(new AVPlayer());
    player->item_ = item;
    return player;
}

AVPlayer::~AVPlayer() {
    // The timer blocks capture the bare player pointer, so they must be invalidated before it
    // goes.
    for (auto& timer : observers_) {
        timer->invalidate();
    }
    if (item_) {
        item_->setRate(0);
    }
}

void AVPlayer::replaceCurrentItemWithPlayerItem(const AVPlayerItemPtr& item) {
    if (item_) {
        item_->setRate(0);
    }
    item_ = item;
    if (item_) {
        item_->setRate(rate_);
    }
}

void AVPlayer::play() {
    rate_ = 1;
    if (item_) {
        item_->setRate(rate_);
    }
}

void AVPlayer::pause() {
    rate_ = 0;
    if (item_) {
        item_->setRate(rate_);
    }
}

void AVPlayer::setVolume(float volume) {
    // NaN would pass through clamp, so it is turned into silence first; 1.7 becomes 1.
    volume_ = std::isnan(volume) ? 0.0f : std::clamp(volume, 0.0f, 1.0f);
}

AVPlayer::TimeObserverToken AVPlayer::addPeriodicTimeObserverForInterval(
    const CMTime& interval, std::function<void(const CMTime&)> block) {
    double seconds = CMTimeGetSeconds(interval);
    // An interval that is NaN, zero or negative falls back to one firing a second.
    if (std::isnan(seconds) || seconds <= 0) {
        seconds = 1;
    }
    // The item is looked up at each firing, so a replaced item is followed.
    auto timer = RunLoop::main().scheduleTimer(seconds, true, [this, block = std::move(block)](Timer&) {
        block(item_ ? item_->currentTime() : kCMTimeZero);
    });
    observers_.push_back(timer);
    return timer;
}

void AVPlayer::removeTimeObserver(const TimeObserverToken& token) {
    auto found = std::find_if(observers_.begin(), observers_.end(),
                              [&](const std::shared_ptr<Timer>& timer) { return timer == token; });
    if (found != observers_.end()) {
        (*found)->invalidate();
        observers_.erase(found);
    }
}
