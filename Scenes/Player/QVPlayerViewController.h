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

#include "Scenes/Player/QVExternalStreamFeedbackLogger.h"
#include "Scenes/Player/QVExternalStreamPageLogger.h"
#include "Scenes/Player/Views/QVPlayerScreenLink.h"
#include "Scenes/Share/QVShareReportModel.h"
#include "Scenes/VideoDetail/QVDetailsItemsModel.h"
#include "Scenes/VideoDetail/QVDetailsParameterData.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/UIViewController.h"
#include "stream/QVResolutionItem.h"

class Error;
class QVAccessFailView;
class QVBufferingToastView;
class QVDetailsRequest;
class QVGetIndexRequest;
class QVHalfPlayerWarningView;
class QVHttpserverStart;
struct MockVideoItem;
class QVPlayerNeterrorView;
class QVPlayerReplayView;
class QVPlayerTimeoutView;
class QVPlayerGestureView;
class QVResolutionStreamFetcher;
class Timer;
class UIView;
class QVChooseResolutionController;
class QVFullScreenDownloadToast;
class QVToastView;
class UITapGestureRecognizer;
class UIButton;
class UIControl;
class UITableView;
class UITableViewCell;
class NSIndexPath;
class QVBottomFunctionView;
class QVDetailZongyiView;
class QVFullsizePlayEpisoView;
class QVFullsizeZongyiView;
class QVHalfsizeEpisoView;
class QVPlayerPageDelegates;
class QVPlayerCommentHost;
class QVPlayerShareHost;
class QVShareContainerView;
class QVCommentList;
class QVWriteCommentView;
class QVAudioPlayer;
class QVVoiceCommentGetRequest;
class QVProgressToastView;
class MBProgressHUD;
class MJRefreshFooter;

class QVPlayerViewController : public UIViewController, public QVPlayerScreenLink {
  public:
    static constexpr const char* kDataErrorText = "数据错误";
    static constexpr const char* kCannotPlayText = "暂时无法播放该视频";
    static constexpr const char* kNoNetworkText = "网络不能用鸟，请检查网络设置";
    static constexpr const char* kLevelFailedSuffix = "播放失败，请选择其它清晰度观看";
    // Before the top bar's title of an online album's episode that plays from its downloaded copy.
    static constexpr const char* kDownloadedTitlePrefix = "［本地］";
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
    // The episode whose addresses the current fetcher is fetching, until its completion runs.
    std::optional<std::string> fetchingVid;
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
    // Each cover over the player is loaded from its interface file once and shown again after.
    std::shared_ptr<QVPlayerNeterrorView> playerNeterrorView;
    std::shared_ptr<QVPlayerTimeoutView> timeoutView;
    std::shared_ptr<QVHalfPlayerWarningView> playerWarningView;
    std::shared_ptr<QVPlayerReplayView> playerReplayView;
    std::shared_ptr<QVDetailsRequest> detailsRequest;
    std::shared_ptr<QVGetIndexRequest> getIndexRequest;
    std::shared_ptr<Timer> beatHeartTimer;
    // Subscriptions to the current player.
    std::vector<KeyValueObserving::Token> playerObservations;

    // Lifecycle.
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    bool shouldAutorotate() const override { return true; }
    unsigned supportedInterfaceOrientations() const override;

    // Album data and episode pages.
    void getForIndexRequest();
    void requestDetailData(long index, bool isFirst);
    void requestDetailDataByPage(long page, std::function<void(bool)> finishedBlock);
    // Episodes a page of the play request's category holds: 60 for categories 1 and 3, else 10.
    long pageSize() const;
    void appendMidVideosWithEmpty(long n);
    // The episode views that exist open section `page` of the album as it now stands.
    void refreshPickers(long page);
    void mergeDetailsByIndex(const QVDetailsItemsModelPtr& model, long index, bool append);
    void mergeDetailsByPage(const QVDetailsItemsModelPtr& model, long page, bool append);
    // Below the video while the album cannot be loaded; a touch on it asks again.
    std::shared_ptr<QVAccessFailView> acessFailView;
    void dealWithNetError();
    void removeAccessFailView();
    // The position the album's play history resumes at; the loading toast says so.
    void takeResumePosition();
    // A page opened on one video holds it as an album of one episode and plays it without a request.
    void playSingleVideo();
    // The loading cover below the top bar, up while the album is asked for.
    static constexpr long kLoadingCoverTag = 10086;
    std::shared_ptr<MBProgressHUD> loadHUD;
    void loadShow();
    void loadHidden();

