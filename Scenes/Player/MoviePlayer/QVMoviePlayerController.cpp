/*
 * Builds the movie player's overlays, wires their buttons to handlers, and keeps them in step with
 * the player underneath. Control runs from button actions, notifications and repeating timers into
 * short handlers, which read the player and update the layers. isPlaying records that playback is
 * wanted, not what the player is doing, so play() can be repeated after a load or a seek.
 * isLoading, isSeeking and curPlaytime steer the loading overlay, the slider and the return to an
 * earlier position. stopAndRemove() ends it all and must run before the page lets the player go
 * for good.
 */
#include "Scenes/Player/MoviePlayer/QVMoviePlayerController.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Scenes/Player/MoviePlayer/QVMoviePlayerControlLayer.h"
#include "Scenes/Player/MoviePlayer/QVMoviePlayerLoadingLayer.h"
#include "Scenes/Player/MoviePlayer/QVMoviePlayerMoreLayer.h"
#include "Scenes/Player/MoviePlayer/QVMoviePlayerNavLayer.h"
#include "Scenes/Player/MoviePlayer/QVMoviePlayerProgressLayer.h"
#include "Scenes/Player/MoviePlayer/QVMoviePlayerWarningLayer.h"
#include "Scenes/Player/MoviePlayer/QVTimeSlider.h"
#include "Scenes/Stat/QVStatManager.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIDevice.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIScreen.h"

namespace {
constexpr double kMoreLayerRightGap = 5;

template <typename Layer>
void movePlayerLayer(Layer& layer, double x, double y) {
    // Moves a layer without changing its size.
    auto frame = layer.layerView->frame();
    frame.origin.x = x;
    frame.origin.y = y;
    layer.layerView->setFrame(frame);
}
}  // namespace

QVMoviePlayerController::QVMoviePlayerController() : MPMoviePlayerController(std::string()) {}

// Two steps, because build() needs shared_from_this(), which does not work until a shared_ptr owns
// the object.
std::shared_ptr<QVMoviePlayerController> QVMoviePlayerController::initWithPlayerConfig(
    const QVMoviePlayerConfig& config) {
    std::shared_ptr<QVMoviePlayerController> controller(new QVMoviePlayerController());
    controller->build(config);
    return controller;
}

// After stopAndRemove() both loops find nothing to do; they matter when the controller goes away
// without it.
QVMoviePlayerController::~QVMoviePlayerController() {
    for (auto token : notificationTokens_) {
        NotificationCenter::defaultCenter().removeObserver(token);
    }
    for (auto* timer : {&playbackTimer, &bandwidthTimer, &playTimeTimer}) {
        if (*timer) {
            (*timer)->invalidate();
        }
    }
}

// For callbacks kept by timers, controls and notifications, which must not keep the controller
// alive. The controller has to be owned by a shared_ptr when this is called.
std::weak_ptr<QVMoviePlayerController> QVMoviePlayerController::weakSelf() {
    return std::static_pointer_cast<QVMoviePlayerController>(shared_from_this());
}

