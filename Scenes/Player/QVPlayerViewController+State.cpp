#include "Scenes/Player/QVPlayerViewController.h"

#include <any>

#include "App/API/Models/QVFetchStreamExternalResponse.h"
#include "App/API/QVGetBaseRequest.h"
#include "App/API/TovikAPI.h"
#include "App/GlobalSingleton.h"
#include "Scenes/History/QVAddPlayRecordModel.h"
#include "Scenes/Player/QVWebViewController.h"
#include "Scenes/Player/Views/QVBufferingToastView.h"
#include "Scenes/Player/Views/QVPlayerBottomView.h"
#include "Scenes/Player/Views/QVPlayerGestureView.h"
#include "Scenes/Player/Views/QVPlayerNeterrorView.h"
#include "Scenes/Player/Views/QVPlayerReplayView.h"
#include "Scenes/Player/Views/QVPlayerTimeoutView.h"
#include "Scenes/Player/Views/QVProgressToastView.h"
#include "Scenes/Player/Views/QVUsedResolutionStore.h"
#include "Scenes/Player/Views/QVVideoSlideProgressBar.h"
#include "Scenes/Stat/QVStatManager.h"
#include "Scenes/Stat/QVStatTrackerBridge.h"
#include "Scenes/VideoDetail/QVBottomFunctionView.h"
#include "platform/avfoundation/AVAudioSession.h"
#include "platform/coredata/CoreDataStack.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/Reachability.h"
#include "platform/uikit/UILabel.h"
#include "stream/ExternalStreamFetcher.h"
#include "stream/QVExternalStreamRemoteLogger.h"

namespace {

constexpr std::int32_t kReplacementPlayerTimeout = 15;
// The route change reason of an output device (a headset) that went away.
constexpr int kRouteOldDeviceUnavailable = 2;
constexpr double kExternalRetryDelay = 2.0;

// A report whose reply is not read: the stream update on the play host, the play time on the feedback
// host.
class QVStreamUpdateRequest : public QVGetBaseRequest {
  public:
    QVStreamUpdateRequest(std::string TovikHosts::*host, const std::string& path) {
        const auto& hosts = TovikAPI::sharedInstance()._hosts;
        urlHeader = (hosts ? (*hosts).*host : std::string()) + path;
    }
};

}  // namespace

void QVPlayerViewController::clearPlayerObservations() {
    if (player) {
        for (auto token : playerObservations) {
            player->removeObserver(token);
        }
    }
    playerObservations.clear();
    if (routeChangeToken_ != 0) {
        NotificationCenter::defaultCenter().removeObserver(routeChangeToken_);
        routeChangeToken_ = 0;
    }
}

void QVPlayerViewController::setupOB() {
    player->setBCheckSpeed(true);
    clearPlayerObservations();
    std::weak_ptr<void> observer = shared_from_this();
    auto weak = weakSelf();
    std::weak_ptr<OvPlayer> observed = player;
    playerObservations.push_back(player->addObserver(
        observer, "state", NSKeyValueObservingOptionNew, [weak, observed](const KeyValueChange& change) {
            auto state = std::any_cast<std::uint64_t>(change.newValue);
            auto reporter = observed.lock();
            std::uint64_t serial = reporter ? reporter->addressSerial() : 0;
            RunLoop::main().post([weak, observed, serial, state] {
                auto self = weak.lock();
                // By this turn the page may have moved on to another address or another player: what was
                // reported then speaks for an address nobody plays any more.
                if (self && self->player && self->player == observed.lock() &&
                    self->player->addressSerial() == serial) {
                    self->processState(state);
                }
            });
        }));
    playerObservations.push_back(player->addObserver(observer, "bIsPlayable", NSKeyValueObservingOptionNew,
                                                     [weak](const KeyValueChange& change) {
                                                         auto self = weak.lock();
                                                         if (self && std::any_cast<bool>(change.newValue)) {
                                                             self->processNetworkStatus();
                                                         }
                                                     }));
    auto number = [](const KeyValueChange& change) -> std::optional<double> {
        if (const auto* value = std::any_cast<double>(&change.newValue)) {
            return *value;
        }
        return std::nullopt;
    };
    auto react = [&](const char* key, void (QVPlayerViewController::*reaction)(double)) {
        playerObservations.push_back(player->addObserver(
            observer, key, NSKeyValueObservingOptionNew | NSKeyValueObservingOptionInitial,
            [weak, number, reaction](const KeyValueChange& change) {
                auto self = weak.lock();
                auto value = number(change);
                if (self && value) {
                    ((*self).*reaction)(*value);
                }
            }));
    };
    react("speedByByte", &QVPlayerViewController::speedChanged);
    react("duration", &QVPlayerViewController::durationChanged);
    react("timePlayed", &QVPlayerViewController::timePlayedChanged);
    react("timeBuffered", &QVPlayerViewController::timeBufferedChanged);
    // Unplugging a headset pauses the system's output; play goes on through the speaker.
    routeChangeToken_ = NotificationCenter::defaultCenter().addObserverForName(
        AVAudioSessionRouteChangeNotification, {}, [weak](const Notification& note) {
            auto reason = note.userInfo().find(AVAudioSessionRouteChangeReasonKey);
            auto self = weak.lock();
            if (self && reason != note.userInfo().end() && reason->is_number_integer() &&
                reason->get<int>() == kRouteOldDeviceUnavailable) {
                self->player->play();
            }
        });
}

