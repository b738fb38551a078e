/*
 * Ties the player page to events from outside it: app state changes, stream errors and network
 * status, and starts or tears down playback in response. Leaving the foreground records
 * orientation and the user's pause, then pauses a local video or stops a streamed one; coming back
 * reads those notes to decide whether to play. Notification tokens and the network subscription
 * are kept in members, so setting up again first drops the old ones. The handlers hold the page
 * weakly, which lets it be destroyed while they are still registered.
 */
#include "Scenes/Player/QVPlayerViewController.h"

#include "App/GlobalSingleton.h"
#include "Scenes/Stat/QVStatManager.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/KeyValueObservation.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIDevice.h"
#include "platform/vendor/UMeng.h"
#include "stream/ExternalStreamFetcher.h"
#include "stream/QVResolutionStreamFetcher.h"

namespace {

// Equals NSURLErrorTimedOut, the code Foundation gives a request that ran out of time.
constexpr long kTimedOutCode = -1001;

}  // namespace

void QVPlayerViewController::setupGlobalObservers() {
    // Dropping the old tokens first keeps a second setup from running the handlers twice per
    // notification.
    removeGlobalObservers();
    auto weak = weakSelf();
    auto& center = NotificationCenter::defaultCenter();
    auto on = [&](const char* name, void (QVPlayerViewController::*handler)()) {
        globalObserverTokens_.push_back(
            center.addObserverForName(name, {}, [weak, handler](const Notification&) {
                if (auto self = weak.lock()) {
                    ((*self).*handler)();
                }
            }));
    };
    on(UIApplicationWillResignActiveNotification, &QVPlayerViewController::willResignActive);
    on(UIApplicationDidEnterBackgroundNotification, &QVPlayerViewController::didEnterBackground);
    on(UIApplicationDidBecomeActiveNotification, &QVPlayerViewController::didBecomeActive);
    globalObserverTokens_.push_back(center.addObserverForName(
        QVResolutionStreamFetcher::kPlayErrorNotification, {}, [weak](const Notification& note) {
            // The page may be gone and the notification may carry no Error, so both are tested.
            // Errors with other codes are not reported here.
            auto self = weak.lock();
            auto error = note.objectAs<Error>();
            if (self && error && error->code() == kTimedOutCode) {
                self->statError("a0403");
            }
        }));
}

void QVPlayerViewController::removeGlobalObservers() {
    for (auto token : globalObserverTokens_) {
        NotificationCenter::defaultCenter().removeObserver(token);
    }
    globalObserverTokens_.clear();
}

void QVPlayerViewController::subscribeNetworkStatus() {
    if (reachDispose) {
        reachDispose->dispose();
    }
    auto weak = weakSelf();
    reachDispose = observeValue(GlobalSingleton::shared(), "networkStatusValue", [weak](const std::any&) {
        // The status change is handed to the main queue, since processNetworkStatus works on the
        // page. The weak pointer is locked inside the block, so a page destroyed in the meantime
        // is skipped.
        DispatchQueue::main().async([weak] {
            if (auto self = weak.lock()) {
                self->processNetworkStatus();
            }
        });
    });
}

void QVPlayerViewController::disposeNetworkStatus() {
    if (reachDispose) {
        reachDispose->dispose();
        reachDispose = nullptr;
    }
}

void QVPlayerViewController::willResignActive() {
    bPortrait = UIApplication::sharedApplication().statusBarOrientation == UIInterfaceOrientation::Portrait;
    bLandscape = !bPortrait;
    // Must be read before the pause or stop below, which would otherwise be mistaken for the
    // user's own pause. A player without a URL doesn't count as paused.
    userPauseFlag = player->videoUrl().has_value() && player->state() == kPaused;
    if (isCurrentVideoLocal) {
        player->pause();
    } else {
        // The record is saved before stop(), while the player still has its URL and position.
        if (player->videoUrl()) {
            saveRecord();
        }
        stop();
    }
    disposeNetworkStatus();
    dataReportForEnd();
    statPlayHeartbeat(QVStatManager::defaultStat().playDuration.value_or(0));
    beatHeartTimerStop();
}