// The order matters: config is stored before observeNotifications() reads it, the loading layer
// exists before showLoading() uses it, and the control layer is made before its buttons are wired.
void QVMoviePlayerController::build(const QVMoviePlayerConfig& given) {
    // The "init" record measures its elapsed time from here.
    QVStatManager::defaultStat().beginTime = statNowMilliseconds();
    config = given;
    CGRect screen = UIScreen::mainScreen().bounds();
    // Taken as shorter and longer side, whichever way the phone is held, so screenWidth means the
    // portrait width throughout.
    screenWidth = std::min(screen.size.width, screen.size.height);
    screenHeight = std::max(screen.size.width, screen.size.height);
    view()->setFrame(CGRectMake(0, 0, screenWidth, screenHeight));
    view()->setBackgroundColor(UIColor::blackColor());
    setControlStyle(MPMovieControlStyle::None);
    observeNotifications();
    buildGestureView();

    auto weak = weakSelf();
    // Turns a handler into a button action that holds the controller weakly and does nothing once
    // it is gone.
    auto on = [weak](void (QVMoviePlayerController::*action)()) {
        return [weak, action](UIControl&) {
            if (auto self = weak.lock()) {
                ((*self).*action)();
            }
        };
    };

    loadingLayer = QVMoviePlayerLayer::initWithAttachToView<QVMoviePlayerLoadingLayer>(view());
    showLoading();

    controlLayer = QVMoviePlayerLayer::initWithAttachToView<QVMoviePlayerControlLayer>(view());
    controlLayer->attach();
    controlLayer->setFullscreen(false);
    // Shows the pause button before anything plays, as playback is expected to follow.
    controlLayer->setPlayingState(true);
    controlLayer->playButton->addAction(on(&QVMoviePlayerController::handlePlay),
                                        UIControlEventTouchUpInside);
    controlLayer->pauseButton->addAction(on(&QVMoviePlayerController::handlePause),
                                         UIControlEventTouchUpInside);
    controlLayer->nextButton->addAction(on(&QVMoviePlayerController::handlePlayNext),
                                        UIControlEventTouchUpInside);
    controlLayer->playbackTimeSlider->addAction(on(&QVMoviePlayerController::handleValueChanged),
                                                UIControlEventValueChanged);
    // Each way a touch can leave the slider ends the seek. If one were missed, isSeeking would
    // stay true and the slider would stop following playback.
    controlLayer->playbackTimeSlider->addAction(on(&QVMoviePlayerController::handleSeekDone),
                                                UIControlEventTouchUpInside | UIControlEventTouchUpOutside |
                                                    UIControlEventTouchDragExit | UIControlEventTouchCancel);
    controlLayer->playbackTimeSlider->addAction(on(&QVMoviePlayerController::handleSeekStart),
                                                UIControlEventTouchDown);
    controlLayer->episoButton->addAction(on(&QVMoviePlayerController::handleEpiso),
                                         UIControlEventTouchUpInside);
    controlLayer->fullscreenButton->addAction(on(&QVMoviePlayerController::handleFullscreen),
                                              UIControlEventTouchUpInside);
    controlLayer->normalscreenButton->addAction(on(&QVMoviePlayerController::handleNormalscreen),
                                                UIControlEventTouchUpInside);
    // Play, pause and the slider stay disabled until setStreamControlEnableState(true) is called.
    setStreamControlEnableState(false);
    // A live stream has no position to show or seek to; handlePan skips its seeking for the same
    // reason.
    if (config.isLive) {
        controlLayer->playbackTimeSlider->setHidden(true);
        controlLayer->playbackTimeLabel->setHidden(true);
        controlLayer->durationLabel->setHidden(true);
    }
    if (!config.sizeAdjustable) {
        controlLayer->fullscreenButton->setHidden(true);
        controlLayer->normalscreenButton->setHidden(true);
    }

    navLayer = QVMoviePlayerLayer::initWithAttachToView<QVMoviePlayerNavLayer>(view());
    navLayer->attach();
    navLayer->moreButton->setHidden(!config.needMoreFeature);
    navLayer->setShowmoreState(false);
    navLayer->navButton->addAction(on(&QVMoviePlayerController::handleNavBack), UIControlEventTouchUpInside);
    navLayer->moreButton->addAction(on(&QVMoviePlayerController::handleMore), UIControlEventTouchUpInside);

    moreLayer = QVMoviePlayerLayer::initWithAttachToView<QVMoviePlayerMoreLayer>(view());
    moreLayer->disappear();
    moreLayer->attach();

    progressLayer = QVMoviePlayerLayer::initWithAttachToView<QVMoviePlayerProgressLayer>(view());
    progressLayer->disappear();
    progressLayer->attach();

    warningLayer = QVMoviePlayerLayer::initWithAttachToView<QVMoviePlayerWarningLayer>(view());
    // Wired by hand rather than with `on`, because the handler passes the button itself to the
    // delegate.
    warningLayer->playButton->addAction(
        [weak](UIControl& sender) {
            if (auto self = weak.lock()) {
                self->handleWarningPlay(std::static_pointer_cast<UIButton>(sender.shared_from_this()));
            }
        },
        UIControlEventTouchUpInside);
    warningLayer->disappear();
    warningLayer->attach();

    // Lets playStateStatistics() take this player's first change to playing as the start of play.
    QVStatManager::defaultStat().playTimes = 0;
    startPlayTimeTimer();
}

