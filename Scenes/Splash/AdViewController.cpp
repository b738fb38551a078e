/*
 * Shows the launch screen, a picture that fades in or a looping video, and then makes the
 * side-menu container the window's root. A start view lies over either one: on a first login it
 * waits for the interest survey, otherwise a timer ends the screen. Both ways out meet in
 * closeLaunchView, which does its work once. Observers, timer and survey callbacks hold the screen
 * weakly, while the closing fade holds it strongly until its completion.
 */
#include "Scenes/Splash/AdViewController.h"

#include "App/AppDelegate.h"
#include "App/QVRevealViewController.h"
#include "Scenes/Splash/QVUEController.h"
#include "Scenes/Stat/QVStatManager.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Notification.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/URL.h"
#include "platform/uikit/CAAnimation.h"
#include "platform/uikit/CAMediaTimingFunction.h"
#include "platform/uikit/CATransaction.h"
#include "platform/uikit/CATransition.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIWindow.h"
#include "platform/vendor/UMeng.h"

AdViewController::~AdViewController() {
    // Covers a screen destroyed without being closed; closeLaunchView empties the list, so no
    // token is removed twice.
    for (auto token : observers_) {
        NotificationCenter::defaultCenter().removeObserver(token);
    }
}

std::weak_ptr<AdViewController> AdViewController::weakSelf() {
    // Needs a shared_ptr that already owns the screen, so it cannot be called from the
    // constructor.
    return std::static_pointer_cast<AdViewController>(shared_from_this());
}

void AdViewController::viewDidLoad() {
    UIViewController::viewDidLoad();
    // The time and the battery stand in white over the dark start picture and video.
    UIApplication::sharedApplication().statusBarStyle = UIStatusBarStyle::LightContent;
    auto screen = UIScreen::mainScreen().bounds();
    view()->setFrame(CGRect{0, 0, screen.size.width, screen.size.height});
    // The picture path returns early because its start view is added later, when the fade
    // completes. The video path adds it at once, after the player, so that it lies on top.
    if (QVUEController::sharedInstance().isUEStart()) {
        setUEStartImg();
        return;
    }
    addMoviePlayer();
    addAboveView();
}

void AdViewController::addMoviePlayer() {
    auto path = Bundle::mainBundle()->pathForResource("palvue", "mp4");
    // Without the packaged video there is no player and no observer, yet viewDidLoad still adds
    // the start view, so the screen can still end.
    if (!path) {
        return;
    }
    auto weak = weakSelf();
    auto& center = NotificationCenter::defaultCenter();
    // Registered before play() below, so that the first change to Playing is not missed.
    observers_.push_back(center.addObserverForName(MPMoviePlayerPlaybackStateDidChangeNotification, {},
                                                   [weak](const Notification& notification) {
                                                       if (auto self = weak.lock()) {
                                                           self->playbackStateChanged(notification);
                                                       }
                                                   }));
    // The platform player has no repeat mode: the start video loops by starting again from its end.
    observers_.push_back(center.addObserverForName(
        MPMoviePlayerPlaybackDidFinishNotification, {}, [weak](const Notification& notification) {
            auto self = weak.lock();
            // A notification without a reason yields -1, so it is not taken for a normal end.
            auto reason =
                notification.userInfo().is_object()
                    ? notification.userInfo().value(MPMoviePlayerPlaybackDidFinishReasonUserInfoKey, -1)
                    : -1;
            // Restarts only this screen's own player, and only after it reached the end; a
            // playback error does not start it again.
            if (self && self->moviePlayer && notification.object() == self->moviePlayer &&
                reason == static_cast<int>(MPMovieFinishReason::PlaybackEnded)) {
                self->moviePlayer->setCurrentPlaybackTime(0);
                self->moviePlayer->play();
            }
        }));
    moviePlayer = MPMoviePlayerController::initWithContentURL(URL::fileURLWithPath(*path).absoluteString());
    moviePlayer->view()->setFrame(view()->frame());
    moviePlayer->setControlStyle(MPMovieControlStyle::None);
    moviePlayer->view()->contentMode = UIViewContentMode::ScaleAspectFill;
    moviePlayer->prepareToPlay();
    view()->addSubview(moviePlayer->view());
    moviePlayer->play();
}