    // Episode start and the playback road.
    void playVideo(long index, bool isFirst);
    void episoChoosen(long index, bool isFirst);
    // The choosing itself: marks the episode and plays it or loads its page.
    void startEpisode(long index, bool isFirst);
    void goForVideo(const std::string& vid);
    void playNextResolutionItem();
    // Plays a remote address through the engine's local one (nothing when the address does not form a URL).
    void handToEngine(const URL& url);
    void playNext();
    // The step `playNext` takes once the album's source (downloads or network) is settled.
    void playNextEpisode();

    // State reactions and failures.
    void setupOB();
    // What the player's figures change on the page: the loading text, the slider and the bars.
    void speedChanged(double speed);
    void durationChanged(double duration);
    void timePlayedChanged(double played);
    void timeBufferedChanged(double buffered);
    void processState(std::uint64_t state);
    // The first playing of an outside-site episode goes to the playable-stream feedback, once a page.
    void reportOutsideSitePlaying();
    // Keeps the levels the album offered and the one in use.
    void recordResolutions();
    void failToBack(bool timeout);
    void stop() override;
    void processNetworkStatus() override;
    void saveRecord() override;
    void dataReportForEnd();
    void showNeterrorView(const std::string& message, bool showIcon);
    void showTimeoutErrorView();
    void showWarningView();
    void showReplayView();
    // Leaves native playback for the episode's web page (`playPageUrl`), while this screen is on top.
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

    // Downloaded episodes and downloading from the page.
    static constexpr const char* kDownloadStateNotification = "PN_feedback_download_satte";
    static constexpr const char* kLocalPlaylistName = "movie_local.m3u8";
    static constexpr const char* kAlreadyDownloadedText = "已缓存";
    static constexpr const char* kAlreadyQueuedText = "该视频已在缓存列表中";
    // What the play history holds of the album or episode of a play request.
    struct PlayRecord {
        long episode = 1;
        double playTime = 0;
        std::int64_t duration = 0;
        std::string vid;
    };
    std::optional<QVResolution> currentDownloadResolution;
    PlayerPopShadowLayerPtr donwloadResolutionLayer;
    std::shared_ptr<QVChooseResolutionController> chooseResolutionController;
    std::shared_ptr<QVToastView> downLoadToast;
    std::shared_ptr<UITapGestureRecognizer> tapDownloadController;
    std::shared_ptr<QVFullScreenDownloadToast> fullScreenDownloadToast;
    std::shared_ptr<UITapGestureRecognizer> tapDownloadGesture;
    bool isFullScreenDownload = false;
    std::string shareVid;
    // Times an outside-site fetch or a download of this page from its start to its outcome.
    QVExternalStreamFeedbackLogger externalFeedbackLogger;
    std::shared_ptr<QVExternalStreamPageLogger> externalLogger =
        std::make_shared<QVExternalStreamPageLogger>();
    // The first playing of an outside-site episode on this page has not been reported yet.
    bool isFeedLoogerReported = true;
    bool isFeedLoogerReported2 = true;

    // Asks the local file server for a copy's playlist before the player gets it; made with the page.
    const std::shared_ptr<QVHttpserverStart> httpServerRequest;
    // A sample video made with the page and kept unread.
    const std::shared_ptr<MockVideoItem> mockVideoItem;
    // Plays a downloaded copy's address: an MP4 file at once, an HLS playlist once the local file server
    // answers for it (a server that does not answer is started again once; when that fails nothing plays).
    void playLocalCopy(const QVDownloadItem& item, const URL& address);

