#pragma once
// The live movie page: owns one live-TV movie player over its whole view, asks its delegate (a stream
// resolver of the live screens) for the engine's local play address, plays it, follows the network type
// (a warning before playing on cellular, a message without network), and on leaving stops the engine's play
// without waiting for it, dismisses itself and posts its exit notification.
//
// Opening it: make it with QVMovieViewController::create(), set `title`, `playerConfig`, `fullscreenOnly`
// and `delegate`, and present it modally.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Scenes/Player/MoviePlayer/QVMoviePlayerConfig.h"
#include "Scenes/Player/MoviePlayer/QVMoviePlayerController.h"
#include "platform/uikit/UIDevice.h"
#include "platform/uikit/UIViewController.h"

class Disposable;
class Error;

inline constexpr const char* QVMovieViewControllerExitNotification = "QVMovieViewControllerExitNotification";

class QVMovieViewControllerDelegate {
  public:
    using FetchCompletion =
        std::function<void(const std::optional<std::string>& url, const std::shared_ptr<Error>& error)>;
    virtual ~QVMovieViewControllerDelegate() = default;
    // Finds the play address and calls `completion` once, on the main run loop, without blocking it.
    virtual void fetchStreamUrl(FetchCompletion completion) = 0;
    // The fetch failed; optional.
    virtual void playbackFinished(const std::shared_ptr<Error>& error) { (void)error; }
};

class QVMovieViewController : public UIViewController, public QVMoviePlayerControllerDelegate {
  public:
    static std::shared_ptr<QVMovieViewController> create();
    ~QVMovieViewController() override;
    std::string className() const override { return "QVMovieViewController"; }

    static constexpr const char* kWwanWarningTemplate = "您正在使用_网络，观看视频将产生流量费用";
    static constexpr const char* kNoNetworkMessage = "网络不能用鸟，请检查网络设置";
    static constexpr const char* kFetchFailedMessage = "fetch stream failured";
    static constexpr double kPlayStartDelay = 0.5;

    double portraitWidth() const { return portraitWidth_; }
    double protraitHeight() const { return protraitHeight_; }
    std::weak_ptr<QVMovieViewControllerDelegate> delegate;
    bool fullscreenOnly = false;
    bool ignoreNetStatus = false;
    std::optional<QVMoviePlayerConfig> playerConfig;
    bool isLock = false;
    // The current movie player (none before the view loads).
    const QVMoviePlayerControllerPtr& player() const { return player_; }
    UIDeviceOrientation currentOrientation = UIDevice::currentDevice().orientation();

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    unsigned supportedInterfaceOrientations() const override;
    UIInterfaceOrientation preferredInterfaceOrientationForPresentation() const override;

    void startPlay();
    void playStartAt(double seconds);
    void exitPlayerViewController(std::function<void()> completion);
    void processNetworkStatusChanged();
    void didBecomeActive();
    void setupGlobalObservers();
    void handleDeviceOrientationChanged();

    void playbackFinished(bool exit) override;
    void warningPlayButtonDidTap(const std::shared_ptr<UIButton>& button) override;

  protected:
    QVMovieViewController();

  private:
    std::weak_ptr<QVMovieViewController> weakPage();
    void setupPlayer();
    void fetchStream();
    void playAddress(const std::string& address);
    // The engine's stop address for what this page played; empty when there is none to stop.
    std::string engineStopAddress() const;

    double portraitWidth_ = 0;
    double protraitHeight_ = 0;
    QVMoviePlayerControllerPtr player_;
    std::shared_ptr<Disposable> networkDispose_;
    bool wwanPlayable_ = false;
};