void AdViewController::playbackStateChanged(const Notification& notification) {
    auto player = notification.objectAs<MPMoviePlayerController>();
    // The start view is created after the player, so it can still be null when a state change
    // arrives.
    if (!player || player->playbackState() != MPMoviePlaybackState::Playing || !aboveMovieView) {
        return;
    }
    aboveMovieView->setStartStatus(true);
}

void AdViewController::setUEStartImg() {
    ueStartImgV = std::make_shared<UIImageView>(UIScreen::mainScreen().bounds());
    view()->addSubview(ueStartImgV);
    auto weak = weakSelf();
    // A downloaded picture is read off the main thread; it arrives while the fade-in has barely begun.
    auto imageView = std::weak_ptr<UIImageView>(ueStartImgV);
    // The callback holds just the image view, and weakly: a picture that arrives after the view is
    // gone is dropped.
    QVUEController::sharedInstance().startImgInBackground([imageView](UIImagePtr picture) {
        auto shown = imageView.lock();
        if (!shown) {
            return;
        }
        shown->setImage(picture);
        auto stored = QVUEController::storedConfiguration();
        auto address = stored ? QVUEController::startImgAddress(*stored) : std::nullopt;
        // Serves the trace only. A missing configuration, address or picture counts as "default",
        // as does a picture whose name differs from the one derived from the stored address.
        bool downloaded =
            address && picture && picture->name() == QVUEController::fileNameForAddress(*address);
        AppDelegate::trace(std::string("start screen shows the ") + (downloaded ? "downloaded" : "default") +
                           " launch picture");
    });
    CATransaction::begin();
    // Set before the animation is added, so that the block waits for it. The closing delay
    // therefore starts after the fade: without a first login the picture stays for about
    // kFadeInSeconds plus kPictureDelaySeconds.
    CATransaction::setCompletionBlock([weak] {
        auto self = weak.lock();
        if (!self) {
            return;
        }
        self->addAboveView();
        self->aboveMovieView->setViewAlpha(0);
    });
    auto fade = CABasicAnimation::animationWithKeyPath("opacity");
    // Changes only what is displayed during the fade; the layer's own opacity is left alone.
    fade->fromValue = 0.2;
    fade->toValue = 0.8;
    fade->duration = kFadeInSeconds;
    fade->timingFunction = CAMediaTimingFunction::functionWithName(kCAMediaTimingFunctionEaseIn);
    ueStartImgV->layer()->addAnimation(fade, kFadeInKey);
    CATransaction::commit();
}

void AdViewController::addAboveView() {
    aboveMovieView = QVStartPictureView::create(view()->bounds());
    auto weak = weakSelf();
    // The screen owns the start view, which owns this handler, so a strong capture would form a
    // cycle.
    aboveMovieView->completeHandler =
        [weak](const std::optional<std::vector<QVInterestsurveyItemModelPtr>>& chosen) {
            if (auto self = weak.lock()) {
                self->surveyCompleted(chosen);
            }
        };
    view()->addSubview(aboveMovieView);
    auto delegate = AppDelegate::shared();
    // Without a delegate the login counts as not the first, so the timer closes the screen.
    bool first = delegate && delegate->isFirstLogin();
    aboveMovieView->setIsFirst(first);
    aboveMovieView->startButton->setHidden(!first);
    if (first) {
        interestRequest = std::make_shared<QVInterestsurveyRequest>();
        interestRequest->startRequest([weak](const std::any& model, std::shared_ptr<Error> error) {
            if (auto self = weak.lock()) {
                self->surveyReplied(model, error);
            }
        });
        AppDelegate::trace("start screen waits for the interest survey");
        // Returns before the timer is set: on a first login the screen stays until the start view
        // calls its completion handler.
        return;
    }
    double delay = QVUEController::sharedInstance().isUEStart() ? kPictureDelaySeconds : kVideoDelaySeconds;
    timer_ = RunLoop::main().performAfter(delay, [weak] {
        if (auto self = weak.lock()) {
            self->closeLaunchView();
        }
    });
}

