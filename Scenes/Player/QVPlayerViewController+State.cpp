#include "Scenes/Player/QVPlayerViewController.h"

#include <any>

#include "App/API/QVGetBaseRequest.h"
#include "App/API/TovikAPI.h"
#include "App/GlobalSingleton.h"
#include "Scenes/Player/QVWebViewController.h"
#include "Scenes/Player/Views/QVBufferingToastView.h"
#include "Scenes/Player/Views/QVPlayerBottomView.h"
#include "Scenes/Player/Views/QVPlayerGestureView.h"
#include "Scenes/Player/Views/QVPlayerNeterrorView.h"
#include "Scenes/Player/Views/QVPlayerReplayView.h"
#include "Scenes/Player/Views/QVPlayerTimeoutView.h"
#include "Scenes/Stat/QVStatManager.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/Reachability.h"
#include "platform/uikit/UILabel.h"
#include "stream/ExternalStreamFetcher.h"
#include "stream/QVExternalStreamRemoteLogger.h"

namespace {

constexpr std::int32_t kReplacementPlayerTimeout = 15;
constexpr double kExternalRetryDelay = 2.0;

// The play record endpoint's request; its reply is not read.
class QVStreamUpdateRequest : public QVGetBaseRequest {
  public:
    explicit QVStreamUpdateRequest(const std::string& path) {
        const auto& hosts = TovikAPI::sharedInstance()._hosts;
        urlHeader = (hosts ? hosts->play : std::string()) + path;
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
}

void QVPlayerViewController::setupOB() {
    player->setBCheckSpeed(true);
    clearPlayerObservations();
    std::weak_ptr<void> observer = shared_from_this();
    auto weak = weakSelf();
    std::weak_ptr<OvPlayer> observed = player;
    playerObservations.push_back(player->addObserver(
        observer, "state", NSKeyValueObservingOptionNew, [weak](const KeyValueChange& change) {
            auto state = std::any_cast<std::uint64_t>(change.newValue);
            RunLoop::main().post([weak, state] {
                if (auto self = weak.lock()) {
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
    playerObservations.push_back(player->addObserver(observer, "duration", NSKeyValueObservingOptionNew,
                                                     [weak](const KeyValueChange&) {
                                                         auto self = weak.lock();
                                                         if (!self) {
                                                             return;
                                                         }
                                                         if (self->bottomView) {
                                                             self->bottomView->setAlpha(1);
                                                         }
                                                         self->gestureView->setUserInteractionEnabled(true);
                                                     }));
    playerObservations.push_back(player->addObserver(
        observer, "timePlayed", NSKeyValueObservingOptionNew, [weak](const KeyValueChange& change) {
            auto self = weak.lock();
            double played = std::any_cast<double>(change.newValue);
            if (self && played != 0) {
                self->resumePlayTime = played;
            }
        }));
}

void QVPlayerViewController::processState(std::uint64_t state) {
    if (!player->videoUrl()) {
        return;
    }
    auto& stat = QVStatManager::defaultStat();
    std::optional<std::uint64_t> last = lastState_;
    lastState_ = state;
    if (state == kLoading) {
        bufferView->setHidden(false);
        bufferView->start();
        gestureView->setUserInteractionEnabled(true);
        statPlayBlock();
        beatHeartTimerStop();
        if (!isFirstEnterPlaying && last != kLoading) {
            statPlayHeartbeat(stat.playDuration.value_or(0));
        }
        stat.lastVideoState = static_cast<std::int64_t>(state);
        return;
    }
    bufferView->setHidden(true);
    bufferView->stop();
    switch (state) {
        case kPlaying: {
            bool firstStart = isFirstEnterPlaying;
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
            if (player->isNotPlayIng()) {
                player->pause();
                break;
            }
            gestureView->setUserInteractionEnabled(true);
            playDate = RunLoop::main().now();
            if (bVideoPlayable) {
                if (playVideoTime != 0) {
                    player->seekTo(playVideoTime);
                }
                if (userPauseFlag) {
                    player->pause();
                }
                bVideoPlayable = false;
            }
            if (bottomView) {
                bottomView->setPause();
            }
            if (firstStart) {
                statPlayStart();
            } else if (stat.lastVideoState == kLoading) {
                statPlayEndBlock();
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
                bottomView->setPlay();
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
            if (isFirstEnterPlaying && static_cast<std::size_t>(resolutionItemCount) < tries) {
                ++resolutionItemCount;
                stat.lastVideoState = static_cast<std::int64_t>(state);
                playNextResolutionItem();
                return;
            }
            beatHeartTimerStop();
            if (!isFirstEnterPlaying) {
                statPlayHeartbeat(stat.playDuration.value_or(0));
            }
            ++stat.retryTimes;
            if (isCurrentVideoLocal) {
                statError("a0020");
            } else if (isOrvuStreamNull == false || isOtherStreamNull == false) {
                statError("a0400");
                isOrvuStreamNull = true;
                isOtherStreamNull = true;
            }
            stat.lastVideoState = static_cast<std::int64_t>(state);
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
            break;
    }
    stat.lastVideoState = static_cast<std::int64_t>(state);
}

void QVPlayerViewController::failToBack(bool timeout) {
    auto external = std::dynamic_pointer_cast<ExternalStreamFetcher>(resolutionFetcher);
    if (external && retryNumberForExternal == 0) {
        auto request = std::make_shared<QVStreamUpdateRequest>("/tovik/streamupdate");
        request->dynamicParameters["playurl"] = playPageUrl.value_or("");
        request->dynamicParameters["pl"] = TovikAPI::sharedInstance().params()["pl"];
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
    if (isCurrentVideoLocal) {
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
    } else if (status == 0) {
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
    if (reportPlayTime > 0) {
        auto request = std::make_shared<QVStreamUpdateRequest>("/tovik/addplayrecord");
        if (parameterData) {
            request->dynamicParameters["gaid"] = parameterData->gaid;
        }
        request->dynamicParameters["gvid"] = commentVid;
        request->dynamicParameters["time"] = static_cast<std::int64_t>(reportPlayTime);
        request->startRequest([request](const std::any&, std::shared_ptr<Error>) {});
        reportPlayTime = 0;
    }
}

void QVPlayerViewController::removeErrorView() {
    if (currentErrorView) {
        currentErrorView->removeFromSuperview();
        currentErrorView.reset();
    }
    currentErrorMessage.clear();
}

void QVPlayerViewController::showOverPlayer(const std::shared_ptr<UIView>& overlay,
                                            const std::string& message) {
    removeErrorView();
    currentErrorView = overlay;
    currentErrorMessage = message;
    if (playerView) {
        overlay->setFrame(playerView->frame());
        view()->insertSubviewAbove(overlay, playerView);
    }
}

void QVPlayerViewController::showNeterrorView(const std::string& message, bool showIcon) {
    auto overlay = std::make_shared<QVPlayerNeterrorView>();
    auto label = std::make_shared<UILabel>(CGRect{0, 0, 300, 40});
    label->tag = showIcon ? QVPlayerNeterrorView::kBigMessageTag : QVPlayerNeterrorView::kSmallMessageTag;
    label->setText(message);
    overlay->addSubview(label);
    showOverPlayer(overlay, message);
}

void QVPlayerViewController::showTimeoutErrorView() {
    showOverPlayer(std::make_shared<QVPlayerTimeoutView>(), "");
}

void QVPlayerViewController::showWarningView() {
    auto overlay = std::make_shared<UIView>();
    auto label = std::make_shared<UILabel>(CGRect{0, 0, 300, 40});
    label->setText("您正在使用" + GlobalSingleton::mobileStatus() + "网络，观看视频将产生流量费用");
    overlay->addSubview(label);
    showOverPlayer(overlay, label->text());
}

void QVPlayerViewController::showReplayView() {
    showOverPlayer(std::make_shared<QVPlayerReplayView>(), "");
}
