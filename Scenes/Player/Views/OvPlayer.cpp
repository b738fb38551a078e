/*
 * Plays one address at a time and publishes what happens to it as named properties. setVideoUrl
 * clears the previous address, starts an asynchronous load of the asset's keys and arms a
 * watchdog; keysLoaded then either reports an error or lets setupItem create the item, the player
 * and the observers. From there the observers drive the state, and bIsPlayable_ gates play, pause
 * and seekTo until enough is buffered. state_ is what is shown now, while playPauseState_
 * remembers whether to return to playing or paused after a wait. Setters hand their field to
 * assign under a key, and valueForKey answers to such keys.
 */
#include "Scenes/Player/Views/OvPlayer.h"

#include <chrono>
#include <cmath>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "App/API/LevelledLogger.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/DispatchSource.h"
#include "platform/foundation/KeyValueObservation.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/uikit/MPVolumeView.h"
#include "platform/uikit/UIApplication.h"

namespace {

// Seconds since the reference date of 1 January 2001, the baseline of a speed sample that has none.
double ovPlayerSecondsSinceReferenceDate() {
    constexpr double kReferenceDateUnix = 978307200;
    auto now = std::chrono::system_clock::now().time_since_epoch();
    return std::chrono::duration<double>(now).count() - kReferenceDateUnix;
}

// Whole seconds toward zero, as a time of timescale 1; none for values that are not a finite time.
std::optional<CMTime> ovPlayerWholeSeconds(double seconds) {
    // The bound keeps the cast to a 64-bit integer in range, and NaN or infinity, such as a
    // position worked out from an unknown duration, yields no time. 12.9 becomes 12 and -0.5
    // becomes 0.
    if (!std::isfinite(seconds) || std::fabs(seconds) > 9.0e15) {
        return std::nullopt;
    }
    return CMTimeMake(static_cast<std::int64_t>(std::trunc(seconds)), 1);
}

// Wraps the token so that notification subscriptions and property observations can share
// disposeArray_ and be ended by the same dispose() call. A null sender is passed on for the
// application-wide notifications below.
DisposablePtr ovPlayerNotificationSubscription(const std::string& name, const std::shared_ptr<void>& sender,
                                               NotificationCenter::Handler handler) {
    auto token = NotificationCenter::defaultCenter().addObserverForName(name, sender, std::move(handler));
    return std::make_shared<Disposable>(
        [token] { NotificationCenter::defaultCenter().removeObserver(token); });
}

}  // namespace

bool isEmptyValue(const nlohmann::json* value) {
    if (!value || value->is_null()) {
        return true;
    }
    if (value->is_string()) {
        return value->get_ref<const std::string&>().empty();
    }
    if (value->is_array() || value->is_object()) {
        return value->empty();
    }
    // Numbers and booleans count as values, so 0 and false are not empty.
    return false;
}

// Tests only whether there is a URL; what the URL contains is not looked at.
bool isEmptyValue(const std::optional<URL>& url) {
    return !url.has_value();
}

std::shared_ptr<OvPlayer> OvPlayer::create() {
    auto player = std::shared_ptr<OvPlayer>(new OvPlayer());
    player->resetProperties();
    player->view_ = std::make_shared<OvPlayerView>(CGRectZero);
    player->volumeView_ = MPVolumeView::create(CGRectZero);
    player->volumeView_->setHidden(true);
    // The system volume is reached through the slider inside MPVolumeView, found by its type. If
    // no subview is a slider, volumeSlider_ stays empty and the volume methods skip it.
    for (const auto& subview : player->volumeView_->subviews()) {
        if (auto slider = std::dynamic_pointer_cast<UISlider>(subview)) {
            player->volumeSlider_ = slider;
        }
    }
    return player;
}

OvPlayer::~OvPlayer() {
    cancelWatchdog();
    if (auto shown = view_ ? view_->player() : nullptr) {
        shown->pause();
    }
    // play() switches the application-wide idle timer off; if the wrapper goes away while playing,
    // the screen must be able to lock again.
    UIApplication::sharedApplication().idleTimerDisabled = false;
    if (player_) {
        // The time observer is removed through the player that issued its token, while that player
        // is still at hand.
        if (playerObserver_) {
            player_->removeTimeObserver(playerObserver_);
        }
        player_->replaceCurrentItemWithPlayerItem(nullptr);
    }
    for (auto& subscription : disposeArray_) {
        subscription->dispose();
    }
    if (view_) {
        view_->setPlayer(nullptr);
    }
    QV_LOG_INFO("OvPlayer Dealloc");
    if (timerSource_) {
        timerSource_->cancel();
    }
}

