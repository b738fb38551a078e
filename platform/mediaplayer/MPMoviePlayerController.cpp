#include "platform/mediaplayer/MPMoviePlayerController.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "platform/avfoundation/AVPlayer.h"
#include "platform/avfoundation/AVPlayerItem.h"
#include "platform/avfoundation/AVURLAsset.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/uikit/AVPlayerLayer.h"
#include "platform/uikit/UIView.h"

namespace {
// How far a seek may land from the time asked for: the demuxer lands on a packet boundary.
constexpr double kMovieSeekTolerance = 1;
constexpr std::int32_t kMovieTimescale = 1000000;

// The movie's view: its layer shows the player's picture.
class MoviePlayerView : public UIView {
  public:
    std::shared_ptr<CALayer> layerClass() const override { return std::make_shared<AVPlayerLayer>(); }
    AVPlayerLayer& playerLayer() const { return static_cast<AVPlayerLayer&>(*layer()); }
};
}  // namespace

std::shared_ptr<MPMoviePlayerController> MPMoviePlayerController::initWithContentURL(const std::string& url) {
    return std::shared_ptr<MPMoviePlayerController>(new MPMoviePlayerController(url));
}

MPMoviePlayerController::MPMoviePlayerController(std::string url)
    : contentURL_(std::move(url)), view_(std::make_shared<MoviePlayerView>()) {
    view_->setBackgroundColor(UIColor::blackColor());
}

MPMoviePlayerController::~MPMoviePlayerController() {
    dropMedia();
}

void MPMoviePlayerController::setContentURL(const std::string& url) {
    if (url == contentURL_) {
        return;
    }
    dropMedia();
    contentURL_ = url;
    setLoadState(MPMovieLoadStateUnknown);
    setPlaybackState(MPMoviePlaybackState::Stopped);
}

void MPMoviePlayerController::dropMedia() {
    for (auto token : notificationTokens_) {
        NotificationCenter::defaultCenter().removeObserver(token);
    }
    notificationTokens_.clear();
    alive_.reset();
    static_cast<MoviePlayerView&>(*view_).playerLayer().setPlayer(nullptr);
    player_.reset();
    item_.reset();
    reachedPlaythrough_ = false;
    holdingPlayable_ = false;
    durationPosted_ = false;
    openedAt_ = -1;
}

void MPMoviePlayerController::prepareToPlay() {
    if (item_ || contentURL_.empty()) {
        return;
    }
    item_ = AVPlayerItem::playerItemWithAsset(AVURLAsset::URLAssetWithURL(contentURL_));
    player_ = AVPlayer::playerWithPlayerItem(item_);
    static_cast<MoviePlayerView&>(*view_).playerLayer().setPlayer(player_);
    alive_ = std::make_shared<int>(0);
    std::weak_ptr<MPMoviePlayerController> weak = weak_from_this();
    auto changed = [weak](const KeyValueChange&) {
        if (auto self = weak.lock()) {
            self->evaluate();
        }
    };
    for (const char* key : {"status", "playbackLikelyToKeepUp", "playbackBufferEmpty", "loadedTimeRanges"}) {
        item_->addObserver(alive_, key, NSKeyValueObservingOptionNew, changed);
    }
    auto& center = NotificationCenter::defaultCenter();
    notificationTokens_.push_back(center.addObserverForName(
        AVPlayerItemDidPlayToEndTimeNotification, item_, [weak](const Notification&) {
            if (auto self = weak.lock()) {
                self->finish(MPMovieFinishReason::PlaybackEnded);
            }
        }));
    notificationTokens_.push_back(center.addObserverForName(
        AVPlayerItemFailedToPlayToEndTimeNotification, item_, [weak](const Notification&) {
            if (auto self = weak.lock()) {
                self->finish(MPMovieFinishReason::PlaybackError);
            }
        }));
    if (initialPlaybackTime_ > 0) {
        setCurrentPlaybackTime(initialPlaybackTime_);
    }
}

void MPMoviePlayerController::play() {
    prepareToPlay();
    if (!player_) {
        return;
    }
    player_->play();
    setPlaybackState(MPMoviePlaybackState::Playing);
}

void MPMoviePlayerController::pause() {
    if (player_) {
        player_->pause();
    }
    if (playbackState_ == MPMoviePlaybackState::Playing) {
        setPlaybackState(MPMoviePlaybackState::Paused);
    }
}

void MPMoviePlayerController::stop() {
    dropMedia();
    setLoadState(MPMovieLoadStateUnknown);
    setPlaybackState(MPMoviePlaybackState::Stopped);
}

double MPMoviePlayerController::duration() const {
    if (!item_) {
        return 0;
    }
    double seconds = CMTimeGetSeconds(item_->duration());
    return std::isfinite(seconds) ? seconds : 0;
}