void QVPlayerViewController::didEnterBackground() {
    savedOrientation = static_cast<int>(UIDevice::currentDevice().orientation());
    statPlayHeartbeat(QVStatManager::defaultStat().playDuration.value_or(0));
    invalidateTopBottomHiddenTimer();
    beatHeartTimerStop();
}

void QVPlayerViewController::didBecomeActive() {
    bLandscape = false;
    bPortrait = false;
    // The page comes back on the side it left in landscape.
    if (savedOrientation) {
        // In UIDeviceOrientation 3 and 4 are the two landscape sides. A saved 1, portrait, is not
        // applied, but it is still cleared so it can't affect a later return.
        if (*savedOrientation == 3 || *savedOrientation == 4) {
            UIDevice::currentDevice().setOrientation(static_cast<UIDeviceOrientation>(*savedOrientation));
        }
        savedOrientation.reset();
    }
    // A page that isn't showing neither subscribes nor plays.
    if (!viewAppearFlag) {
        return;
    }
    // The subscription hears the current status at once: on Wi-Fi a stopped episode starts again.
    subscribeNetworkStatus();
    // Tested after subscribing, so a page the user paused still hears network changes but skips
    // the play() call below.
    if (userPauseFlag) {
        return;
    }
    resetTopBottomHideTimer();
    player->play();
}

void QVPlayerViewController::startPlay() {
    bVideoPlayable = true;
    // The resume position has to be in place before playVideo starts the episode.
    playVideoTime = resumePlayTime;
    setupOB();
    playVideo(curIndex, true);
    isStop = false;
}

void QVPlayerViewController::confirmPlay() {
    // Set before startPlay, so the consent to play is already recorded when playback begins.
    wwanPlayFlag = true;
    removeErrorView();
    startPlay();
}

void QVPlayerViewController::replay() {
    removeErrorView();
    // stop() comes before startPlay, which clears isStop again at its end.
    stop();
    startPlay();
}

void QVPlayerViewController::cleanupForExit() {
    // The cast also yields null when there is no fetcher, so this log is sent only for an external
    // stream.
    if (std::dynamic_pointer_cast<ExternalStreamFetcher>(resolutionFetcher)) {
        externalFeedbackLogger.eTime = statNowMilliseconds();
        externalFeedbackLogger.submitPlayableLog("0", parameterData ? parameterData->gaid : "",
                                                 parameterData ? parameterData->source : "", "4");
    }
    invalidateTopBottomHiddenTimer();
    disposeNetworkStatus();
    clearPlayerObservations();
    removeGlobalObservers();
    removePlayPageObserver();
    beatHeartTimerStop();
    isFirstEnterPlaying = true;
}

void QVPlayerViewController::leaveCleanup() {
    removeGlobalObservers();
    removePlayPageObserver();
    invalidateTopBottomHiddenTimer();
    beatHeartTimerStop();
    disposeNetworkStatus();
    dataReportForEnd();
    // An episode left early, say at 600 of 2400 seconds, is reported here; one played to its full
    // duration is not.
    if (player && player->timePlayed() < player->duration()) {
        statPlayFinished();
    }
    // The shared statistics outlive this page. They are reset after the reports above, so those
    // run on the finished session's values and the next one starts clean.
    auto& stat = QVStatManager::defaultStat();
    stat.beginTime = 0;
    stat.videoUrlStr = "-";
    stat.vtype = "-";
    stat.retryTimes = 0;
    stat.videoTime = 0;
    stat.lastVideoState = 3;
    stat.bufferTimes = 0;
    stat.playDuration = 0;
    stat.isMJRefresh = false;
    MobClick::endLogPageView("Mob_half_play");
    isFullScreenDownload = false;
}