// Puts the per-address values back to their start, progress_ included. A starting position
// therefore has to be set after setVideoUrl and before the keys have loaded; one set earlier is
// lost here. Timeout, volume, bCheckSpeed_ and isNotPlayIng_ are settings and survive a change of
// address.
void OvPlayer::resetProperties() {
    progress_ = 0;
    state_ = kStateLoading;
    duration_ = 0;
    speedByByte_ = 0;
    bSpeedAble_ = false;
    bIsPlayable_ = false;
    error_ = nullptr;
    setTimePlayed(0);
    setTimeBuffered(0);
    lastSpeedCheckTime_.reset();
    lastBytesTransfered_ = 0;
}

void OvPlayer::setVideoUrl(const std::optional<URL>& url) {
    videoUrl_ = url;
    // Counts assignments, not different addresses: giving the same URL again also yields a new
    // number.
    ++addressSerial_;
    // Runs before the state check below, because an absent URL fails synchronously in there and
    // leaves kStateError behind.
    setupWithUrl(url);
    setBSpeedAbleToCalculateRightNow(false);
    // An address that failed at once has nothing left to wait for.
    if (state_ != kStateError) {
        armWatchdog();
    }
}

void OvPlayer::setupWithUrl(const std::optional<URL>& url) {
    resetProperties();
    // Must happen while player_ is still the old player, which owns the time observer. It also
    // comes before the pause, so that nothing the old item reports can alter the values just
    // reset.
    clearObservers();
    cancelWatchdog();
    if (player_) {
        player_->pause();
    }
    if (isEmptyValue(url)) {
        // Nothing plays on behind an address that could not be given.
        view_->setPlayer(nullptr);
        setBIsPlayable(false);
        dealErrorWithMsg("video url empty");
        return;
    }
    view_->setPlayer(nullptr);
    setAsset(AVURLAsset::URLAssetWithURL(url->absoluteString()));
    setState(kStateLoading);
    // A new address is meant to play: this is the state that the playbackLikelyToKeepUp observer
    // sets once enough is buffered.
    playPauseState_ = kStatePlaying;
    auto asset = asset_;
    // The load holds the wrapper until its result has been dealt with on the main run loop. The hold is
    // handed on, not copied: a copy left with the loading thread could be the last one and release the
    // wrapper there, off the main thread.
    asset->loadValuesAsynchronouslyForKeys(
        {"duration", "playable"}, [self = shared_from_this(), asset]() mutable {
            RunLoop::main().post([self = std::move(self), asset] { self->keysLoaded(asset); });
        });
}

// Turns the end of a load into one outcome: ignored, one error, or setupItem. Both keys must be
// Loaded before setupItem, which reads the asset's duration straight away.
void OvPlayer::keysLoaded(const AVURLAssetPtr& asset) {
    // A load that finishes after another address was given speaks for an address nobody plays any more.
    if (asset != asset_) {
        return;
    }
    // A load cancelled by the watchdog ends in its time-out, which has been reported already.
    if (asset->statusOfValueForKey("duration") == AVKeyValueStatus::Cancelled) {
        return;
    }
    // One failed address is one error: observers that give up on an error (a failure report, a retry)
    // would do so twice for an address whose two keys both failed. The playable key's error is the one
    // that stands when both failed.
    if (asset->statusOfValueForKey("playable") != AVKeyValueStatus::Loaded) {
        dealErrorWithMsg("asset playable : NO");
    } else if (asset->statusOfValueForKey("duration") != AVKeyValueStatus::Loaded) {
        dealErrorWithMsg("asset duration : NO");
    } else {
        setupItem();
    }
}