    bool isVideoDownloaded(const std::string& vid) const;
    void updateDownloadLocal();
    void goForLocalVideo(const std::string& order);
    void makeLocalStreamsAndGo(const std::string& order);
    void initLocalVideosOfCurent(const std::vector<std::shared_ptr<QVDownloadItem>>& list);
    void requestLocalStateDetailData(std::function<void()> done);
    // The album of a page opened on its downloads, built from them, and the wanted copy played.
    void playLocalAlbum(bool isFirst);
    // The function bar's download images: greyed when the album may not be downloaded.
    void updateDownloadButtonImage();
    // Records whether the album shown comes from the downloads, and tells the full-size picker.
    void markPickerLocal(bool local);
    static PlayRecord lastPlayRecord(const QVDetailsParameterData& data);
    // True when the episode at `index` (1-based) is downloaded and its copy now plays.
    bool playDownloadedEpisode(long index);
    // The function bar's download: the current episode of a film or of a page without an album, else the
    // episode chooser of the album.
    void downloadFromFunctionBar();
    void downloadCurrentVideo(bool fullScreen);
    std::vector<PlayerPopMenuItemPtr> setupDownloadResolutionItems();
    void showDownloadResolutionSideBar();
    void makeDownloadItem(QVResolution level, const std::string& aid, const std::string& vid,
                          const QVDetailsItemsVideosModelPtr& video, bool fullScreen);
    void reportDownloadClick(std::int64_t cid, const std::string& aid, const std::string& vid,
                             bool fullScreen);
    void showDownloadToast();
    void hiddenToast();
    void tapDownloadAction();
    void showFullScreenDownloadToast();
    void hiddenDownloadToast();
    void tapDownloadToastAction();
    // Reports a download's start ("5") or failure ("6") as playable-stream feedback.
    void onDownloadStateReceived(const Notification& notification);
    void observeDownloadStates();
    NotificationCenter::Token downloadStateToken_ = 0;
    // Layout modes, rotation, bars and gestures.
    static constexpr double kBarFadeSeconds = 0.3;
    static constexpr double kBarsAutoHideSeconds = 5.0;
    // Width of the full-size episode panel: five 62 pt columns and six 2-pixel lines at the screen's scale.
    static double fullSizeEpisodePanelWidth();
    std::shared_ptr<UIButton> backButton;
    std::shared_ptr<UIButton> lockButton;
    std::shared_ptr<QVProgressToastView> progressView;
    std::shared_ptr<QVFullsizePlayEpisoView> tvEpisoView;
    std::shared_ptr<QVFullsizeZongyiView> zyEpisoView;
    std::shared_ptr<QVHalfsizeEpisoView> halfsizeEpisoView;
    std::shared_ptr<QVDetailZongyiView> zongyiEpisoView;
    std::shared_ptr<QVBottomFunctionView> bottomFunctionView;
    // Lies over the video while a full-size panel is open; a tap on it closes the panel.
    std::shared_ptr<UIView> tapToClearGestureView;
    std::shared_ptr<Timer> topBottomHideTimer;
    bool bTopBottomHidden = false;
    bool bPortrait = false;
    bool bLandscape = false;
    bool isPlayBool = false;
    // Set when a login opens over the page: the next orientation answer is portrait only, so the page does
    // not turn while the login goes away, and that answer clears it.
    mutable bool fromLoginDismiss = false;
    // Raw device orientation to restore when the lock ends or the application comes back from the background.
    std::optional<int> savedOrientation;
    // Builds the bars, panels and buttons around the player and starts in the half size.
    void setupPlayPage();
    void makeForCommonSize();
    void remakeForHalfSize();
    void remakeForFullSize();
    void makeForEpisoSize();
    void viewWillTransitionToSize(const CGSize& size) override;
    void rotateAction();
    void fullSizeBackAction();
    void fullSizeReplayAction();
    void halfSizeBackAction();
    void showTop();
    void showBottom();
    // `now`: without animation.
    void hideTop(bool now);
    void hideBottom(bool now);
    void resetTopBottomHideTimer();
    void invalidateTopBottomHiddenTimer();
    void topBottomHideTimerAction();
    void lockScreen();
    void unlockScreen();
    void lockAction();
    void playPauseAction();
    void progressAction();
    void hpanStart();
    void hpanWith(float x);
    void hpanEnd();
    void rightVpanStart();
    void rightVpanWith(double dy);
    void leftVpanWith(double dy);
    void singleTap();
    void tapToClearAction();
    // Leaving the navigation stack gives the navigation and status bars back (not to the search screen).
    void willMoveToParentViewController(const std::shared_ptr<UIViewController>& parent) override;
    // The orientation mask the page allows now.
    unsigned allowedOrientations() const;
    // Device rotation: the replay view's top bar shows only in landscape, and the page view of the new
    // side goes to statistics.
    void orientationDidChange();

