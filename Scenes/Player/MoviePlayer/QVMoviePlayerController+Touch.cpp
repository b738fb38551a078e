/*
 * Handles touch on the player and the change between half size and full screen. A tap shows or
 * hides the control bars, and a one-finger pan settles on brightness, volume or seeking and keeps
 * that choice until it ends. The bars hide by a one-shot task that each showCtrls replaces. Both
 * ways of seeking, the pan and the slider, pause the player while leaving isPlaying set, and that
 * flag decides whether play() follows the seek. Layout changes come from the orientation
 * notification, not from the buttons.
 */
#include <algorithm>
#include <cmath>

#include "Scenes/Player/MoviePlayer/QVMoviePlayerControlLayer.h"
#include "Scenes/Player/MoviePlayer/QVMoviePlayerController.h"
#include "Scenes/Player/MoviePlayer/QVMoviePlayerLoadingLayer.h"
#include "Scenes/Player/MoviePlayer/QVMoviePlayerNavLayer.h"
#include "Scenes/Player/MoviePlayer/QVMoviePlayerProgressLayer.h"
#include "Scenes/Player/MoviePlayer/QVTimeSlider.h"
#include "platform/foundation/RunLoop.h"
#include "platform/uikit/MPVolumeView.h"
#include "platform/uikit/UIDevice.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIPanGestureRecognizer.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UISlider.h"
#include "platform/uikit/UITapGestureRecognizer.h"

namespace {
constexpr double kVerticalDecision = 5;
constexpr double kHorizontalMaxVertical = 4;
constexpr double kHorizontalDecision = 5;
constexpr double kPointsPerSecond = 10;

// A task that owns `work` until it is called once: with false it hands the work to the main queue, with
// true it only drops it.
std::function<void(bool)> makeHideTask(std::function<void()> work) {
    // The work is shared by all copies of the task, so cancelling through hideLayerClosure also
    // disarms the copy the run loop is waiting to call.
    auto pending = std::make_shared<std::function<void()>>(std::move(work));
    return [pending](bool cancel) {
        if (!*pending) {
            return;
        }
        // Emptied before the work is handed on, so a second call, with either argument, does
        // nothing.
        auto owned = std::move(*pending);
        *pending = nullptr;
        if (!cancel) {
            RunLoop::main().post(std::move(owned));
        }
    };
}
}  // namespace

void QVMoviePlayerController::buildGestureView() {
    gestureView = std::make_shared<UIView>(view()->bounds());
    gestureView->setBackgroundColor(UIColor::clearColor());
    // The controller owns this view, and the view its recognizers, so a strong capture would keep
    // the controller alive for good.
    auto weak = weakSelf();
    auto tap = std::make_shared<UITapGestureRecognizer>();
    tap->addTarget([weak](UIGestureRecognizer&) {
        if (auto self = weak.lock()) {
            self->handleTap();
        }
    });
    gestureView->addGestureRecognizer(tap);
    auto pan = std::make_shared<UIPanGestureRecognizer>();
    pan->maximumNumberOfTouches = 1;
    pan->delegate = std::static_pointer_cast<QVMoviePlayerController>(shared_from_this());
    pan->addTarget([weak](UIGestureRecognizer& recognizer) {
        if (auto self = weak.lock()) {
            self->handlePan(recognizer);
        }
    });
    gestureView->addGestureRecognizer(pan);
    view()->addSubview(gestureView);
}

// Fades the bars in if they are hidden and no fade is running. In either case it restarts the
// countdown, so they stay for `seconds` after the latest call.
void QVMoviePlayerController::showCtrls(double seconds) {
    auto weak = weakSelf();
    if (!isAnimationing && !isShowingCtrls) {
        isAnimationing = true;
        // screenHeight is the longer side of the screen, so a view that wide is in full screen.
        // The navigation bar fades in only there.
        bool landscape = view()->frame().size.width == screenHeight;
        UIView::animateWithDuration(
            kFadeDuration,
            [this, landscape] {
                controlLayer->layerView->setAlpha(1);
                if (landscape) {
                    navLayer->layerView->setAlpha(1);
                }
            },
            [weak](bool) {
                if (auto self = weak.lock()) {
                    self->isAnimationing = false;
                    self->isShowingCtrls = true;
                }
            });
    }
    // Without this the earlier countdown would still run out and hide the bars too soon.
    if (hideLayerClosure) {
        hideLayerClosure(true);
    }
    hideLayerClosure = makeHideTask([weak] {
        if (auto self = weak.lock()) {
            self->hideCtrls();
        }
    });
    RunLoop::main().performAfter(seconds, [task = hideLayerClosure] { task(false); });
}

