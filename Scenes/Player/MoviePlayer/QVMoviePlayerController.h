#pragma once
// The live-TV movie player: the platform movie player with its own controls switched off, drawing its own
// overlays (loading, control bar, title bar, more menu, seek toast, warning cover) over the video, driving
// them from its own notifications and a few timers, turning touches into bars, brightness, volume and
// seeking, and reporting play events to the statistics manager. Made only by the live movie page; main thread
// only.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Scenes/Player/MoviePlayer/QVMoviePlayerConfig.h"
#include "platform/mediaplayer/MPMoviePlayerController.h"
#include "platform/uikit/Geometry.h"
#include "platform/uikit/UIGestureRecognizer.h"

class MPVolumeView;
class Notification;
class Timer;
class UIButton;
class QVMoviePlayerControlLayer;
class QVMoviePlayerLoadingLayer;
class QVMoviePlayerMoreLayer;
class QVMoviePlayerNavLayer;
class QVMoviePlayerProgressLayer;
class QVMoviePlayerWarningLayer;

// What the current drag on the video controls.
enum class QVGestureMoveState { None = 0, Brightness = 1, Volume = 2, Progress = 3 };

class QVMoviePlayerControllerDelegate {
  public:
    virtual ~QVMoviePlayerControllerDelegate() = default;
    // The back button was pressed; the player has stopped and taken itself down (always true).
    virtual void playbackFinished(bool exit) = 0;
    // The play button of the cellular warning was tapped.
    virtual void warningPlayButtonDidTap(const std::shared_ptr<UIButton>& button) = 0;
};

class QVMoviePlayerController : public MPMoviePlayerController, public UIGestureRecognizerDelegate {
  public:
    static std::shared_ptr<QVMoviePlayerController> initWithPlayerConfig(const QVMoviePlayerConfig& config);
    static std::shared_ptr<QVMoviePlayerController> init() {
        return initWithPlayerConfig(QVMoviePlayerConfig{});
    }
    ~QVMoviePlayerController() override;

    // Shown while a time is ready; the bars hide this long after they were last asked to show.
    static constexpr double kCtrlsShowTime = 3;
    static constexpr double kFadeDuration = 0.2;
    static constexpr double kTimerPeriod = 1;
    static constexpr double kPlayStartDelay = 0.5;
    static constexpr const char* kLoadingText = "玩命加载中...";

    double screenWidth = 0;
    double screenHeight = 0;
    std::weak_ptr<QVMoviePlayerControllerDelegate> delegate;
    bool isLoading = false;
    bool isPlaying = false;
    bool isSeeking = false;
    bool isLock = false;
    QVMoviePlayerConfig config;
    double curPlaytime = 0;
    double currentTotalPlayTime = 0;

    std::shared_ptr<UIView> gestureView;
    QVGestureMoveState moveState = QVGestureMoveState::None;
    std::shared_ptr<QVMoviePlayerLoadingLayer> loadingLayer;
    std::shared_ptr<QVMoviePlayerControlLayer> controlLayer;
    std::shared_ptr<QVMoviePlayerNavLayer> navLayer;
    std::shared_ptr<QVMoviePlayerMoreLayer> moreLayer;
    std::shared_ptr<QVMoviePlayerProgressLayer> progressLayer;
    std::shared_ptr<QVMoviePlayerWarningLayer> warningLayer;
    bool isAnimationing = false;
    bool isShowingCtrls = true;
    bool isShowingFloatCtrls = false;
    // The pending hide of the bars: called with false it hands its work to the main queue once, with true it
    // only drops it.
    std::function<void(bool cancel)> hideLayerClosure;
    std::shared_ptr<Timer> playbackTimer;
    std::shared_ptr<Timer> bandwidthTimer;
    std::shared_ptr<MPVolumeView> volumeView;
    double playingStartTime = 0;
    bool hasReported = false;
    std::shared_ptr<Timer> playTimeTimer;

    // The navigation layer's title; none clears it.
    void setTitle(const std::optional<std::string>& title);

    void updatePlayerView(const CGRect& frame);
    void play() override;
    void pause() override;
    void stop() override;
    void stopAndRemove();
    void playStartAt(double seconds);
    void setStreamControlEnableState(bool enabled);
    void showWarningMessage(const std::string& text);
    void showNoNetsMessage(const std::string& text);
    void updatePlaybackTime();
    void startPlayTimeTimer();
    void stopPlayTimeTimer();
    void obseverPlayTime();
    void retrieveTraffic();

    // Notification handlers.
    void moviePlayerLoadStateChanged();
    void moviePlayerPlayStateChanged(const Notification& notification);
    void movieDurationAvailabled();
    void applicationBecomeActivity() {}
    void applicationEnterBackground();
    void moviePlaybackDidFinished();

    // Actions of the overlays' controls.
    void handlePlay() { play(); }
    void handlePause();
    void handlePlayNext();
    void handleSeekStart();
    void handleValueChanged() { updatePlaybackTime(); }
    void handleSeekDone();
    void handleEpiso() {}
    void handleFullscreen();
    void handleNormalscreen();
    void handleNavBack();
    void handleMore() {}
    void handleWarningPlay(const std::shared_ptr<UIButton>& button);

    // Bars, gestures and orientation.
    void showCtrls(double seconds);
    void hideCtrls();
    void handleTap();
    void handlePan(UIGestureRecognizer& recognizer);
    bool gestureRecognizerShouldBegin(UIGestureRecognizer&) override { return true; }
    bool gestureRecognizerShouldRecognizeSimultaneously(UIGestureRecognizer&, UIGestureRecognizer&) override {
        return true;
    }
    void deviceOrientationDidChanged();

    // Play statistics.
    void statPlayInit();
    void statPlayStart();
    void statPlayBlock();
    void statPlayEndBlock();
    void statPlayFinished();
    void statPlayHeartbeat();
    void statLogPlay(const std::string& ut, const std::string& ac);

    // "%02d:%02d" below one hour, "%d:%02d:%02d" from one hour; a time that is no finite number reads 00:00.
    static std::string timeText(double seconds);
    // The text of the statistics' elapsed times and play positions: shortest, always with a fraction part.
    static std::string statDecimal(double value, bool singlePrecision);

  protected:
    QVMoviePlayerController();

  private:
    std::weak_ptr<QVMoviePlayerController> weakSelf();
    void build(const QVMoviePlayerConfig& config);
    void buildGestureView();
    void observeNotifications();
    void startBandwidthTimer();
    void showLoading();
    void stopPlaybackTimer();
    void pauseForSeek();
    void seekPreview(double translationX);
    void seekCommit(double translationX);
    void changeBrightness(double translationY);
    void changeVolume(double translationY);
    void showWarning(const std::string& text, bool withPlayButton);
    void playStateStatistics();

    std::vector<std::uint64_t> notificationTokens_;
};

using QVMoviePlayerControllerPtr = std::shared_ptr<QVMoviePlayerController>;