void AdViewController::surveyReplied(const std::any& model, const std::shared_ptr<Error>& error) {
    // The pointer form of any_cast gives null for another type instead of throwing. An error, a
    // wrong type or an empty model leaves the start view as it was.
    const auto* survey = std::any_cast<QVInterestsurveyModelPtr>(&model);
    if (error || !survey || !*survey) {
        return;
    }
    bucket = (*survey)->bucket;
    reid = (*survey)->reid;
    aboveMovieView->interestModel = (*survey)->items;
    // Keeps one flag per item, in step with the list: three items give three false flags. Both are
    // replaced before the table reloads.
    aboveMovieView->selectedArray.assign((*survey)->items.size(), false);
    aboveMovieView->tableView->reloadData();
    QVStatManager::defaultStat().pageviewStart(kInterestPageId, *reid, kInterestAcode);
}

void AdViewController::surveyCompleted(
    const std::optional<std::vector<QVInterestsurveyItemModelPtr>>& chosen) {
    // No value means nothing is sent, whereas an empty list still goes out. Closing does not wait
    // for the reply.
    if (chosen) {
        sendChoice(*chosen);
    }
    closeLaunchView();
    MobClick::endLogPageView(kInterestMobPage);
}

void AdViewController::sendChoice(const std::vector<QVInterestsurveyItemModelPtr>& chosen) {
    choosingRequest = std::make_shared<QVSetinterestsurveyRequest>();
    // Bucket and reid are sent as empty strings if no survey reply has set them.
    choosingRequest->dynamicParameters =
        QVSetinterestsurveyRequest::choiceParameters(chosen, bucket.value_or(""), reid.value_or(""));
    choosingRequest->startRequest([](const std::any&, std::shared_ptr<Error>) {});
}

void AdViewController::removeMoviePlayer() {
    if (moviePlayer) {
        moviePlayer->stop();
    }
}

void AdViewController::closeLaunchView() {
    // The completion handler may run while the timer is still pending. The flag is set before any
    // other work, so a second or nested call returns here.
    if (closed_) {
        return;
    }
    closed_ = true;
    // The feed's light bars follow, whatever the survey's dark bar asked of the status bar.
    UIApplication::sharedApplication().statusBarStyle = UIStatusBarStyle::Default;
    if (timer_) {
        timer_->invalidate();
    }
    if (moviePlayer) {
        moviePlayer->stop();
    }
    for (auto token : observers_) {
        NotificationCenter::defaultCenter().removeObserver(token);
    }
    observers_.clear();
    auto delegate = AppDelegate::shared();
    auto window = view()->window();
    // The view may not be in a window, in which case the delegate's window is used.
    if (!window && delegate) {
        window = delegate->window;
    }
    if (!delegate || !window) {
        return;
    }
    auto transition = CATransition::animation();
    transition->type = kCATransitionFade;
    transition->subtype = kCATransitionReveal;
    transition->duration = kFadeSeconds;
    transition->timingFunction = CAMediaTimingFunction::functionWithName(kCAMediaTimingFunctionEaseInEaseOut);
    // The window lets go of this screen now; the fade keeps it until the shortcut has been handed on.
    auto self = std::static_pointer_cast<AdViewController>(shared_from_this());
    // The completion is stored in the transition itself, so capturing the shared pointer would
    // make the transition keep itself alive.
    auto* raw = transition.get();
    transition->completion = [self, raw](bool finished) { self->animationDidStop(*raw, finished); };
    // Added before the root is swapped, so that the swap is what the fade shows.
    window->layer()->addAnimation(transition, kCATransition);
    window->setRootViewController(delegate->reveal());
    AppDelegate::trace("start screen closed, side-menu container is the root");
    // Runs once the container is the root; the shortcut, by contrast, waits for the end of the
    // fade.
    delegate->processOpenURL();
}

// Ignores the finished flag, so an interrupted fade hands the shortcut on too.
void AdViewController::animationDidStop(CAAnimation&, bool) {
    auto delegate = AppDelegate::shared();
    if (!delegate || !delegate->shortcutItem) {
        return;
    }
    // Takes a copy, so the item passed on stays valid even if the delegate's own one is cleared
    // during the call.
    auto item = *delegate->shortcutItem;
    delegate->performActionForShortcutItem(item);
}