void QVMoviePlayerController::observeNotifications() {
    auto weak = weakSelf();
    auto& center = NotificationCenter::defaultCenter();
    // The player's own notifications are taken from this player only: another movie player in the process
    // (an old page still going away) must not drive these overlays or statistics.
    std::shared_ptr<void> self = std::static_pointer_cast<MPMoviePlayerController>(shared_from_this());
    // Keeps each token so the observer can be removed later. The handler runs with a strong
    // reference, so the controller cannot go away in the middle of it. A null sender accepts the
    // notification from any object.
    auto add = [&](const char* name, const std::shared_ptr<void>& sender,
                   std::function<void(QVMoviePlayerController&, const Notification&)> handler) {
        notificationTokens_.push_back(
            center.addObserverForName(name, sender, [weak, handler](const Notification& n) {
                if (auto strong = weak.lock()) {
                    handler(*strong, n);
                }
            }));
    };
    add(MPMoviePlayerLoadStateDidChangeNotification, self,
        [](QVMoviePlayerController& c, const Notification&) { c.moviePlayerLoadStateChanged(); });
    add(MPMoviePlayerPlaybackStateDidChangeNotification, self,
        [](QVMoviePlayerController& c, const Notification& n) { c.moviePlayerPlayStateChanged(n); });
    add(MPMovieDurationAvailableNotification, self,
        [](QVMoviePlayerController& c, const Notification&) { c.movieDurationAvailabled(); });
    add(UIApplicationDidBecomeActiveNotification, nullptr,
        [](QVMoviePlayerController& c, const Notification&) { c.applicationBecomeActivity(); });
    add(UIApplicationDidEnterBackgroundNotification, nullptr,
        [](QVMoviePlayerController& c, const Notification&) { c.applicationEnterBackground(); });
    // Without size changes the player ignores rotation and keeps the frame it was given.
    if (config.sizeAdjustable) {
        add(UIDeviceOrientationDidChangeNotification, nullptr,
            [](QVMoviePlayerController& c, const Notification&) { c.deviceOrientationDidChanged(); });
    }
}

void QVMoviePlayerController::setTitle(const std::optional<std::string>& title) {
    navLayer->titleLabel->setText(title.value_or(std::string()));
}

// Lays out every overlay for the new frame r. The view's own frame goes first, because the gesture
// view and the loading layer are placed from its bounds.
void QVMoviePlayerController::updatePlayerView(const CGRect& r) {
    view()->setFrame(r);
    gestureView->setFrame(view()->bounds());
    loadingLayer->layerView->setCenter(
        CGPointMake(CGRectGetMidX(view()->bounds()), CGRectGetMidY(view()->bounds())));
    // Keeps the bar's height and puts it on the bottom edge: a 40-point bar in a 375-point high
    // frame starts at 335.
    CGRect control = controlLayer->frame();
    controlLayer->updateFrame(
        CGRectMake(control.origin.x, r.size.height - control.size.height, r.size.width, control.size.height));
    CGRect nav = navLayer->frame();
    navLayer->updateFrame(CGRectMake(nav.origin.x, nav.origin.y, r.size.width, nav.size.height));
    // The navigation bar belongs to full screen and appears only together with a fully visible
    // control bar. In any other size it is hidden.
    if (r.size.width == screenHeight && r.size.height == screenWidth) {
        if (controlLayer->layerView->alpha() == 1) {
            navLayer->show();
        }
    } else {
        navLayer->disappear();
    }
    CGSize more = moreLayer->frame().size;
    // Right-aligned just under the navigation bar, so it needs the frame that bar has just been
    // given.
    movePlayerLayer(*moreLayer, r.size.width - more.width - kMoreLayerRightGap,
                    navLayer->frame().size.height);
    CGSize toast = progressLayer->frame().size;
    movePlayerLayer(*progressLayer, (r.size.width - toast.width) / 2, (r.size.height - toast.height) / 2);
    warningLayer->updateFrame(r);
}

// May be called while already playing: the "init" record goes out once, the old timer is replaced,
// and the bars' countdown starts again. moviePlayerLoadStateChanged and the seek handlers rely on
// this.
void QVMoviePlayerController::play() {
    MPMoviePlayerController::play();
    statPlayInit();
    controlLayer->setPlayingState(true);
    isPlaying = true;
    if (playbackTimer) {
        playbackTimer->invalidate();
    }
    auto weak = weakSelf();
    playbackTimer = RunLoop::main().scheduleTimer(kTimerPeriod, true, [weak](Timer&) {
        if (auto self = weak.lock()) {
            self->updatePlaybackTime();
        }
    });
    showCtrls(kCtrlsShowTime);
}

void QVMoviePlayerController::stopPlaybackTimer() {
    if (playbackTimer) {
        playbackTimer->invalidate();
        playbackTimer.reset();
    }
}

void QVMoviePlayerController::pause() {
    stopPlaybackTimer();
    controlLayer->setPlayingState(false);
    MPMoviePlayerController::pause();
    isPlaying = false;
}

// Leaves the playback timer running, but with isPlaying false and no seek its ticks change
// nothing.
void QVMoviePlayerController::stop() {
    MPMoviePlayerController::stop();
    isPlaying = false;
}