void OvPlayer::setupItem() {
    setDuration(CMTimeGetSeconds(asset_->duration()));
    setPlayerItem(AVPlayerItem::playerItemWithAsset(asset_));
    setPlayer(AVPlayer::playerWithPlayerItem(playerItem_));
    view_->setPlayer(player_);
    // The observers are in place before play(), so the first buffering and end events of the item
    // are not missed. They need player_ and playerItem_, hence the order of the lines above.
    setupObservers();
    // With isNotPlayIng_ set, the item is prepared and observed but not started.
    if (isNotPlayIng_) {
        QV_LOG(LogLevel::debug, "没有播放");
    } else {
        QV_LOG(LogLevel::debug, "<>>>>>>>one");
        player_->play();
    }
    if (progress_ != 0) {
        // progress_ is a fraction of the duration: 0.25 of 200 s seeks to 50 s, and 0.333 of 100 s
        // to 33 s. A duration that is not finite gives no start time, and playback begins where
        // the item does.
        if (auto start = ovPlayerWholeSeconds(progress_ * duration_)) {
            auto tolerance = CMTimeMakeWithSeconds(kSeekTolerance, 1);
            playerItem_->seekToTime(*start, tolerance, tolerance);
        }
    }
    if (bCheckSpeed_) {
        startTimer();
    }
}

void OvPlayer::setupObservers() {
    // The wrapper owns the subscriptions made here, so a strong capture would form a cycle and the
    // destructor would never run.
    std::weak_ptr<OvPlayer> weak = shared_from_this();
    setPlayerObserver(player_->addPeriodicTimeObserverForInterval(CMTimeMake(1, 1), [weak](const CMTime&) {
        if (auto self = weak.lock()) {
            double played = self->playerItem_ ? CMTimeGetSeconds(self->playerItem_->currentTime()) : 0;
            self->setTimePlayed(played);
        }
    }));
    // Passing playerItem_ as sender limits this and the next subscription to the current item;
    // another player's end must not finish this one.
    disposeArray_.push_back(ovPlayerNotificationSubscription(AVPlayerItemDidPlayToEndTimeNotification,
                                                             playerItem_, [weak](const Notification&) {
                                                                 if (auto self = weak.lock()) {
                                                                     self->setState(kStateFinished);
                                                                 }
                                                             }));
    disposeArray_.push_back(ovPlayerNotificationSubscription(
        AVPlayerItemFailedToPlayToEndTimeNotification, playerItem_, [weak](const Notification&) {
            if (auto self = weak.lock()) {
                self->dealErrorWithMsg("Failed To Play To End");
            }
        }));
    disposeArray_.push_back(ovPlayerNotificationSubscription(
        UIApplicationDidEnterBackgroundNotification, nullptr, [weak](const Notification&) {
            if (auto self = weak.lock(); self && self->bIsPlayable_) {
                // Only the view lets go of the player. player_ itself is kept, so the same player
                // can be attached again when the application becomes active.
                self->view_->setPlayer(nullptr);
            }
        }));
    disposeArray_.push_back(ovPlayerNotificationSubscription(
        UIApplicationDidBecomeActiveNotification, nullptr, [weak](const Notification&) {
            if (auto self = weak.lock(); self && self->bIsPlayable_) {
                self->view_->setPlayer(self->player_);
            }
        }));
    disposeArray_.push_back(observeValue<bool>(playerItem_, "playbackBufferEmpty", [weak](const bool& empty) {
        auto self = weak.lock();
        if (self && empty) {
            // playPauseState_ is left alone here, so the wait does not forget whether the user had
            // paused.
            self->setState(kStateLoading);
            self->setBSpeedAbleToCalculateRightNow(false);
        }
    }));
    disposeArray_.push_back(
        observeValue<bool>(playerItem_, "playbackLikelyToKeepUp", [weak](const bool& likely) {
            auto self = weak.lock();
            if (self && likely) {
                // Ends a wait by returning to the remembered state: a user who paused and then
                // sought goes from paused to loading and back to paused. Setting bIsPlayable_ next
                // opens play, pause and seekTo, and leaves the watchdog nothing to report.
                self->setState(self->playPauseState_);
                self->setBIsPlayable(true);
            }
        }));
    disposeArray_.push_back(observeValue<std::vector<CMTimeRange>>(
        playerItem_, "loadedTimeRanges", [weak](const std::vector<CMTimeRange>& ranges) {
            auto self = weak.lock();
            if (!self || ranges.empty()) {
                return;
            }
            // Only the last range counts, not the sum of all: a start of 30 s with a duration of
            // 12 s gives 42 s buffered. Indefinite or NaN times leave the previous value standing.
            const CMTimeRange& last = ranges.back();
            if (CMTIME_IS_INDEFINITE(last.start) || CMTIME_IS_INDEFINITE(last.duration)) {
                return;
            }
            double end = CMTimeGetSeconds(last.start) + CMTimeGetSeconds(last.duration);
            if (!std::isnan(end)) {
                self->setTimeBuffered(end);
            }
        }));
}

