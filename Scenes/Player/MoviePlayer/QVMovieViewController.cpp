/*
 * Drives a live page from loading to exit. viewDidLoad builds the player, asks the delegate for an
 * address through fetchStream and hands the answer to playAddress, which plays it or turns to the
 * cellular warning. Network changes arrive through the shared status value and lead to
 * processNetworkStatusChanged, which replaces the player and then shows a message or fetches
 * again. Callbacks hold the page or the player weakly, so a late answer finds nothing to act on
 * once its target is gone. Leaving reads the stop address first, because it may come from the
 * player that is about to be released.
 */
#include "Scenes/Player/MoviePlayer/QVMovieViewController.h"

#include <any>

#include "App/Error+QV.h"
#include "App/GlobalSingleton.h"
#include "Scenes/Player/MoviePlayer/QVMoviePlayerControlLayer.h"
#include "Scenes/Player/MoviePlayer/QVMoviePlayerNavLayer.h"
#include "Scenes/Player/MoviePlayer/QVTimeSlider.h"
#include "Scenes/Stat/QVStatManager.h"
#include "engine/front/wrapper/VrnService.h"
#include "platform/foundation/Disposable.h"
#include "platform/foundation/KeyValueObservation.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/URL.h"
#include "platform/net/Reachability.h"
#include "platform/net/URLSession.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIScreen.h"
#include "stream/QVVRNStatManager.h"

namespace {
// Width over height, 16:9: a page 320 points wide gets a player 320 / 1.777... = 180 points high.
constexpr double kPortraitPlayerRatio = 1.7777777777777777;
// These three values must match what Reachability reports, since didBecomeActive stores its status
// unconverted in the value they are compared with.
constexpr long kNetworkNone = 0;
constexpr long kNetworkCellular = 1;
constexpr long kNetworkWiFi = 2;

// The engine's local play address turned into its stop address ("/play" becomes "/play/stop", the query
// kept); empty for any other address.
std::string moviePageStopTwin(const std::string& address) {
    auto url = URL::URLWithString(address);
    if (!url || url->scheme() != "http" || url->host() != "127.0.0.1" ||
        url->percentEncodedPath() != "/play") {
        return {};
    }
    auto at = address.find("/play");
    return address.substr(0, at) + "/play/stop" + address.substr(at + 5);
}
}  // namespace

std::shared_ptr<QVMovieViewController> QVMovieViewController::create() {
    // The constructor is protected, which std::make_shared cannot reach, hence the plain new.
    // Shared ownership is required, as weakPage relies on shared_from_this.
    return std::shared_ptr<QVMovieViewController>(new QVMovieViewController());
}

QVMovieViewController::QVMovieViewController() {
    // The size is taken once, at construction, and later layouts reuse it whatever way the device
    // is turned.
    CGRect screen = UIScreen::mainScreen().bounds();
    portraitWidth_ = screen.size.width;
    protraitHeight_ = screen.size.height;
}

QVMovieViewController::~QVMovieViewController() {
    NotificationCenter::defaultCenter().removeObserver(this);
    if (networkDispose_) {
        networkDispose_->dispose();
    }
}

// Works only while a shared_ptr owns the page, so it must not be called from the constructor or
// the destructor.
std::weak_ptr<QVMovieViewController> QVMovieViewController::weakPage() {
    return std::static_pointer_cast<QVMovieViewController>(shared_from_this());
}

void QVMovieViewController::viewDidLoad() {
    UIViewController::viewDidLoad();
    view()->setBackgroundColor(UIColor::whiteColor());
    // Comes before the fetch, whose completion works on the player. The title, configuration and
    // fullscreen flag are read here, so they have to be set before the view loads.
    setupPlayer();
    if (delegate.lock()) {
        fetchStream();
    }
    setupGlobalObservers();
    // Read once: it decides whether the page follows later status changes, while playAddress
    // checks for cellular either way.
    if (!ignoreNetStatus) {
        auto weak = weakPage();
        networkDispose_ =
            observeValue(GlobalSingleton::shared(), "networkStatusValue", [weak](const std::any&) {
                // Posting moves the work to the main run loop, whichever thread changed the value.
                // The status is read again when the block runs, so a quick series of changes acts
                // on the latest one.
                RunLoop::main().post([weak] {
                    if (auto self = weak.lock()) {
                        self->processNetworkStatusChanged();
                    }
                });
            });
    }
}