    // Episode choosing and pickers.
    bool bOpenSynopsis = false;
    // Variety list (true) or episode grid: an album loaded whose category is neither 1 nor 3.
    bool isShowZhongYiStyle() const;
    void openEpisodePlayListAction();
    void closeHalfEpisoView();
    void closeZongyiHalfEpisoView();
    // The choosers: `episode` is the 1-based episode number.
    void btnAction(long episode);
    void halfEpisoChoose(long episode);
    void fullEpisoChoosen(long episode);
    void zongyiHalfEpisoChoose(long episode);
    void zongyiFullEpisoChoose(long episode);
    // A picker opened a 0-based section whose page may not be loaded.
    void episoFullopenHeaderViewForSection(long section);
    void episoHalfopenHeaderViewForSection(long section) { episoFullopenHeaderViewForSection(section); }
    void zongyiFullopenHeaderViewForSection(long section);
    void zongyiHalfopenHeaderViewForSection(long section) { zongyiFullopenHeaderViewForSection(section); }
    // The full-size episode button: fills the album's full-size picker and slides it in.
    void episodeAction();
    void openFullEpisoView();
    void localReplay();
    // The list under the video: the album's synopsis rows (section 0) and the episode strip (section 1); the
    // comments join it with the comments subsystem.
    static constexpr const char* kSynopsisCellId = "cellA";
    std::shared_ptr<UITableView> commentTableView;
    void makeForCommentSize();
    // The synopsis fold button: shows or hides the synopsis rows.
    void openDisplaySynopsis(UIControl& sender);
    long commentListRows(long section) const;
    std::shared_ptr<UITableViewCell> commentListCell(UITableView& table, const NSIndexPath& indexPath);
    // The album's sections of that table: synopsis header, episode header, their rows and footers.
    static constexpr const char* kEpisodeGridCellId = "cellB2";
    static constexpr const char* kEpisodeIssueCellId = "cellB1";
    static constexpr const char* kEpisodeHeaderId = "detailsEpisodeView";
    long titledVideoCount() const;
    long episodeSectionRows() const;
    std::shared_ptr<UITableViewCell> episodeSectionCell(UITableView& table, long row);
    std::shared_ptr<UITableViewCell> episodeGridCell(UITableView& table);
    std::shared_ptr<UITableViewCell> episodeIssueCell(UITableView& table, long row);
    std::shared_ptr<UIView> albumSectionHeader(UITableView& table, long section);
    double albumSectionHeaderHeight(long section) const;
    std::shared_ptr<UIView> albumSectionFooter() const;
    double albumSectionFooterHeight(long section) const;
    // A tap on a variety issue line plays that issue; other rows do nothing.
    void episodeRowSelected(UITableView& table, const NSIndexPath& indexPath);
    // The function bar's comment button: the table moves up to the first comment section.
    void scrollToComments();
    // The comments: one section each from section 2 on, the input bar under the table, voice playback.
    std::shared_ptr<QVCommentList> commentList;
    std::shared_ptr<QVWriteCommentView> writeCommentView;
    std::shared_ptr<QVAudioPlayer> audioPlay;
    std::shared_ptr<QVVoiceCommentGetRequest> voiceCommentGetRequest;
    void setupComments();
    // A new video id loads its comments; the same one again keeps them.
    void startCommentList(const std::string& vid);
    long commentSectionCount() const;
    // The load-more footer under the comments; pulled, it asks for the next page.
    static constexpr const char* kNoMoreCommentsText = "已经到最后了";
    std::shared_ptr<MJRefreshFooter> footer;
    void syncCommentFooter(bool replaced);
    // Prepares the input bar to answer a comment (header) or one of its floors.
    void popupCommentsInterface(const NSIndexPath& indexPath, bool headerBool);
    // Plays or stops the voice at (row, section): a floor, or the comment's own voice on the row after its
    // floors. A floor plays on through the following voice floors of its comment; the video is quieter
    // meanwhile.
    void playSpeechSoundComment(UIButton& playButton, const NSIndexPath& indexPath);
    void playNextSpeechSoundComment(const NSIndexPath& played);
    // Plays one voice of the service by its id, with the handlers the player has.
    void playVoiceCommentWithID(const std::string& audioID);
    void setVideoVolume(float volume);
    // Ends every voice comment: the one playing stops, one still being fetched never starts, and the video
    // has its whole volume back.
    void stopVoiceComments();
    // Fetches a voice of the service; `delivered` gets its file, a failure nothing.
    void fetchVoice(const std::string& audioID, std::function<void(const std::string&)> delivered);
    void removeReplyPrompt();
    std::shared_ptr<UITableViewCell> commentFloorCell(UITableView& table, const NSIndexPath& indexPath);