// Ends the time observer and each subscription, and empties the list so that setupObservers can
// fill it for the next item. player_ must still be the player that issued the token.
void OvPlayer::clearObservers() {
    if (player_ && playerObserver_) {
        player_->removeTimeObserver(playerObserver_);
    }
    setPlayerObserver(nullptr);
    for (auto& subscription : disposeArray_) {
        subscription->dispose();
    }
    disposeArray_.clear();
}

void OvPlayer::armWatchdog() {
    // A timeout of zero or less selects the default, and larger ones are cut to kMaxTimeout. The
    // value is read here, so changing the timeout later affects only the next address.
    std::int32_t delay = timeout_ <= 0 ? kDefaultTimeout : std::min(timeout_, kMaxTimeout);
    std::weak_ptr<OvPlayer> weak = shared_from_this();
    watchdog_ = RunLoop::main().performAfter(delay, [weak] {
        auto self = weak.lock();
        if (!self || !self->watchdog_) {
            return;
        }
        // The armed watchdog is remembered and compared on the later turn. If a new address has
        // armed another one in between, the two differ and the old firing does nothing.
        auto armed = self->watchdog_;
        DispatchQueue::main().async([weak, armed] {
            auto self = weak.lock();
            // Cancelled (by a new address or an error) between the firing and this turn.
            if (self && self->watchdog_ == armed) {
                self->watchdog_ = nullptr;
                self->checkPlayableOnTimeout();
            }
        });
    });
}

void OvPlayer::cancelWatchdog() {
    if (watchdog_) {
        watchdog_->invalidate();
        // Clearing the pointer matters as much as invalidating: a turn already queued by
        // armWatchdog recognises the cancellation by it.
        watchdog_ = nullptr;
    }
}

bool OvPlayer::isWatchdogArmed() const {
    return watchdog_ != nullptr;
}

void OvPlayer::checkPlayableOnTimeout() {
    if (bIsPlayable_) {
        return;
    }
    if (player_) {
        player_->pause();
    }
    // A load still waiting on the network would hold the wrapper and a background thread for as long as
    // the server keeps sending.
    if (asset_) {
        asset_->cancelLoading();
    }
    // The player was paused above, so if the buffer fills after all, the playbackLikelyToKeepUp
    // observer shows paused and not playing.
    playPauseState_ = kStatePaused;
    dealErrorWithMsg("time out");
}

void OvPlayer::dealErrorWithMsg(const std::string& message) {
    // The error is the outcome of this address; the watchdog has nothing more to add.
    cancelWatchdog();
    // The error is stored before the state changes, so whoever reacts to kStateError can already
    // read errorMessage().
    setError(Error::make(kErrorDomain, 0, nlohmann::json{{kErrorMessageKey, message}}));
    setState(kStateError);
}

std::string OvPlayer::errorMessage() const {
    if (!error_) {
        return {};
    }
    // Falls back to an empty text when the error carries no message under this key.
    return error_->userInfo().value(kErrorMessageKey, "");
}

// Has no effect until the item has become playable; until then, starting is left to setupItem.
// Disabling the idle timer keeps the screen from locking during playback, and pause() enables it
// again.
void OvPlayer::play() {
    if (!bIsPlayable_) {
        return;
    }
    if (player_) {
        player_->play();
    }
    UIApplication::sharedApplication().idleTimerDisabled = true;
    setState(kStatePlaying);
    playPauseState_ = kStatePlaying;
}

void OvPlayer::pause() {
    if (!bIsPlayable_) {
        return;
    }
    if (player_) {
        player_->pause();
    }
    UIApplication::sharedApplication().idleTimerDisabled = false;
    setState(kStatePaused);
    playPauseState_ = kStatePaused;
}

void OvPlayer::seekTo(double seconds) {
    if (!bIsPlayable_) {
        return;
    }
    // The measured speed counts as unsettled after a jump; timerAction sets the flag again at the
    // first sample whose byte count has changed.
    setBSpeedAbleToCalculateRightNow(false);
    setState(kStateLoading);
    auto target = ovPlayerWholeSeconds(seconds);
    if (playerItem_ && target) {
        // The target is cut to whole seconds, 73.8 to 73, and the tolerance lets the item settle
        // on a nearby position instead of decoding up to an exact one.
        auto tolerance = CMTimeMakeWithSeconds(kSeekTolerance, 1);
        playerItem_->seekToTime(*target, tolerance, tolerance);
    }
}

