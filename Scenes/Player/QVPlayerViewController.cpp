#include "Scenes/Player/QVPlayerViewController.h"

#include <algorithm>

#include "App/GlobalSingleton.h"
#include "Scenes/Player/Views/MockVideoItem.h"
#include "Scenes/Player/Views/QVBufferingToastView.h"
#include "Scenes/Player/Views/QVHttpserverStart.h"
#include "Scenes/Player/Views/QVPlayerBottomView.h"
#include "Scenes/Player/Views/QVPlayerGestureView.h"
#include "Scenes/Player/Views/QVPlayerTopView.h"
#include "Scenes/Stat/QVStatManager.h"
#include "Scenes/VideoDetail/QVBottomFunctionView.h"
#include "engine/front/wrapper/VrnService.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/RunLoop.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIDevice.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIView.h"
#include "platform/uikit/layout/MASConstraint.h"
#include "stream/QVResolutionStreamFetcher.h"
#include "stream/QVVRNStatManager.h"

#include <nlohmann/json.hpp>

namespace {

constexpr std::int32_t kFirstPlayerTimeout = 10;
constexpr std::size_t kInitialMarks = 201;
constexpr const char* kSampleVideoTitle = "示例视频";
constexpr const char* kSampleVideoUrl = "http://127.0.0.1/sample/index.m3u8";

std::shared_ptr<MockVideoItem> makeSampleVideo() {
    auto item = std::make_shared<MockVideoItem>();
    item->title = kSampleVideoTitle;
    item->curVideoUrl = kSampleVideoUrl;
    return item;
}

}  // namespace

QVPlayerViewController::QVPlayerViewController()
    : httpServerRequest(std::make_shared<QVHttpserverStart>()), mockVideoItem(makeSampleVideo()) {
    player = OvPlayer::create();
    gestureView = QVPlayerGestureView::create();
    bufferView = QVBufferingToastView::create();
}

QVPlayerViewController::~QVPlayerViewController() {
    removeGlobalObservers();
    removePlayPageObserver();
    if (downloadStateToken_ != 0) {
        NotificationCenter::defaultCenter().removeObserver(downloadStateToken_);
    }
    clearPlayerObservations();
    if (beatHeartTimer) {
        beatHeartTimer->invalidate();
    }
}

std::weak_ptr<QVPlayerViewController> QVPlayerViewController::weakSelf() {
    return std::static_pointer_cast<QVPlayerViewController>(shared_from_this());
}

unsigned QVPlayerViewController::supportedInterfaceOrientations() const {
    if (fromLoginDismiss) {
        fromLoginDismiss = false;
        return UIInterfaceOrientationMaskPortrait;
    }
    return allowedOrientations();
}

void QVPlayerViewController::viewDidLoad() {
    auto bar = std::make_shared<UIView>(CGRect{0, 0, view()->bounds().size.width, 20});
    bar->setBackgroundColor(UIColor::blackColor());
    view()->addSubview(bar);
    view()->setBackgroundColor(UIColor::whiteColor());
    player->setTimeout(kFirstPlayerTimeout);
    mockData.assign(kInitialMarks, false);
    resumePlayTime = playVideoTime;

    double width = view()->bounds().size.width;
    playerView = std::make_shared<UIView>(CGRect{0, 20, width, width * 9 / 16});
    playerView->setBackgroundColor(UIColor::blackColor());
    view()->addSubview(playerView);
    addScreenView(player->playerViewWithFrame(playerView->bounds()));
    gestureView->setFrame(playerView->bounds());
    playerView->addSubview(gestureView);
    bottomView = QVPlayerBottomView::initWithPlayer(std::static_pointer_cast<QVPlayerScreenLink>(
        std::static_pointer_cast<QVPlayerViewController>(shared_from_this())));
    playerView->addSubview(bottomView);
    bufferView->setHidden(true);
    playerView->addSubview(bufferView);
    setupPlayPage();

    setupOB();
    observeDownloadStates();
    getForIndexRequest();
}

void QVPlayerViewController::observePlayPage() {
    removePlayPageObserver();
    auto weak = weakSelf();
    auto& center = NotificationCenter::defaultCenter();
    playPageToken_ = center.addObserverForName(
        QVResolutionStreamFetcher::kPlayPageUrlGetNotification, {}, [weak](const Notification& note) {
            auto self = weak.lock();
            if (!self) {
                return;
            }
            std::string current;
            if (!self->midArray.empty()) {
                if (self->curIndex < 1 || self->curIndex > static_cast<long>(self->midArray.size())) {
                    return;
                }
                current = self->midArray[static_cast<std::size_t>(self->curIndex - 1)];
            } else if (self->parameterData) {
                current = self->parameterData->gvid;
            }
            const auto& info = note.userInfo();
            auto vid = info.find("vid");
            if (vid != info.end() && vid->is_string() && vid->get<std::string>() == current) {
                auto url = info.find("url");
                self->playPageUrl = url != info.end() && url->is_string()
                                        ? std::optional<std::string>(url->get<std::string>())
                                        : std::nullopt;
                self->externalLogger->pageUrl = self->playPageUrl;
                self->externalFeedbackLogger.pageUrl = self->playPageUrl;
            }
        });
}

void QVPlayerViewController::removePlayPageObserver() {
    if (playPageToken_ != 0) {
        NotificationCenter::defaultCenter().removeObserver(playPageToken_);
        playPageToken_ = 0;
    }
}

