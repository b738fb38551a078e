#pragma once
// The play page: loads an album by its detail pages, resolves the chosen episode's play addresses, plays
// them through the streaming engine or directly, follows the player's states (heartbeat, statistics,
// failures, next episode) and keeps the user's choices (level, pause) across the screen's visits. The
// opener stores the play request in `parameterData` before the screen is shown.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Scenes/Player/Views/QVPlayerScreenLink.h"
#include "Scenes/VideoDetail/QVDetailsItemsModel.h"
#include "Scenes/VideoDetail/QVDetailsParameterData.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/UIViewController.h"
#include "stream/QVResolutionItem.h"

class Error;
class QVBufferingToastView;
class QVDetailsRequest;
class QVGetIndexRequest;
class QVPlayerGestureView;
class QVResolutionStreamFetcher;
class Timer;
class UIView;

class QVPlayerViewController : public UIViewController, public QVPlayerScreenLink {
  public:
    static constexpr const char* kDataErrorText = "数据错误";
    static constexpr const char* kCannotPlayText = "暂时无法播放该视频";
    static constexpr const char* kNoNetworkText = "网络不能用鸟，请检查网络设置";
    static constexpr const char* kLevelFailedSuffix = "播放失败，请选择其它清晰度观看";
    // Player states that reach `processState`.
    static constexpr std::uint64_t kLoading = 0, kPlaying = 1, kPaused = 2, kFinished = 3, kError = 99;

    QVPlayerViewController();
    ~QVPlayerViewController() override;
    std::string className() const override { return "QVPlayerViewController"; }

    // The play request; nothing is played before it is handed in.
    std::optional<QVDetailsParameterData> parameterData;
    QVDetailsItemsModelPtr detailsModel;
    // Episode ids by position ("" not loaded yet, "error" none on a loaded page).
    std::vector<std::string> midArray;
    // Playing marks by 1-based position.
    std::vector<bool> mockData;
    std::vector<std::string> synopsisArray;
    long curIndex = 1;
    bool bLocked = false;
    double playVideoTime = 0;
    double resumePlayTime = 0;
    bool lastRequestIsLocal = true;
    bool episoViewFlag = false;

    std::shared_ptr<QVResolutionStreamFetcher> resolutionFetcher;
    std::optional<std::vector<QVResolutionItemPtr>> resolutionItems;
    std::size_t currentUrlIndex = 0;
    int resolutionItemCount = 0;
    int retryNumberForExternal = 0;
    bool isCurrentVideoLocal = false;
    std::optional<bool> isOtherStreamNull;
    std::optional<bool> isOrvuStreamNull;
    std::optional<std::string> playPageUrl;
    // The web play page has been pushed for this screen.
    bool webViewShowFlag = false;
    std::string commentVid;

    bool bVideoPlayable = true;
    bool isFirstEnterPlaying = true;
    bool isStop = false;
    bool wwanPlayFlag = false;
    bool viewAppearFlag = true;
    // Start of the running play-time span (main-loop seconds) and play seconds not yet reported.
    std::optional<double> playDate;
    double reportPlayTime = 0;

    std::shared_ptr<UIView> playerView;
    std::shared_ptr<QVPlayerGestureView> gestureView;
    std::shared_ptr<QVBufferingToastView> bufferView;
    // The error, time-out, warning or replay view on display over the player, if any.
    std::shared_ptr<UIView> currentErrorView;
    // The message of the error view on display ("" for the time-out, warning and replay views).
    std::string currentErrorMessage;
    std::shared_ptr<QVDetailsRequest> detailsRequest;
    std::shared_ptr<QVGetIndexRequest> getIndexRequest;
    std::shared_ptr<Timer> beatHeartTimer;
    // Subscriptions to the current player.
    std::vector<KeyValueObserving::Token> playerObservations;

    // Lifecycle.
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    bool shouldAutorotate() const override { return !bLocked; }
    unsigned supportedInterfaceOrientations() const override;

    // Album data and episode pages.
    void getForIndexRequest();
    void requestDetailData(long index, bool isFirst);
    void requestDetailDataByPage(long page, std::function<void(bool)> finishedBlock);
    // Episodes a page of the play request's category holds: 60 for categories 1 and 3, else 10.
    long pageSize() const;
    void appendMidVideosWithEmpty(long n);
    void mergeDetailsByIndex(const QVDetailsItemsModelPtr& model, long index, bool append);
    void mergeDetailsByPage(const QVDetailsItemsModelPtr& model, long page, bool append);
    void dealWithNetError();

    // Episode start and the playback road.
    void playVideo(long index, bool isFirst);
    void episoChoosen(long index, bool isFirst);
    void goForVideo(const std::string& vid);
    void playNextResolutionItem();
    // The engine's local address for a remote one; false when the address does not form a URL.
    bool handToEngine(const URL& url);
    void playNext();

    // State reactions and failures.
    void setupOB();
    void processState(std::uint64_t state);
    void failToBack(bool timeout);
    void stop() override;
    void processNetworkStatus() override;
    void saveRecord() override;
    void dataReportForEnd();
    void showNeterrorView(const std::string& message, bool showIcon);
    void showTimeoutErrorView();
    void showWarningView();
    void showReplayView();
    // Leaves native playback for the episode's web page (an http(s) `playPageUrl` only).
    void playInWebView();
    void removeErrorView();

    // Statistics hooks.
    void beatHeartTimerStart();
    void beatHeartTimerStop();
    void statLogPlay(const std::string& address, const std::string& vtype, const std::string& ut,
                     const std::string& ac, const std::string& timing);
    void statPlayInit(const std::string& address, const std::string& vtype);
    void statPlayStart();
    void statPlayBlock();
    void statPlayEndBlock();
    void statPlayHeartbeat(std::int64_t seconds);
    void statPlayFinished();
    void statError(const std::string& code);

    bool hasResolutionFetcher() const override;
    std::vector<QVResolution> fetchedResolutions() const override;

  private:
    std::weak_ptr<QVPlayerViewController> weakSelf();
    void makePlayer(std::int32_t timeout);
    void clearPlayerObservations();
    void fetchCompleted();
    void detailReply(const std::any& model, const std::shared_ptr<Error>& error, long index, bool isFirst);
    void firstDetailReply(const QVDetailsItemsModelPtr& model);
    void markCurrent();
    void stopEnginePlay();
    void showOverPlayer(const std::shared_ptr<UIView>& view, const std::string& message);
    // The network-error view is on display over the player.
    bool showsNetErrorView() const;

    std::optional<std::uint64_t> lastState_;

    // Application activity, the network status, the play page address and leaving the screen.
  public:
    void setupGlobalObservers();
    void willResignActive();
    void didEnterBackground();
    void didBecomeActive();
    // The cellular warning's play action: play on over the cellular network from here on.
    void confirmPlay();
    // The time-out view's replay action.
    void replay();

  private:
    void removeGlobalObservers();
    void observePlayPage();
    void removePlayPageObserver();
    void subscribeNetworkStatus();
    void disposeNetworkStatus();
    // Plays the current episode again from `resumePlayTime`.
    void startPlay();
    void leaveCleanup();
    std::vector<NotificationCenter::Token> globalObserverTokens_;
    NotificationCenter::Token playPageToken_ = 0;
};