// Returns the one view the wrapper owns, so a second call moves the same view and does not make
// another.
OvPlayerViewPtr OvPlayer::playerViewWithFrame(const CGRect& frame) {
    view_->setFrame(frame);
    return view_;
}

void OvPlayer::setBCheckSpeed(bool check) {
    // An unchanged value returns early, so the timer is not started or suspended twice.
    if (check == bCheckSpeed_) {
        return;
    }
    assign("bCheckSpeed", bCheckSpeed_, check);
    if (check) {
        startTimer();
    } else if (timerSource_ && timerRunning_) {
        // Suspended, not cancelled: a cancelled dispatch source cannot be resumed, and startTimer
        // uses the same one again.
        timerSource_->suspend();
        timerRunning_ = false;
    }
}

void OvPlayer::startTimer() {
    if (!timerSource_) {
        timerSource_ = std::make_shared<DispatchSourceTimer>(DispatchQueue::main());
        timerSource_->setTimer(0, 1);
        std::weak_ptr<OvPlayer> weak = shared_from_this();
        timerSource_->setEventHandler([weak] {
            if (auto self = weak.lock()) {
                self->timerAction();
            }
        });
    }
    // Dispatch sources count their suspensions, so resume and suspend must balance. setupItem
    // calls this for each address while speed checking is on, and the flag makes the repeated call
    // harmless.
    if (!timerRunning_) {
        timerSource_->resume();
        timerRunning_ = true;
    }
}

void OvPlayer::timerAction() {
    std::int64_t bytes = 0;
    if (playerItem_) {
        if (auto log = playerItem_->accessLog(); log && !log->events.empty()) {
            // The newest log entry supplies the byte count; without an item or a log the count is
            // 0.
            bytes = log->events.back().numberOfBytesTransferred;
        }
    }
    double now = RunLoop::main().now();
    if (bytes - lastBytesTransfered_ >= 1) {
        // The first sample has no earlier time, so it is divided by the seconds since 2001. At
        // 800,000,000 s, 1,000,000 bytes come out as 0.00125, practically zero. Later samples use
        // the real interval: 600,000 bytes more after 2 s give 300,000 bytes per second.
        double interval =
            lastSpeedCheckTime_ ? now - *lastSpeedCheckTime_ : ovPlayerSecondsSinceReferenceDate();
        if (interval > 0) {
            setSpeedByByte(static_cast<double>(bytes - lastBytesTransfered_) / interval);
        }
    }
    if (bytes == lastBytesTransfered_) {
        // Tested before the counter grows, so with a counter at 0 the first kStalledSamples
        // unchanged samples keep the last speed, and the one after them sets it to 0. A short gap
        // between transfers thus does not make the figure flicker.
        bool stalled = unchangedSamples_ >= kStalledSamples;
        ++unchangedSamples_;
        if (stalled && bSpeedAble_) {
            setSpeedByByte(0);
        }
    } else {
        setBSpeedAbleToCalculateRightNow(true);
        // A count below the last one also lands here: from 5000 to 3000 no speed is worked out,
        // but 3000 becomes the new baseline.
        lastBytesTransfered_ = bytes;
        lastSpeedCheckTime_ = now;
        unchangedSamples_ = 0;
    }
}

void OvPlayer::readyVolume() {
    // Copies the slider's position into volume_, the base from which getSystemVolumeAdd works;
    // without a slider the base is 0.
    setVolume(volumeSlider_ ? static_cast<float>(volumeSlider_->value()) : 0.0f);
}

void OvPlayer::getSystemVolumeAdd(double offset) {
    float given = static_cast<float>(offset);
    // Limits one call to kVolumeStep in either direction. The step is then subtracted, so a
    // positive offset lowers the volume and a negative one raises it.
    float step = std::fabs(given) <= kVolumeStep ? given : (offset > 0 ? kVolumeStep : -kVolumeStep);
    setVolume(volume_ - step);
    char line[64];
    std::snprintf(line, sizeof line, "volume: %f", static_cast<double>(volume_));
    QV_LOG(LogLevel::debug, std::string(line));
    if (volumeSlider_) {
        volumeSlider_->setValue(volume_);
    }
}

void OvPlayer::increaseVolumn() {
    if (volumeSlider_) {
        // Stops at 1.0, the top of the slider; decreaseVolumn stops at 0 in the same way. Both
        // move the slider alone, and volume_ follows at the next readyVolume.
        volumeSlider_->setValue(std::min(volumeSlider_->value() + kVolumeStep, 1.0));
    }
}