// The final teardown: stops playback, takes the view off the screen and cuts the links that could
// still call in, namely timers, the pending hide and notifications.
void QVMoviePlayerController::stopAndRemove() {
    MPMoviePlayerController::stop();
    isPlaying = false;
    gestureView->removeFromSuperview();
    loadingLayer->remove();
    controlLayer->remove();
    navLayer->remove();
    moreLayer->remove();
    view()->removeFromSuperview();
    if (hideLayerClosure) {
        hideLayerClosure(true);
    }
    for (auto* timer : {&bandwidthTimer, &playbackTimer, &playTimeTimer}) {
        if (*timer) {
            (*timer)->invalidate();
            // Cleared as well as stopped, so the destructor does not touch it again.
            timer->reset();
        }
    }
    for (auto token : notificationTokens_) {
        NotificationCenter::defaultCenter().removeObserver(token);
    }
    // Emptied so that the destructor does not remove the same observers twice.
    notificationTokens_.clear();
}

void QVMoviePlayerController::playStartAt(double seconds) {
    auto weak = weakSelf();
    // Does nothing if the controller is gone when the delay ends.
    RunLoop::main().performAfter(kPlayStartDelay, [weak, seconds] {
        if (auto self = weak.lock()) {
            // Sets both the position where playback begins and the current one, before play().
            self->setInitialPlaybackTime(seconds);
            self->setCurrentPlaybackTime(seconds);
            self->play();
        }
    });
}

void QVMoviePlayerController::setStreamControlEnableState(bool enabled) {
    controlLayer->playButton->setEnabled(enabled);
    controlLayer->pauseButton->setEnabled(enabled);
    controlLayer->playbackTimeSlider->setEnabled(enabled);
}

// Covers the player with a message. The navigation bar is raised last, so its back button stays
// above the warning and can still be tapped.
void QVMoviePlayerController::showWarning(const std::string& text, bool withPlayButton) {
    warningLayer->playButton->setHidden(!withPlayButton);
    warningLayer->show();
    warningLayer->messageLabel->setText(text);
    view()->bringSubviewToFront(warningLayer->layerView);
    navLayer->show();
    view()->bringSubviewToFront(navLayer->layerView);
}

void QVMoviePlayerController::showWarningMessage(const std::string& text) {
    showWarning(text, true);
}

void QVMoviePlayerController::showNoNetsMessage(const std::string& text) {
    showWarning(text, false);
}

void QVMoviePlayerController::handleWarningPlay(const std::shared_ptr<UIButton>& button) {
    // Hidden before the delegate is told, so a new warning that the delegate shows in reply is not
    // taken away.
    warningLayer->disappear();
    if (auto target = delegate.lock()) {
        target->warningPlayButtonDidTap(button);
    }
}

void QVMoviePlayerController::startBandwidthTimer() {
    if (bandwidthTimer) {
        bandwidthTimer->invalidate();
    }
    auto weak = weakSelf();
    bandwidthTimer = RunLoop::main().scheduleTimer(kTimerPeriod, true, [weak](Timer&) {
        if (auto self = weak.lock()) {
            self->retrieveTraffic();
        }
    });
}

// Stays until a load state other than stalled or unknown arrives. Calling it again only restarts
// the bandwidth timer.
void QVMoviePlayerController::showLoading() {
    isLoading = true;
    loadingLayer->attach();
    startBandwidthTimer();
}

void QVMoviePlayerController::moviePlayerLoadStateChanged() {
    unsigned state = loadState();
    // The load state is a set of flags, and a stall outweighs the others: it shows the overlay,
    // logs the block and leaves without calling play().
    if (state & MPMovieLoadStateStalled) {
        if (!isLoading) {
            showLoading();
        }
        statPlayBlock();
        return;
    }
    // Runs once for a saved position: with curPlaytime 120, the initial time becomes 119 and the
    // current time 120, and clearing it stops the next change from jumping back. The comparison is
    // exact, so further flags skip this branch. The loading overlay stays up here and goes with a
    // later change.
    if (state == MPMovieLoadStatePlayable && curPlaytime > 0) {
        setInitialPlaybackTime(curPlaytime - 1);
        setCurrentPlaybackTime(curPlaytime);
        curPlaytime = 0;
    } else if (state != MPMovieLoadStateUnknown && isLoading) {
        isLoading = false;
        loadingLayer->remove();
        if (bandwidthTimer) {
            bandwidthTimer->invalidate();
            bandwidthTimer.reset();
        }
    }
    // Starts the player again if playback was wanted before the load or seek.
    if (isPlaying) {
        play();
    }
}