void QVMoviePlayerController::hideCtrls() {
    // Does nothing when the countdown itself led here, as its work is already taken. After a tap
    // it stops the countdown from hiding the bars a second time.
    if (hideLayerClosure) {
        hideLayerClosure(true);
    }
    if (isAnimationing) {
        return;
    }
    isAnimationing = true;
    auto weak = weakSelf();
    UIView::animateWithDuration(
        kFadeDuration,
        [this] {
            navLayer->layerView->setAlpha(0);
            controlLayer->layerView->setAlpha(0);
        },
        [weak](bool) {
            if (auto self = weak.lock()) {
                self->isAnimationing = false;
                self->isShowingCtrls = false;
            }
        });
}

void QVMoviePlayerController::handleTap() {
    // isShowingCtrls turns true only when the fade-in ends, so a tap during that fade just
    // restarts the countdown.
    if (!isShowingCtrls) {
        showCtrls(kCtrlsShowTime);
    } else {
        hideCtrls();
    }
}

void QVMoviePlayerController::handlePan(UIGestureRecognizer& recognizer) {
    if (isShowingFloatCtrls) {
        return;
    }
    auto& pan = static_cast<UIPanGestureRecognizer&>(recognizer);
    CGPoint t = pan.translationInView(view().get());
    double x = pan.locationInView(view().get()).x;
    if (pan.state() != UIGestureRecognizerState::Ended) {
        // Decided once per gesture. Moving (2, 6) is vertical: brightness if the finger is in the
        // left two thirds of the view, otherwise volume. Moving (8, 3) is a seek. Moving (8, 4.5)
        // fits neither test, so the choice waits for the next event.
        if (moveState == QVGestureMoveState::None) {
            if (std::fabs(t.y) > kVerticalDecision) {
                moveState = x < view()->frame().size.width / 3 * 2 ? QVGestureMoveState::Brightness
                                                                   : QVGestureMoveState::Volume;
            } else if (std::fabs(t.y) < kHorizontalMaxVertical && std::fabs(t.x) > kHorizontalDecision) {
                moveState = QVGestureMoveState::Progress;
            }
        }
        switch (moveState) {
            case QVGestureMoveState::Brightness:
                changeBrightness(t.y);
                break;
            case QVGestureMoveState::Volume:
                changeVolume(t.y);
                break;
            case QVGestureMoveState::Progress:
                if (!config.isLive) {
                    seekPreview(t.x);
                }
                break;
            case QVGestureMoveState::None:
                break;
        }
        return;
    }
    // Brightness and volume were applied while the finger moved; only a seek has something left to
    // do at the end.
    if (moveState == QVGestureMoveState::Progress && !config.isLive) {
        seekCommit(t.x);
    }
    moveState = QVGestureMoveState::None;
}

void QVMoviePlayerController::changeBrightness(double translationY) {
    double current = UIScreen::mainScreen().brightness();
    // Moving up is negative, so it brightens. With brightness 0.5, width 375 and a translation of
    // -50, the sum 0.633 is cut to 0.63. Rounding goes down, so a tiny move down from 0.5 already
    // gives 0.49.
    double next = std::floor((current - translationY / screenWidth) * 100) / 100;
    if (next != current) {
        UIScreen::mainScreen().setBrightness(next);
    }
}

void QVMoviePlayerController::changeVolume(double translationY) {
    if (!volumeView) {
        volumeView = MPVolumeView::create(view()->bounds());
    }
    // The volume is changed through the slider inside the system volume view; if there is none,
    // the gesture has no effect.
    std::shared_ptr<UISlider> slider;
    for (const auto& subview : volumeView->subviews()) {
        if ((slider = std::dynamic_pointer_cast<UISlider>(subview))) {
            break;
        }
    }
    if (!slider) {
        return;
    }
    float value = static_cast<float>(slider->value());
    // Half as strong as brightness: from 0.5, a translation of -50 on a width of 375 adds 0.067
    // and gives 0.56.
    float next =
        std::floor((value + (static_cast<float>(translationY) / static_cast<float>(screenWidth)) * -0.5f) *
                   100.0f) /
        100.0f;
    if (next != value) {
        slider->setValue(next);
        // Setting the value in code sends no event by itself, so the volume view would not learn
        // of the change.
        slider->sendActionsForControlEvents(UIControlEventValueChanged);
    }
}