void QVPlayerViewController::speedChanged(double speed) {
    if (!player->bSpeedAbleToCalculateRightNow()) {
        bufferView->setSpeedByBytes(0);
        return;
    }
    bool plainLoading = !bufferView->isLocal() && !bufferView->connectionPlay;
    bufferView->setSpeedByBytes(speed < 0.1 && plainLoading ? 0 : static_cast<float>(speed));
}

void QVPlayerViewController::durationChanged(double duration) {
    if (!bottomView || !bottomView->sliderProgressBar) {
        return;
    }
    bottomView->sliderProgressBar->setVideoDuration(static_cast<float>(duration));
    if (progressView) {
        progressView->duration = static_cast<float>(duration);
    }
    if (bLocked) {
        bTopBottomHidden = true;
    } else if (!episoViewFlag) {
        showTop();
        showBottom();
        bTopBottomHidden = false;
    }
    gestureView->setUserInteractionEnabled(true);
}

bool QVPlayerViewController::sliderFollowsPlayer() const {
    if (!bottomView || !bottomView->sliderProgressBar) {
        return false;
    }
    const auto& slider = bottomView->sliderProgressBar;
    // A drag of the slider or across the video owns the slider until it ends.
    return !slider->beSliding && !gestureView->beSliding && slider->videoDuration() > 0;
}

void QVPlayerViewController::timePlayedChanged(double played) {
    if (played != 0) {
        resumePlayTime = played;
    }
    if (!sliderFollowsPlayer()) {
        return;
    }
    const auto& slider = bottomView->sliderProgressBar;
    slider->setPlayedPercent(static_cast<float>(played / static_cast<double>(slider->videoDuration())));
    slider->layoutIfNeeded();
}

void QVPlayerViewController::timeBufferedChanged(double buffered) {
    if (!sliderFollowsPlayer()) {
        return;
    }
    const auto& slider = bottomView->sliderProgressBar;
    slider->setBufferingPercent(static_cast<float>(buffered / static_cast<double>(slider->videoDuration())));
    slider->layoutIfNeeded();
}