void QVPlayerViewController::viewWillAppear(bool animated) {
    UIViewController::viewWillAppear(animated);
    auto& app = UIApplication::sharedApplication();
    app.statusBarStyle = UIStatusBarStyle::LightContent;
    UIDevice::currentDevice().setOrientation(UIDeviceOrientation::Portrait);
    remakeForHalfSize();
    setupGlobalObservers();
    observePlayPage();
    QVStatManager::defaultStat().pageviewStart(QVStatManager::kPageIdHalfPlay,
                                               QVStatManager::defaultStat().reid, "3");
    // An album played from its downloads has no half size: it opens at the full size.
    if (parameterData && parameterData->isLocal) {
        UIDevice::currentDevice().setOrientation(UIDeviceOrientation::LandscapeLeft);
    }
    if (savedOrientation) {
        UIDevice::currentDevice().setOrientation(static_cast<UIDeviceOrientation>(*savedOrientation));
        savedOrientation.reset();
    }
    resetTopBottomHideTimer();
    if (auto navigation = navigationController()) {
        navigation->setNavigationBarHidden(true, false);
    }
    if (UIDevice::currentDevice().orientation() == UIDeviceOrientation::Portrait) {
        app.statusBarHidden = false;
    } else {
        app.statusBarStyle = UIStatusBarStyle::LightContent;
    }
    viewAppearFlag = true;
    subscribeNetworkStatus();
    if (userPauseFlag) {
        return;
    }
    // Coming back to a downloaded episode plays its copy again.
    if (isCurrentVideoLocal && detailsModel && curIndex >= 1 &&
        curIndex <= static_cast<long>(detailsModel->videos.size()) &&
        detailsModel->videos[static_cast<std::size_t>(curIndex - 1)]) {
        const auto& episode = detailsModel->videos[static_cast<std::size_t>(curIndex - 1)];
        goForLocalVideo(episode->order);
        if (topView && topView->titleLabel) {
            topView->titleLabel->setText(kDownloadedTitlePrefix + episode->title);
        }
    }
    player->play();
    isFirstEnterPlaying = true;
    QVStatManager::defaultStat().videoTime = static_cast<float>(player->duration());
}

void QVPlayerViewController::viewDidAppear(bool animated) {
    UIViewController::viewDidAppear(animated);
    // A favourite toggle started before the page was covered may have left the button untouchable.
    if (bottomFunctionView && bottomFunctionView->collectButton) {
        bottomFunctionView->collectButton->setUserInteractionEnabled(true);
    }
}

void QVPlayerViewController::viewWillDisappear(bool animated) {
    UIViewController::viewWillDisappear(animated);
    saveRecord();
    // The clean-up runs after the navigation has started; it holds the screen until it has run.
    auto self = std::static_pointer_cast<QVPlayerViewController>(shared_from_this());
    // The album requests go on: a page covered during its first load (a login on top) gets its album and
    // clears its loading cover; a page that has gone drops their replies, which hold it only weakly.
    RunLoop::main().post([self] { self->leaveCleanup(); });
}

void QVPlayerViewController::viewDidDisappear(bool animated) {
    UIViewController::viewDidDisappear(animated);
    // A page pushed over this one gets the bars this page hid. A page leaving the stack has given them
    // back already as it left (except to the search screen, which keeps them hidden), so that is not
    // undone here.
    auto navigation = navigationController();
    if (navigation) {
        const auto& stack = navigation->viewControllers();
        if (std::find(stack.begin(), stack.end(), shared_from_this()) != stack.end()) {
            navigation->setNavigationBarHidden(false, false);
            UIApplication::sharedApplication().statusBarHidden = false;
        }
    }
    userPauseFlag = player->videoUrl().has_value() && player->playPauseState() == kPaused;
    if (parameterData && parameterData->isLocal) {
        player->pause();
    } else {
        stop();
        stopEnginePlay();
    }
    viewAppearFlag = false;
}

void QVPlayerViewController::stopEnginePlay() {
    QVVRNStatManager::shared().stopObserve();
    auto engine = GlobalSingleton::vrnEngine();
    if (!engine || vrnCurrentUrl().empty()) {
        return;
    }
    // The stop is a blocking request to the engine; the main run loop never waits for it. The engine's stop
    // takes the stream's own address (it forms its stop address itself).
    std::string url = vrnCurrentUrl();
    DispatchQueue::global().async([engine, url] { engine->stopPlay(url); });
}

void QVPlayerViewController::makePlayer(std::int32_t timeout) {
    if (player && player->view()) {
        player->view()->removeFromSuperview();
    }
    player = OvPlayer::create();
    player->setTimeout(timeout);
    if (playerView) {
        addScreenView(player->playerViewWithFrame(CGRectZero));
        playerView->sendSubviewToBack(player->view());
    }
}

// The video follows playerView through rotation, so it is pinned rather than given a frame.
void QVPlayerViewController::addScreenView(const UIViewPtr& screenView) {
    playerView->addSubview(screenView);
    mas_makeConstraints(screenView,
                        [&](MASConstraintMaker& make) { make.edges().equalTo(playerView).priority(999); });
}

bool QVPlayerViewController::hasResolutionFetcher() const {
    return resolutionFetcher != nullptr;
}

std::vector<QVResolution> QVPlayerViewController::fetchedResolutions() const {
    std::vector<QVResolution> levels;
    if (resolutionFetcher && resolutionFetcher->resolutionItems) {
        for (const auto& item : *resolutionFetcher->resolutionItems) {
            levels.push_back(item->resolution);
        }
    }
    return levels;
}