    // Resolution and more menus.
    static constexpr const char* kNotDownloadableText = "视频资源暂不能缓存";
    PlayerPopShadowLayerPtr moreOptionLayer;
    // Opens the resolution panel over the page's window; nothing without offered levels.
    void showPopResolution();
    // Opens the more panel: download, favourite and share.
    void moreAction();

    // Favourite state of the album and the function bar under the video.
    static constexpr const char* kFavourAddFailedText = "收藏失败";
    static constexpr const char* kFavourRemoveFailedText = "取消失败";
    bool isFavor = false;
    // Asks the favourites service whether the opened item is a favourite (after each detail reply).
    void checkFavourite();
    // Adds or removes the favourite, or asks for a login first.
    void isFavorJudge();
    void favouriteCheckFinished(const std::optional<std::string>& value, int kind);
    void favouriteAddFinished(const std::optional<std::string>& value, int kind);
    void favouriteRemoveFinished(const std::optional<std::string>& value, int kind);
    // A function bar button: 1 comment, 2 download, 3 favourite, 4 share.
    void halfPlayViewFunctionChoose(std::int64_t index);

    // Sharing the episode on display: the sheet, made with the page, and its report.
    std::shared_ptr<QVShareContainerView> shareView;
    QVShareReportItem shareReportItem() const;
    // Reports the share and opens the sheet once the album details are there; from the full size the page
    // then stays in landscape until the share's outcome.
    void openShareSheet(bool fullSize);
    // The target chosen on the sheet: the episode's title, text and link, with its picture for the outside
    // apps, go to the share coordinator.
    void chooseSharePlatform(int shareType);
    void shareCompleteWithResult(bool success);
    void appNotInstalledForShareType(int shareType);
    void appNotSupportedForShareType(int shareType);

  private:
    // The page's answers to its views' delegate calls (gestures, pickers, function bar).
    std::shared_ptr<QVPlayerPageDelegates> pageDelegates_;
    std::shared_ptr<QVPlayerCommentHost> commentHost_;
    std::shared_ptr<QVPlayerShareHost> shareHost_;
    void setupShare();
    // Ends the page's subscriptions to the bottom bar's resolution list request and to device rotation
    // when the page goes.
    std::shared_ptr<void> layoutObservations_;
    void setupPageActions();
    void seekOrPlayNext();
    void popPage();
    // The selection walk of the choosers: marks episode `n` and plays it, or loads its page first; the
    // episode section of the table under the video then shows the new marks.
    void chooseEpisode(long n);
    // Section 1 of the table under the video (the episode grid or issue lines) shows the marks again.
    void reloadEpisodeSection();
    // The album plays from its downloads: opened on them and not switched to the network since.
    bool playsFromDownloads() const;
    void openPageSection(long section, long pageSize);
    void closeHalfPanel(const std::shared_ptr<UIView>& panel);
    void slideOutFullPanels();
    void openSidePanel(std::vector<PlayerPopMenuItemPtr> items, PlayerPopMenuViewStyle kind,
                       PlayerPopShadowLayerPtr& slot);
    void moreMenuDownload();
    void moreMenuFavourite();
    void moreMenuShare();
    void showFavourState();

  private:
    std::weak_ptr<QVPlayerViewController> weakSelf();
    void makePlayer(std::int32_t timeout);
    void addScreenView(const UIViewPtr& screenView);
    void clearPlayerObservations();
    void fetchCompleted();
    void detailReply(const std::any& model, const std::shared_ptr<Error>& error, long index, bool isFirst);
    void firstDetailReply(const QVDetailsItemsModelPtr& model);
    void markCurrent();
    void stopEnginePlay();
    // Puts a cover over the player in place of the one on display; its back button leaves the full size.
    void showOverPlayer(const std::shared_ptr<UIView>& cover, const std::shared_ptr<UIControl>& backButton);
    // The network-error view is on display over the player.
    bool showsNetErrorView() const;

    NotificationCenter::Token routeChangeToken_ = 0;
    bool sliderFollowsPlayer() const;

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
    // The back actions' departure: the outside-site leave feedback, then the page stops listening.
    void cleanupForExit();
    std::vector<NotificationCenter::Token> globalObserverTokens_;
    NotificationCenter::Token playPageToken_ = 0;
};