void QVMovieViewController::viewDidAppear(bool animated) {
    UIViewController::viewDidAppear(animated);
    QVStatManager::defaultStat().pageviewStart(QVStatManager::kPageIdHalfPlay, "-", "3");
}

// Has to allow the orientation that preferredInterfaceOrientationForPresentation returns for the
// same flag; change the two together.
unsigned QVMovieViewController::supportedInterfaceOrientations() const {
    return fullscreenOnly ? UIInterfaceOrientationMaskLandscape : UIInterfaceOrientationMaskAllButUpsideDown;
}

UIInterfaceOrientation QVMovieViewController::preferredInterfaceOrientationForPresentation() const {
    return fullscreenOnly ? UIInterfaceOrientation::LandscapeLeft : UIInterfaceOrientation::Portrait;
}

void QVMovieViewController::setupPlayer() {
    // Gives up the page's hold on the old player before the new one is made.
    player_.reset();
    player_ = QVMoviePlayerController::initWithPlayerConfig(playerConfig.value_or(QVMoviePlayerConfig{}));
    player_->delegate = std::static_pointer_cast<QVMovieViewController>(shared_from_this());
    if (fullscreenOnly) {
        // The sides are swapped for landscape: a 375 by 667 screen gives a frame 667 wide and 375
        // high.
        player_->updatePlayerView(CGRectMake(0, 0, protraitHeight_, portraitWidth_));
    } else {
        player_->updatePlayerView(CGRectMake(0, 0, portraitWidth_, portraitWidth_ / kPortraitPlayerRatio));
    }
    player_->setTitle(title());
    view()->addSubview(player_->view());
}

void QVMovieViewController::startPlay() {
    if (delegate.lock()) {
        fetchStream();
    }
}

void QVMovieViewController::fetchStream() {
    auto resolver = delegate.lock();
    if (!resolver) {
        return;
    }
    auto weak = weakPage();
    resolver->fetchStreamUrl(
        [weak](const std::optional<std::string>& url, const std::shared_ptr<Error>& error) {
            auto self = weak.lock();
            if (!self) {
                return;
            }
            // An error counts as failure even when an address came with it. The delegate is locked
            // again below because it may have gone since the request started.
            if (!url || url->empty() || error) {
                auto failure = initWithMsg(kFetchFailedMessage);
                // Shown on the player rather than leaving its spinner turning for good.
                if (self->player_) {
                    self->player_->showNoNetsMessage(kFetchFailedMessage);
                }
                if (auto target = self->delegate.lock()) {
                    target->playbackFinished(failure);
                }
                return;
            }
            self->playAddress(*url);
        });
}

void QVMovieViewController::playAddress(const std::string& address) {
    // The address is dropped here, not kept: the player is rebuilt with the warning, and a tap on
    // its play button fetches a new address after setting wwanPlayable_.
    if (!wwanPlayable_ && GlobalSingleton::shared()->networkStatusValue() == kNetworkCellular) {
        processNetworkStatusChanged();
        return;
    }
    player_->setContentURL(address);
    player_->play();
    player_->setStreamControlEnableState(true);
}

void QVMovieViewController::playStartAt(double seconds) {
    if (!player_) {
        return;
    }
    // The player is held weakly, not the page. If a network change replaces it within the half
    // second, the seek is dropped and does not reach the new player.
    std::weak_ptr<QVMoviePlayerController> weak = player_;
    RunLoop::main().performAfter(kPlayStartDelay, [weak, seconds] {
        if (auto target = weak.lock()) {
            target->setInitialPlaybackTime(seconds);
            target->setCurrentPlaybackTime(seconds);
            target->play();
        }
    });
    player_->curPlaytime = 2.0;
}