void QVMoviePlayerController::moviePlayerPlayStateChanged(const Notification& notification) {
    auto sender = notification.objectAs<MPMoviePlayerController>();
    // Other playback states, such as paused, say nothing to the statistics.
    if (sender && sender->playbackState() == MPMoviePlaybackState::Playing) {
        playStateStatistics();
    }
}

void QVMoviePlayerController::movieDurationAvailabled() {
    controlLayer->durationLabel->setText(timeText(duration()));
}

void QVMoviePlayerController::applicationEnterBackground() {
    // pause() clears isPlaying and shows the play button, so the old value is kept to put the
    // button back as it was. isPlaying itself stays false, and load state changes in the
    // background do not restart playback.
    bool wasPlaying = isPlaying;
    pause();
    controlLayer->setPlayingState(wasPlaying);
}

void QVMoviePlayerController::moviePlaybackDidFinished() {
    if (auto target = delegate.lock()) {
        target->playbackFinished(true);
    }
}

void QVMoviePlayerController::updatePlaybackTime() {
    double total = duration();
    // The duration is zero until it is known, and the slider position is a division by it.
    if (total == 0) {
        return;
    }
    auto* slider = controlLayer->playbackTimeSlider.get();
    // During a drag the label follows the thumb and the thumb is left alone; otherwise both follow
    // the player.
    if (isSeeking) {
        controlLayer->playbackTimeLabel->setText(timeText(slider->value() * total));
    } else if (isPlaying) {
        double now = currentPlaybackTime();
        controlLayer->playbackTimeLabel->setText(timeText(now));
        slider->setValue(now / total);
        currentTotalPlayTime = now;
    }
}

// Notes the play time at each tick, playing or not, for the "time" record. The direct call at the
// end fills it in without waiting for the first tick.
void QVMoviePlayerController::startPlayTimeTimer() {
    if (playTimeTimer) {
        playTimeTimer->invalidate();
    }
    auto weak = weakSelf();
    playTimeTimer = RunLoop::main().scheduleTimer(kTimerPeriod, true, [weak](Timer&) {
        if (auto self = weak.lock()) {
            self->obseverPlayTime();
        }
    });
    obseverPlayTime();
}

void QVMoviePlayerController::stopPlayTimeTimer() {
    if (playTimeTimer) {
        playTimeTimer->invalidate();
        playTimeTimer.reset();
    }
}

void QVMoviePlayerController::obseverPlayTime() {
    currentTotalPlayTime = currentPlaybackTime();
}

void QVMoviePlayerController::retrieveTraffic() {
    auto log = accessLog();
    // With no log, no events or no bitrate yet, the overlay keeps the text it has.
    if (!log || log->events.empty() || !log->events.back().observedBitrate) {
        return;
    }
    double bitrate = *log->events.back().observedBitrate;
    std::string text = kLoadingText;
    // The newest event counts, in bits per second: 1250000 adds "1250Kb/s". A value that is not
    // finite cannot be converted to an integer, so the text then has no number.
    if (std::isfinite(bitrate)) {
        text += std::to_string(static_cast<long long>(bitrate / 1000)) + "Kb/s";
    }
    loadingLayer->updateLoadingText(text);
}

void QVMoviePlayerController::handlePause() {
    pause();
    showCtrls(kCtrlsShowTime);
}

void QVMoviePlayerController::handlePlayNext() {
    showCtrls(kCtrlsShowTime);
}

void QVMoviePlayerController::handleNavBack() {
    if (view()->frame().size.width == screenHeight && config.sizeAdjustable) {
        UIDevice::currentDevice().setOrientation(UIDeviceOrientation::Portrait);
        showCtrls(kCtrlsShowTime);
    }
    // The records go out before the teardown, while the player they are read from has not been
    // stopped. The delegate hears last, when nothing here is running any more.
    statPlayFinished();
    stopAndRemove();
    if (auto target = delegate.lock()) {
        target->playbackFinished(true);
    }
}

// Cuts off fractions and adds hours only when there are some: 65.9 gives "01:05" and 3725 gives
// "1:02:05". An unknown or endless duration, NaN or infinity, gives "00:00".
std::string QVMoviePlayerController::timeText(double seconds) {
    if (!std::isfinite(seconds)) {
        return "00:00";
    }
    long long n = static_cast<long long>(seconds);
    long long hours = n / 3600;
    long long minutes = (n % 3600) / 60;
    long long rest = n % 60;
    char text[48];
    if (hours > 0) {
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", hours, minutes, rest);
    } else {
        std::snprintf(text, sizeof text, "%02lld:%02lld", minutes, rest);
    }
    return text;
}