void QVPlayerViewController::processState(std::uint64_t state) {
    if (!player->videoUrl()) {
        return;
    }
    auto& stat = QVStatManager::defaultStat();
    // The state before this one, as the statistics saw it: a state the machine left early (a pause asked
    // for while loading, an address handed on after an error) was never theirs.
    const std::int64_t last = stat.lastVideoState;
    if (state != kLoading) {
        // The resume notice belongs to the first load only.
        bufferView->setHidden(true);
        bufferView->connectionPlay = false;
        bufferView->stop();
    }
    switch (state) {
        case kPlaying: {
            if (isFirstEnterPlaying) {
                saveRecord();
                if (resolutionItems && !resolutionItems->empty()) {
                    currentResolution = resolutionItems->front()->resolution;
                    if (bottomView) {
                        bottomView->setCurrentResolution(currentResolution);
                    }
                }
                isFirstEnterPlaying = false;
            }
            if (last != kPlaying) {
                beatHeartTimerStart();
            }
            if (bottomFunctionView) {
                bottomFunctionView->downloadButton->setEnabled(true);
            }
            reportOutsideSitePlaying();
            if (player->isNotPlayIng()) {
                player->pause();
                return;
            }
            gestureView->setUserInteractionEnabled(true);
            playDate = RunLoop::main().now();
            if (bVideoPlayable) {
                player->setBIsPlayable(true);
                if (playVideoTime != 0) {
                    player->seekTo(playVideoTime);
                }
                if (userPauseFlag) {
                    player->pause();
                }
                bVideoPlayable = false;
            }
            if (bottomView) {
                bottomView->setPlay();
            }
            recordResolutions();
            if (last == kLoading) {
                statPlayEndBlock();
            }
            // Until a second buffering spell is counted, every start of playing, a resume included, is a
            // start of the play.
            if (stat.bufferTimes == 1) {
                statPlayStart();
            }
            break;
        }
        case kPaused:
            if (playDate) {
                reportPlayTime += RunLoop::main().now() - *playDate;
                playDate.reset();
            }
            beatHeartTimerStop();
            if (!isFirstEnterPlaying && last != kLoading && last != kPaused) {
                statPlayHeartbeat(stat.playDuration.value_or(0));
            }
            if (bottomView) {
                bottomView->setPause();
            }
            break;
        case kFinished:
            dataReportForEnd();
            statPlayFinished();
            beatHeartTimerStop();
            stat.playDuration = 0;
            if (detailsModel && curIndex == detailsModel->videoNum) {
                showReplayView();
            } else {
                playNext();
            }
            break;
        case kError: {
            std::size_t tries = resolutionItems ? resolutionItems->size() : 0;
            // An address handed on is no state of the play: the next address's loading still ends the
            // first buffering spell.
            if (player->error() && isFirstEnterPlaying &&
                static_cast<std::size_t>(resolutionItemCount) < tries) {
                ++resolutionItemCount;
                playNextResolutionItem();
                // With no address left the failure is the episode's, or the viewer's forced level has said
                // so.
                if (forceResolution || (resolutionItems && !resolutionItems->empty())) {
                    return;
                }
            }
            beatHeartTimerStop();
            if (!isFirstEnterPlaying) {
                statPlayHeartbeat(stat.playDuration.value_or(0));
            }
            ++stat.retryTimes;
            stat.bufferTimes = 0;
            QVStatTrackerBridge::shared().bdPlayerError = 0;
            stat.lastVideoState = static_cast<std::int64_t>(state);
            if (!player->error()) {
                return;
            }
            if (isCurrentVideoLocal) {
                statError("a0020");
            }
            if (isOrvuStreamNull == false || isOtherStreamNull == false) {
                statError("a0400");
                isOrvuStreamNull = true;
                isOtherStreamNull = true;
            }
            if (isCurrentVideoLocal) {
                return;
            }
            if (player->errorMessage() == "time out") {
                stop();
                showTimeoutErrorView();
                statError("a0403");
            } else {
                failToBack(false);
            }
            return;
        }
        default:
            // Loading, and any state the player is not known to report, counts as a buffering spell.
            // The seek toast has the place while the viewer drags.
            if (!progressView || progressView->isHidden()) {
                bufferView->setIsLocal(isCurrentVideoLocal);
                bufferView->setHidden(false);
            }
            bufferView->start();
            gestureView->setUserInteractionEnabled(true);
            statPlayBlock();
            beatHeartTimerStop();
            if (!isFirstEnterPlaying && last != kLoading) {
                statPlayHeartbeat(stat.playDuration.value_or(0));
            }
            break;
    }
    stat.lastVideoState = static_cast<std::int64_t>(state);
}

void QVPlayerViewController::reportOutsideSitePlaying() {
    if (!std::dynamic_pointer_cast<ExternalStreamFetcher>(resolutionFetcher)) {
        return;
    }
    externalFeedbackLogger.eTime = statNowMilliseconds();
    if (isFeedLoogerReported2) {
        externalFeedbackLogger.submitPlayableLog("0", parameterData ? parameterData->gaid : "",
                                                 parameterData ? parameterData->source : "", "1");
        isFeedLoogerReported2 = false;
    }
    isFeedLoogerReported = false;
}

void QVPlayerViewController::recordResolutions() {
    auto context = CoreDataStack::defaultContext();
    if (!detailsModel || !allResolutions || !context) {
        return;
    }
    QVUsedResolution record;
    record.aid = detailsModel->id;
    // The raw level is already the stored "level + 1".
    if (currentResolution) {
        record.curResolution = static_cast<std::int64_t>(*currentResolution);
    }
    QVUsedResolutionStore::saveUsedLevels(record, *allResolutions, *context);
}