// Unlike pause(), it leaves isPlaying true, which tells seekCommit and handleSeekDone to resume.
// Stopping the timer keeps updatePlaybackTime from writing over the previewed position.
void QVMoviePlayerController::pauseForSeek() {
    if (isPlaying) {
        stopPlaybackTimer();
        controlLayer->setPlayingState(false);
        MPMoviePlayerController::pause();
    }
}

void QVMoviePlayerController::seekPreview(double translationX) {
    double current = currentPlaybackTime();
    double total = duration();
    // Ten points are one second, held within the film: 100 points right from 60 s gives 70 s, or
    // 65 s if the film is that long. The player is not moved yet, so the pan's whole translation
    // is added to its current time.
    double target = std::min(total, std::max(0.0, translationX / kPointsPerSecond + current));
    progressLayer->show();
    progressLayer->setFastforwards(translationX > 0);
    progressLayer->progressSlider->setValue(total > 0 ? target / total : 0);
    progressLayer->durationLabel->setText("/ " + timeText(total));
    progressLayer->timeLabel->setText(timeText(target));
    controlLayer->playbackTimeSlider->setValue(total > 0 ? target / total : 0);
    controlLayer->playbackTimeLabel->setText(timeText(target));
    pauseForSeek();
}

void QVMoviePlayerController::seekCommit(double translationX) {
    // Only whole seconds count, toward zero: 57 points move 5 s forward and -57 points 5 s back.
    double offset = std::trunc(translationX / kPointsPerSecond);
    setCurrentPlaybackTime(std::min(duration(), std::max(0.0, offset + currentPlaybackTime())));
    if (isPlaying) {
        play();
    }
    progressLayer->disappear();
    // The overlay goes away again in moviePlayerLoadStateChanged.
    if (!isLoading) {
        showLoading();
    }
}

void QVMoviePlayerController::handleSeekStart() {
    // The bars must not fade out under the finger; handleSeekDone starts a new countdown.
    if (hideLayerClosure) {
        hideLayerClosure(true);
    }
    isSeeking = true;
    double total = duration();
    if (total != 0) {
        controlLayer->playbackTimeLabel->setText(timeText(controlLayer->playbackTimeSlider->value() * total));
    }
    pauseForSeek();
}

void QVMoviePlayerController::handleSeekDone() {
    showCtrls(kCtrlsShowTime);
    isSeeking = false;
    double total = duration();
    // Stops one second short of the end, so dragging a 100 s film fully right seeks to 99 s.
    setCurrentPlaybackTime(std::min(controlLayer->playbackTimeSlider->value() * total, total - 1));
    updatePlaybackTime();
    if (!isLoading) {
        showLoading();
    }
    if (isPlaying) {
        play();
    }
}

void QVMoviePlayerController::deviceOrientationDidChanged() {
    switch (UIDevice::currentDevice().orientation()) {
        case UIDeviceOrientation::LandscapeLeft:
        case UIDeviceOrientation::LandscapeRight:
            // The stored sides never swap, so full screen is the longer by the shorter one, and
            // half size is the shorter side at 16:9. updatePlayerView compares with the same
            // stored values.
            updatePlayerView(CGRectMake(0, 0, screenHeight, screenWidth));
            controlLayer->setFullscreen(true);
            navLayer->show();
            break;
        case UIDeviceOrientation::Portrait:
            // While locked, turning the phone upright leaves the full-screen layout alone.
            if (!isLock) {
                updatePlayerView(CGRectMake(0, 0, screenWidth, screenWidth * 9 / 16));
                controlLayer->setFullscreen(false);
                navLayer->disappear();
            }
            break;
        default:
            break;
    }
}

// Only asks for the orientation; the frames change in deviceOrientationDidChanged, which runs on
// the orientation notification.
void QVMoviePlayerController::handleFullscreen() {
    UIDevice::currentDevice().setOrientation(UIDeviceOrientation::LandscapeLeft);
    showCtrls(kCtrlsShowTime);
}

void QVMoviePlayerController::handleNormalscreen() {
    UIDevice::currentDevice().setOrientation(UIDeviceOrientation::Portrait);
    showCtrls(kCtrlsShowTime);
}