void OvPlayer::decreaseVolumn() {
    if (volumeSlider_) {
        volumeSlider_->setValue(std::max(volumeSlider_->value() - kVolumeStep, 0.0));
    }
}

void OvPlayer::mute() {
    if (volumeSlider_) {
        volumeSlider_->setValue(0);
    }
}

// Sets the volume of the current player, not the system slider. A player made later for another
// address does not take it over.
void OvPlayer::controlCurrentAPPVolume(float volume) {
    if (player_) {
        player_->setVolume(volume);
    }
}

void OvPlayer::setPlayer(AVPlayerPtr player) {
    assign("player", player_, std::move(player));
}
void OvPlayer::setPlayerObserver(AVPlayer::TimeObserverToken token) {
    assign("playerObserver", playerObserver_, std::move(token));
}
void OvPlayer::setPlayerItem(AVPlayerItemPtr item) {
    assign("playerItem", playerItem_, std::move(item));
}
void OvPlayer::setAsset(AVURLAssetPtr asset) {
    // The look at an address nobody plays any more stops instead of reading on for its whole budget.
    if (asset_ && asset_ != asset) {
        // The cancelled load can still deliver its result; keysLoaded drops it, because its asset
        // is no longer asset_.
        asset_->cancelLoading();
    }
    assign("asset", asset_, std::move(asset));
}
void OvPlayer::setVolume(float volume) {
    assign("volume", volume_, volume);
}
void OvPlayer::setProgress(double progress) {
    assign("progress", progress_, progress);
}
void OvPlayer::setTimeout(std::int32_t timeout) {
    assign("timeout", timeout_, timeout);
}
void OvPlayer::setState(std::uint64_t state) {
    assign("state", state_, state);
}
void OvPlayer::setPlayPauseState(std::uint64_t state) {
    // A plain write without assign: this remembered state has no key, and valueForKey does not
    // offer it.
    playPauseState_ = state;
}
void OvPlayer::setDuration(double duration) {
    assign("duration", duration_, duration);
}
void OvPlayer::setTimePlayed(double time) {
    assign("timePlayed", timePlayed_, time);
}
void OvPlayer::setTimeBuffered(double time) {
    assign("timeBuffered", timeBuffered_, time);
}
void OvPlayer::setSpeedByByte(double speed) {
    assign("speedByByte", speedByByte_, speed);
}
void OvPlayer::setBSpeedAbleToCalculateRightNow(bool able) {
    assign("bSpeedAbleToCalculateRightNow", bSpeedAble_, able);
}
void OvPlayer::setBIsPlayable(bool playable) {
    assign("bIsPlayable", bIsPlayable_, playable);
}
void OvPlayer::setIsNotPlayIng(bool notPlaying) {
    assign("isNotPlayIng", isNotPlayIng_, notPlaying);
}
void OvPlayer::setError(std::shared_ptr<Error> error) {
    assign("error", error_, std::move(error));
}

// Each value comes back in the exact type of its field, which std::any_cast must name: state_ is a
// std::uint64_t and volume_ a float, so casting the volume to double throws. The keys must match
// the strings the setters give to assign. An unknown key yields an empty std::any.
std::any OvPlayer::valueForKey(const std::string& keyPath) const {
    if (keyPath == "state") {
        return state_;
    }
    if (keyPath == "bIsPlayable") {
        return bIsPlayable_;
    }
    if (keyPath == "speedByByte") {
        return speedByByte_;
    }
    if (keyPath == "duration") {
        return duration_;
    }
    if (keyPath == "timePlayed") {
        return timePlayed_;
    }
    if (keyPath == "timeBuffered") {
        return timeBuffered_;
    }
    if (keyPath == "bSpeedAbleToCalculateRightNow") {
        return bSpeedAble_;
    }
    if (keyPath == "error") {
        return error_;
    }
    if (keyPath == "volume") {
        return volume_;
    }
    if (keyPath == "progress") {
        return progress_;
    }
    if (keyPath == "timeout") {
        return timeout_;
    }
    if (keyPath == "isNotPlayIng") {
        return isNotPlayIng_;
    }
    if (keyPath == "bCheckSpeed") {
        return bCheckSpeed_;
    }
    if (keyPath == "player") {
        return player_;
    }
    if (keyPath == "playerItem") {
        return playerItem_;
    }
    if (keyPath == "asset") {
        return asset_;
    }
    return {};
}