double MPMoviePlayerController::currentPlaybackTime() const {
    return item_ ? CMTimeGetSeconds(item_->currentTime()) : 0;
}

void MPMoviePlayerController::setCurrentPlaybackTime(double seconds) {
    if (!item_ || !std::isfinite(seconds)) {
        return;
    }
    auto tolerance = CMTimeMakeWithSeconds(kMovieSeekTolerance, 1);
    item_->seekToTime(CMTimeMakeWithSeconds(seconds, kMovieTimescale), tolerance, tolerance);
}

std::shared_ptr<MPMovieAccessLog> MPMoviePlayerController::accessLog() const {
    auto itemLog = item_ ? item_->accessLog() : nullptr;
    if (!itemLog) {
        return nullptr;
    }
    auto log = std::make_shared<MPMovieAccessLog>();
    for (const auto& event : itemLog->events) {
        MPMovieAccessLogEvent movieEvent;
        movieEvent.numberOfBytesTransferred = event.numberOfBytesTransferred;
        double elapsed = openedAt_ >= 0 ? RunLoop::main().now() - openedAt_ : 0;
        if (elapsed > 0) {
            movieEvent.observedBitrate = static_cast<double>(event.numberOfBytesTransferred) * 8 / elapsed;
        }
        log->events.push_back(movieEvent);
    }
    return log;
}

void MPMoviePlayerController::evaluate() {
    if (!item_) {
        return;
    }
    if (item_->status() == AVPlayerItemStatus::Failed) {
        setLoadState(MPMovieLoadStateUnknown);
        finish(MPMovieFinishReason::PlaybackError);
        return;
    }
    if (item_->status() != AVPlayerItemStatus::ReadyToPlay) {
        return;
    }
    if (openedAt_ < 0) {
        openedAt_ = RunLoop::main().now();
    }
    if (!durationPosted_ && duration() > 0) {
        durationPosted_ = true;
        post(MPMovieDurationAvailableNotification);
    }
    unsigned state = MPMovieLoadStatePlayable;
    if (loadState_ == MPMovieLoadStateUnknown) {
        // Newly opened media is first reported playable alone, and only after observers have heard that
        // as able to play through, so that they can act on the first playable state.
        setLoadState(state);
        holdingPlayable_ = true;
        std::weak_ptr<MPMoviePlayerController> weak = weak_from_this();
        RunLoop::main().post([weak] {
            if (auto self = weak.lock()) {
                self->holdingPlayable_ = false;
                self->evaluate();
            }
        });
        return;
    }
    if (holdingPlayable_) {
        return;
    }
    if (item_->isPlaybackLikelyToKeepUp()) {
        reachedPlaythrough_ = true;
        state = MPMovieLoadStatePlayable | MPMovieLoadStatePlaythroughOK;
    } else if (reachedPlaythrough_ && item_->isPlaybackBufferEmpty()) {
        state = MPMovieLoadStateStalled;
    }
    setLoadState(state);
}

void MPMoviePlayerController::finish(MPMovieFinishReason reason) {
    if (player_) {
        player_->pause();
    }
    // A failure ends the media for good; an end keeps it, so that seeking back plays again.
    if (reason == MPMovieFinishReason::PlaybackError) {
        dropMedia();
    }
    setPlaybackState(MPMoviePlaybackState::Stopped);
    std::weak_ptr<MPMoviePlayerController> weak = weak_from_this();
    RunLoop::main().post([weak, reason] {
        if (auto self = weak.lock()) {
            NotificationCenter::defaultCenter().postNotificationName(
                MPMoviePlayerPlaybackDidFinishNotification, self,
                nlohmann::json{{MPMoviePlayerPlaybackDidFinishReasonUserInfoKey, static_cast<int>(reason)}});
        }
    });
}

void MPMoviePlayerController::setLoadState(unsigned state) {
    if (state != loadState_) {
        loadState_ = state;
        post(MPMoviePlayerLoadStateDidChangeNotification);
    }
}

void MPMoviePlayerController::setPlaybackState(MPMoviePlaybackState state) {
    if (state != playbackState_) {
        playbackState_ = state;
        post(MPMoviePlayerPlaybackStateDidChangeNotification);
    }
}

void MPMoviePlayerController::post(const char* name) {
    // As on the phone, observers hear of a change on a later turn of the main run loop, not inside the call
    // that made it; a player gone by then posts nothing.
    std::weak_ptr<MPMoviePlayerController> weak = weak_from_this();
    RunLoop::main().post([weak, name] {
        if (auto self = weak.lock()) {
            NotificationCenter::defaultCenter().postNotificationName(name, self);
        }
    });
}