void QVPlayerViewController::failToBack(bool timeout) {
    auto external = std::dynamic_pointer_cast<ExternalStreamFetcher>(resolutionFetcher);
    if (external && retryNumberForExternal == 0) {
        auto request = std::make_shared<QVStreamUpdateRequest>(&TovikHosts::play, "/tovik/streamupdate");
        request->dynamicParameters["playurl"] = externalLogger->pageUrl.value_or("");
        request->dynamicParameters["format"] =
            static_cast<std::int64_t>(externalLogger->definition.value_or(StreamDefinition::Normal));
        request->dynamicParameters["pl"] = TovikAPI::sharedInstance().params()["pl"];
        const auto& reply = external->mReponse;
        request->dynamicParameters["eid"] =
            reply && reply->data && !reply->data->empty() && reply->data->front()
                ? std::to_string(reply->data->front()->eid)
                : std::string();
        request->startRequest([request](const std::any&, std::shared_ptr<Error>) {});
        auto weak = weakSelf();
        RunLoop::main().performAfter(kExternalRetryDelay, [weak] {
            auto self = weak.lock();
            if (!self || !self->resolutionFetcher) {
                return;
            }
            self->retryNumberForExternal = 1;
            // Another episode chosen meanwhile has a fetch of its own.
            long index = self->curIndex;
            if (index < 1 || index > static_cast<long>(self->midArray.size())) {
                return;
            }
            const auto& current = self->midArray[static_cast<std::size_t>(index - 1)];
            if (self->resolutionFetcher->vid == current) {
                self->goForVideo(current);
            }
        });
        return;
    }
    // Only a web address is a page to fall back to; anything else counts as no page.
    if (playPageUrl && QVWebViewController::opensAddress(*playPageUrl)) {
        if (GlobalSingleton::shared()->networkStatusValue() != NotReachable && !forceResolution) {
            playInWebView();
        }
        return;
    }
    stop();
    if (timeout) {
        showTimeoutErrorView();
    } else {
        showNeterrorView(kCannotPlayText, false);
    }
}

void QVPlayerViewController::stop() {
    if (resolutionFetcher) {
        resolutionFetcher->cancelFetch();
    }
    resolutionItems.reset();
    currentUrlIndex = 0;
    clearPlayerObservations();
    beatHeartTimerStop();
    if (player && player->view()) {
        makePlayer(kReplacementPlayerTimeout);
        setupOB();
        isStop = true;
    }
}

void QVPlayerViewController::processNetworkStatus() {
    // A downloaded episode does not depend on the network.
    std::string current;
    if (midArray.empty()) {
        current = parameterData ? parameterData->gvid : std::string();
    } else if (curIndex >= 1 && curIndex <= static_cast<long>(midArray.size())) {
        current = midArray[static_cast<std::size_t>(curIndex - 1)];
    }
    if (!current.empty() && current != "error" && isVideoDownloaded(current)) {
        return;
    }
    long status = GlobalSingleton::shared()->networkStatusValue();
    if (status == 1 && !wwanPlayFlag) {
        saveRecord();
        stop();
        showWarningView();
    } else if (status == 2) {
        removeErrorView();
        // An online episode stopped for the network starts again where it was.
        if (!(parameterData && parameterData->isLocal) && !midArray.empty() && !player->videoUrl()) {
            startPlay();
        }
    } else if (status == 0 && !isCurrentVideoLocal) {
        saveRecord();
        stop();
        showNeterrorView(kNoNetworkText, true);
    }
}

void QVPlayerViewController::dataReportForEnd() {
    if (playDate) {
        reportPlayTime += RunLoop::main().now() - *playDate;
        playDate.reset();
    }
    if (reportPlayTime > 0 && detailsModel && curIndex >= 1 &&
        curIndex <= static_cast<long>(midArray.size())) {
        QVRecordItem record;
        record.id = midArray[static_cast<std::size_t>(curIndex - 1)];
        record.aid = detailsModel->id;
        record.cid = std::to_string(parameterData ? parameterData->cid : 0);
        record.playTime = reportPlayTime;
        record.bucket = parameterData ? parameterData->bucket : std::string();
        record.seid = parameterData ? parameterData->seid : std::string();
        record.source = detailsModel->source;
        QVAddPlayRecordModel::shared().send(record);
    }
    reportPlayTime = 0;
}