void QVMovieViewController::processNetworkStatusChanged() {
    if (!player_) {
        return;
    }
    long status = GlobalSingleton::shared()->networkStatusValue();
    // An unknown status leaves before the player is touched, so playback goes on undisturbed.
    if (status != kNetworkNone && status != kNetworkCellular && status != kNetworkWiFi) {
        return;
    }
    // Each known status gets a new player, so a message never lies over the old stream and Wi-Fi
    // starts with a fresh fetch. The null check above keeps a late status change from rebuilding
    // the player after the page has exited.
    player_->stopAndRemove();
    player_.reset();
    setupPlayer();
    if (status == kNetworkNone) {
        player_->showNoNetsMessage(kNoNetworkMessage);
    } else if (status == kNetworkCellular) {
        std::string text = kWwanWarningTemplate;
        std::string generation = GlobalSingleton::mobileStatus();
        // The search resumes behind the inserted text, so an underscore within it is not replaced
        // again. With "4G", "使用_网络" becomes "使用4G网络".
        for (auto at = text.find('_'); at != std::string::npos; at = text.find('_', at + generation.size())) {
            text.replace(at, 1, generation);
        }
        player_->showWarningMessage(text);
    } else {
        fetchStream();
    }
}

// Only refreshes the shared value; the page itself reacts through the observation set up in
// viewDidLoad.
void QVMovieViewController::didBecomeActive() {
    GlobalSingleton::shared()->setNetworkStatusValue(
        Reachability::reachabilityForInternetConnection()->currentReachabilityStatus());
}

void QVMovieViewController::setupGlobalObservers() {
    std::weak_ptr<void> weak = weakPage().lock();
    // The block must not hold the page strongly: the center would then keep it alive, and the
    // destructor that removes the observer would not run.
    NotificationCenter::defaultCenter().addObserver(weak, UIApplicationDidBecomeActiveNotification, nullptr,
                                                    [page = weakPage()](const Notification&) {
                                                        if (auto self = page.lock()) {
                                                            self->didBecomeActive();
                                                        }
                                                    });
}

void QVMovieViewController::handleDeviceOrientationChanged() {
    currentOrientation = UIDevice::currentDevice().orientation();
}

std::string QVMovieViewController::engineStopAddress() const {
    auto engine = GlobalSingleton::vrnEngine();
    const std::string& source = vrnCurrentUrl();
    // An engine in this process builds the stop address itself, but only when it is ready and the
    // current source parses as a URL.
    if (engine && engine->ready() && URL::URLWithString(source)) {
        return engine->stopUrl(source);
    }
    // An engine outside this process (the daemon) is stopped at the address this page played from it.
    return player_ ? moviePageStopTwin(player_->contentURL()) : std::string();
}

void QVMovieViewController::exitPlayerViewController(std::function<void()> completion) {
    // Must be read before player_ is released below, since the fallback takes the address from the
    // player.
    std::string stop = engineStopAddress();
    if (auto url = URL::URLWithString(stop)) {
        // The answer is not needed, so the main run loop never waits for the engine.
        URLSession::sharedSession()->dataTaskWithURL(*url, [](const std::string&, auto, auto) {})->resume();
        QVVRNStatManager::shared().stopObserve();
    }
    if (player_) {
        player_->stopAndRemove();
        player_.reset();
    }
    // The notification that follows is posted without waiting for the dismissal animation; work
    // that needs the page gone belongs in the completion.
    dismissViewControllerAnimated(true, std::move(completion));
    NotificationCenter::defaultCenter().postNotificationName(QVMovieViewControllerExitNotification);
}

void QVMovieViewController::playbackFinished(bool exit) {
    // The statistics are reset even when the page stays open.
    QVStatManager::defaultStat().resetStates();
    if (exit) {
        exitPlayerViewController(nullptr);
    }
}

void QVMovieViewController::warningPlayButtonDidTap(const std::shared_ptr<UIButton>&) {
    // Set before startPlay, or playAddress would answer with the same warning again. Nothing
    // clears it, so the consent lasts as long as the page.
    wwanPlayable_ = true;
    startPlay();
}
