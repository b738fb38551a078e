/*
 * Drives the player screen through its failure, network, statistics, history and leaving paths and
 * checks what the viewer would see and what the servers and stores received. The fixture joins
 * three shared pieces: a devserver whose playlists are overridden and whose requests are recorded,
 * a media server that can be stalled, and the main run loop. Tests open a screen by one of the
 * fixture's helpers or by hand, set its fields, then either push a state through processState or
 * let the real player report one. Results are read back from the error view, the statistics
 * records, the devserver's request log, the navigation stack or Core Data. Much of this state is
 * process-wide, so SetUp and TearDown have to clear it between tests.
 */
#include "Scenes/Player/QVPlayerViewController.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "App/API/Models/HistoryItem.h"
#include "App/API/Models/QVFetchStreamExternalResponse.h"
#include "App/API/Models/UsedResolutionItem.h"
#include "App/API/QVSettings.h"
#include "App/GlobalSingleton.h"
#include "Scenes/Download/QVDownloadController.h"
#include "Scenes/Player/QVWebViewController.h"
#include "Scenes/Player/Views/QVPlayerBottomView.h"
#include "Scenes/Player/Views/QVPlayerTimeoutView.h"
#include "Scenes/Player/Views/QVUsedResolutionStore.h"
#include "Scenes/Stat/QVStatManager.h"
#include "Scenes/VideoDetail/QVBottomFunctionView.h"
#include "Scenes/VideoDetail/QVDetailsItemsVideosModel.h"
#include "devserver/DevServer.h"
#include "engine/front/wrapper/VrnService.h"
#include "platform/coredata/CoreDataStack.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/Reachability.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIDevice.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"
#include "stream/ExternalStreamFetcher.h"
#include "stream/QVStreamSecrets.h"
#include "stream/QVVRNStatManager.h"
#include "tests/Scenes/Player/PlayPageTestBase.h"
#include "tests/Scenes/VideoDetail/DetailTestEnvironment.h"
#include "tests/platform/avfoundation/MediaTestServer.h"
#include "tests/support/MissingTool.h"

namespace {

// The length handed to makeSuiteMedia. playedAll() asks the player for its duration and does not
// read this constant, so the two need no matching edit.
constexpr int kMediaSeconds = 190;

// The play page over the devserver (product service and CDN playlists), the real engine and the real media
// stand-in; the main loop's manual clock stands in for play time and timers.
class PlayerScreenTest : public player_test::PlayPageTestBase {
  protected:
    // GoogleTest calls this once for the whole suite, so the tests share one set of media files,
    // while the server that hands them out is made anew in SetUp.
    static void SetUpTestSuite() { makeSuiteMedia("media", kMediaSeconds); }
    void SetUp() override {
        if (!made_) {
            SKIP_FOR_MISSING_TOOL() << "ffmpeg is not installed";
        }
        resetPlayPage();
        media = std::make_unique<media_testing::MediaServer>(home_->path() / "media");
        // Tests read requestsFor(...).front() and count requests, so a request left from an
        // earlier test would be taken for one of their own.
        server().clearRequests();
        // Comes after the media server is made, because the rewritten playlist contains that
        // server's addresses.
        servePlaylists();
    }
    void TearDown() override {
        // The fixture lets go of its screen first, while the media server and the shared objects
        // the screen works with are still up.
        screen.reset();
        // GoogleTest runs TearDown even when SetUp ended early, and media is still null if that
        // happened at the missing-tool check.
        if (media) {
            media->stop();
        }
        GlobalSingleton::shutdown();
        server().clearOverrides();
        media.reset();
        QVVRNStatManager::shared().reset();
        RunLoop::main().reset();
        UIApplication::sharedApplication().reset();
    }

    static DevServer& server() { return detail_test::server(); }
    // Returns false when the limit of 60 runs out before the condition holds, so callers wrap it
    // in ASSERT_TRUE. It suits answers that arrive from a server; for timers the tests move the
    // clock with advance() instead.
    static bool waitFor(const std::function<bool()>& done) { return RunLoop::main().runUntil(done, 60); }

    // Every CDN playlist of the "orvu" reply answers the media's playlist, whose segments live on the media
    // stand-in.
    void servePlaylists() {
        // The playlist is read from disk and not fetched, so preparing the overrides leaves no
        // request on either server.
        std::ifstream file(home_->path() / "media" / "index.m3u8");
        std::stringstream text;
        text << file.rdbuf();
        std::string playlist = text.str();
        std::string absolute;
        std::istringstream lines(playlist);
        for (std::string line; std::getline(lines, line);) {
            // A relative segment name is resolved against the playlist's own address, which here
            // is on the devserver, so lines starting with "seg" are made absolute. For example
            // "seg0.ts" becomes media->url("seg0.ts"), while tag lines starting with "#" pass
            // through unchanged. getline drops the line end, so it is put back.
            absolute += (line.rfind("seg", 0) == 0 ? media->url(line) : line) + "\n";
        }
        DevServer::Override reply;
        reply.body = absolute;
        reply.contentType = "application/x-mpegURL";
        // Four levels times three names give twelve overrides, from /cdn/51/main.m3u8 to
        // /cdn/13/b1.m3u8, all with the same reply, so it makes no difference to the media which
        // level or backup is picked.
        for (const char* level : {"51", "22", "18", "13"}) {
            for (const char* name : {"main", "b0", "b1"}) {
                server().setOverride(std::string("/cdn/") + level + "/" + name + ".m3u8", reply);
            }
        }
    }

    // Gives the screen its parameters only and sends viewWillAppear as well. openSite() differs on
    // both points: it supplies a details model and stops after viewDidLoad.
    std::shared_ptr<QVPlayerViewController> open(const QVDetailsParameterData& data) {
        screen = std::make_shared<QVPlayerViewController>();
        screen->parameterData = data;
        screen->view()->setFrame(CGRect{0, 0, 375, 667});
        screen->viewDidLoad();
        screen->viewWillAppear(false);
        return screen;
    }

    // A still screen whose episode from an outside site fails after it had played once.
    void failOutsideSiteEpisode() {
        openStill();
        auto fetcher = std::make_shared<ExternalStreamFetcher>(std::string("x1"), StreamType::m3u8);
        // What the outside site answered: its first entry names the episode's id there.
        auto entry = std::make_shared<QVExternalStreamInfo>();
        // The failure report is expected to carry this number as its "eid", which shows that the
        // id comes from the site's answer and not from midArray.
        entry->eid = 42;
        fetcher->mReponse = std::make_shared<QVFetchStreamExternalResponse>();
        fetcher->mReponse->data = std::vector<std::shared_ptr<QVExternalStreamInfo>>{entry};
        screen->resolutionFetcher = fetcher;
        screen->externalLogger->pageUrl = "http://127.0.0.1/watch/x1.html";
        screen->externalLogger->definition = StreamDefinition::High;
        // Position 1 stands for "x1", the episode that fails and is fetched again. The second
        // entry lets a test move to another episode while the retry is pending.
        screen->midArray = {"x1", "x2"};
        screen->player->setVideoUrl(URL::URLWithString(media->url("a.m3u8")));
        // While this flag is set, an error makes the screen try its next address. It is cleared so
        // that the error takes the path for an episode that had already played.
        screen->isFirstEnterPlaying = false;
        failAddress();
    }
    void failAddress() {
        // The error goes onto the player before the state is processed, because processState is
        // handed the state alone. Code 0 with "gone" stands for an ordinary failure; the time-out
        // test uses code 1 with "time out" and gets another view.
        screen->player->setError(
            Error::make(OvPlayer::kErrorDomain, 0, {{OvPlayer::kErrorMessageKey, "gone"}}));
        screen->processState(QVPlayerViewController::kError);
    }

    // A screen of an album of another site, whose addresses the player opens directly, over media that
    // never answers.
    std::shared_ptr<QVPlayerViewController> openStill() {
        // Stalled before the screen exists, so no early request gets an answer and the tests can
        // push states by hand without real playback mixing in.
        media->stall();
        return openSite();
    }
    std::shared_ptr<QVPlayerViewController> openSite() {
        QVDetailsParameterData data;
        data.gaid = "still";
        data.cid = 2;
        screen = std::make_shared<QVPlayerViewController>();
        screen->parameterData = data;
        screen->view()->setFrame(CGRect{0, 0, 375, 667});
        // The model is in place before viewDidLoad, so the screen already finds an album with a
        // source and two episodes when it loads.
        screen->detailsModel = std::make_shared<QVDetailsItemsModel>();
        screen->detailsModel->source = "site";
        screen->detailsModel->videoNum = 2;
        screen->viewDidLoad();
        return screen;
    }

    // Returns copies in the order of recording, so the result stays usable after a test clears the
    // statistics records.
    std::vector<QVStatRecord> playEvents(const std::string& ac) const {
        std::vector<QVStatRecord> found;
        for (const auto& record : QVStatManager::defaultStat().records) {
            if (record.type == QVStatManager::kRecordPlay && record.value("ac") == ac) {
                found.push_back(record);
            }
        }
        return found;
    }
    std::vector<std::string> errorCodes() const {
        std::vector<std::string> codes;
        for (const auto& record : QVStatManager::defaultStat().records) {
            if (record.type == QVStatManager::kRecordError) {
                codes.push_back(record.value("errcode"));
            }
        }
        return codes;
    }
    // The duration check is needed because an unknown duration of 0 would make the last comparison
    // 0 >= -1, which holds with nothing buffered. One second of slack is allowed at the end: for a
    // duration of 190, 189 buffered is enough.
    bool playedAll() const {
        const auto& player = screen->player;
        return player->state() == OvPlayer::kStatePlaying && player->duration() > 0 &&
               player->timeBuffered() >= player->duration() - 1;
    }
    // Gives the text of the first label directly inside the error view. The result is empty both
    // when there is no error view and when the view has no such label, so tests that must tell
    // these apart look at currentErrorView itself.
    std::string errorText() const {
        if (!screen->currentErrorView) {
            return "";
        }
        for (const auto& sub : screen->currentErrorView->subviews()) {
            if (auto label = std::dynamic_pointer_cast<UILabel>(sub)) {
                return label->text();
            }
        }
        return "";
    }

    std::unique_ptr<media_testing::MediaServer> media;
    std::shared_ptr<QVPlayerViewController> screen;
};

TEST_F(PlayerScreenTest, FreshScreenStartsAtTheFirstPositionWithNothingToPlay) {
    QVPlayerViewController fresh;
    // Positions count from 1: position 2 means videos[1], as the history test shows.
    EXPECT_EQ(fresh.curIndex, 1);
    EXPECT_TRUE(fresh.midArray.empty());
    EXPECT_FALSE(fresh.parameterData);
    EXPECT_TRUE(fresh.isFirstEnterPlaying);
    EXPECT_TRUE(fresh.bVideoPlayable);
    EXPECT_FALSE(fresh.player->videoUrl());
}

TEST_F(PlayerScreenTest, ErrorAtFirstStartMovesToTheNextAddress) {
    openStill();
    // Both addresses belong to one level, so moving from the first to the second is a change of
    // address and not of quality.
    screen->resolutionItems = std::vector<QVResolutionItemPtr>{std::make_shared<QVResolutionItem>(
        QVResolution::High, std::vector<URL>{*URL::URLWithString(media->url("a.m3u8")),
                                             *URL::URLWithString(media->url("b.m3u8"))})};
    screen->playNextResolutionItem();
    EXPECT_EQ(screen->player->videoUrl()->absoluteString(), media->url("a.m3u8"));
    // Taken after playback was requested, so the later comparison covers just what the failure
    // did. An error that leads to another address must not reach the statistics as the state of
    // the play.
    auto before = QVStatManager::defaultStat().lastVideoState;
    failAddress();
    EXPECT_EQ(screen->player->videoUrl()->absoluteString(), media->url("b.m3u8"));
    EXPECT_EQ(screen->resolutionItemCount, 1);
    EXPECT_EQ(QVStatManager::defaultStat().lastVideoState, before)
        << "the error handed on was not the play's";
}

// The player's reports of an address reach the page after it may have moved on: only the address that plays
// now may fail. An episode whose last address fails still says so.
TEST_F(PlayerScreenTest, LateFailureOfAReplacedAddressIsIgnored) {
    struct Case {
        std::vector<std::string> addresses;
        // The address that ends up playing, or "" when the episode cannot play.
        std::string plays;
    };
    for (const auto& c :
         std::vector<Case>{{{"gone.m3u8", "index.m3u8"}, "index.m3u8"}, {{"gone.m3u8"}, ""}}) {
        // The number of addresses tells the two cases apart in a failure message: 2 for the
        // episode that recovers, 1 for the one that cannot play.
        SCOPED_TRACE(c.addresses.size());
        // The media server has to answer here, unlike in the tests built on openStill(), because
        // the failure and the recovery must come from the real player.
        openSite();
        std::vector<URL> urls;
        for (const auto& name : c.addresses) {
            urls.push_back(*URL::URLWithString(media->url(name)));
        }
        screen->resolutionItems =
            std::vector<QVResolutionItemPtr>{std::make_shared<QVResolutionItem>(QVResolution::High, urls)};
        screen->playNextResolutionItem();
        ASSERT_TRUE(waitFor([&] {
            const auto& player = screen->player;
            // The player's state alone is not enough, since its report reaches the page later. The
            // recorded video state shows that the page has handled it too. An error view also ends
            // the wait, so a wrong outcome fails at once and not at the time limit.
            bool plays = player->videoUrl() && player->state() == OvPlayer::kStatePlaying &&
                         QVStatManager::defaultStat().lastVideoState == QVPlayerViewController::kPlaying;
            return plays || screen->currentErrorView != nullptr;
        }));
        if (c.plays.empty()) {
            EXPECT_EQ(errorText(), "暂时无法播放该视频");
            continue;
        }
        EXPECT_EQ(errorText(), "");
        ASSERT_TRUE(screen->player->videoUrl());
        EXPECT_EQ(screen->player->videoUrl()->absoluteString(), media->url(c.plays));
        // By now the first address has failed and the second has started, so the first-start phase
        // must be over, with the count still showing a single move.
        EXPECT_FALSE(screen->isFirstEnterPlaying);
        EXPECT_EQ(screen->resolutionItemCount, 1);
    }
}

// With a forced level and an empty list of addresses, playNextResolutionItem() has nothing to try
// and fails straight away, without any error from the player.
TEST_F(PlayerScreenTest, ForcedLevelThatFailsNamesTheLevel) {
    openStill();
    screen->forceResolution = QVResolution::Super;
    screen->resolutionItems = std::vector<QVResolutionItemPtr>{};
    // Both bars are hidden first, so an alpha of 1 afterwards proves that the failure brought the
    // bottom bar back. The missing hide timer shows that it will not fade again on its own.
    screen->hideTop(true);
    screen->hideBottom(true);
    screen->playNextResolutionItem();
    EXPECT_EQ(screen->bottomView->alpha(), 1) << "the bars stay up for another choice";
    EXPECT_FALSE(screen->topBottomHideTimer);
    EXPECT_EQ(errorText(),
              qv_resolution::displayName(QVResolution::Super) + "播放失败，请选择其它清晰度观看");
}

TEST_F(PlayerScreenTest, TimeOutAfterTheFirstStartShowsItsView) {
    openStill();
    screen->player->setVideoUrl(URL::URLWithString(media->url("a.m3u8")));
    // A time-out during the first start could be taken for a reason to try another address, so the
    // screen is marked as having played before.
    screen->isFirstEnterPlaying = false;
    screen->player->setError(
        Error::make(OvPlayer::kErrorDomain, 1, {{OvPlayer::kErrorMessageKey, "time out"}}));
    screen->processState(QVPlayerViewController::kError);
    EXPECT_TRUE(std::dynamic_pointer_cast<QVPlayerTimeoutView>(screen->currentErrorView));
    auto codes = errorCodes();
    // Other codes may be recorded along the way, so the test looks for this one in the list and
    // does not compare the whole list.
    EXPECT_NE(std::find(codes.begin(), codes.end(), "a0403"), codes.end());
    EXPECT_TRUE(screen->isStop);
}

TEST_F(PlayerScreenTest, OutsideSiteFailureReportsAndRetriesOnceAfterTwoSeconds) {
    failOutsideSiteEpisode();
    // The report travels over HTTP to the devserver, so it must be waited for before its query can
    // be read.
    ASSERT_TRUE(waitFor([&] { return !server().requestsFor("/tovik/streamupdate").empty(); }));
    auto report = detail_test::decodeQuery(server().requestsFor("/tovik/streamupdate").front().query);
    EXPECT_EQ(report["playurl"], "http://127.0.0.1/watch/x1.html") << "the page the episode plays from";
    EXPECT_EQ(report["format"], "1") << "the quality of the first stream";
    EXPECT_EQ(report["eid"], "42");
    EXPECT_EQ(screen->retryNumberForExternal, 0);
    // 1.9 s stays just short of the two-second delay and the further 0.2 s brings the total to 2.1
    // s, so the pair of checks pins the retry between those two moments.
    RunLoop::main().advance(1.9);
    EXPECT_EQ(screen->retryNumberForExternal, 0);
    RunLoop::main().advance(0.2);
    EXPECT_EQ(screen->retryNumberForExternal, 1);
    ASSERT_TRUE(screen->resolutionFetcher);
    EXPECT_EQ(screen->resolutionFetcher->vid, "x1");
    EXPECT_EQ(screen->commentVid, "x1") << "the episode is fetched again";

    // The retry is used: the next failure stops and says so.
    screen->player->setVideoUrl(URL::URLWithString(media->url("a.m3u8")));
    failAddress();
    EXPECT_EQ(errorText(), "暂时无法播放该视频");
}

TEST_F(PlayerScreenTest, NetworkChangesWarnOrStop) {
    struct Case {
        long status;
        std::string text;
    };
    for (const auto& c : std::vector<Case>{{ReachableViaWWAN, "您正在使用" + GlobalSingleton::mobileStatus() +
                                                                  "网络，观看视频将产生流量费用"},
                                           {NotReachable, "网络不能用鸟，请检查网络设置"},
                                           {ReachableViaWiFi, ""}}) {
        openStill();
        // An older error view is put up first. The two warning cases must then replace its text,
        // and the Wi-Fi case must remove it, which an empty text on an untouched screen would not
        // prove.
        screen->showNeterrorView("old", false);
        GlobalSingleton::shared()->setNetworkStatusValue(c.status);
        screen->processNetworkStatus();
        EXPECT_EQ(errorText(), c.text) << c.status;
    }
    // The network status lives in a shared object, so it is set back to Wi-Fi once the last case
    // has run.
    GlobalSingleton::shared()->setNetworkStatusValue(ReachableViaWiFi);
}

}  // namespace

namespace {

TEST_F(PlayerScreenTest, PlayStartRecordsNeverCarryTheRemoteAddressOrItsKeys) {
    openStill();
    // The real address is nested, percent-encoded, in the query of a local play address, together
    // with its key. The expected page id ends at "/play", so everything from the question mark on
    // is cut before the rest is escaped.
    screen->statPlayInit("http://127.0.0.1:6990/play?enc=raw&url=http%3A%2F%2Fcdn%2Fa.m3u8%3Fvrnkey%3Dsecret",
                         "unknown");
    const auto& records = QVStatManager::defaultStat().records;
    ASSERT_EQ(records.size(), 2u) << "one server play record and one tracker event";
    for (const auto& record : records) {
        // Escaped whole, as the first record of a play names its address.
        EXPECT_EQ(record.value("pageid"), "http%3A%2F%2F127.0.0.1%3A6990%2Fplay");
        EXPECT_EQ(record.value("ac"), "init");
    }
    EXPECT_EQ(records[1].type, 8);
    EXPECT_TRUE(records[1].tracker);
    EXPECT_EQ(QVStatManager::defaultStat().videoUrlStr.find("secret"), std::string::npos);
    // Brackets and dots stay; every separator, a space and other letters are escaped.
    screen->statPlayInit("http://127.0.0.1/a[1](2) 剧,x=y;z+w!@$'*.m3u8", "unknown");
    EXPECT_EQ(QVStatManager::defaultStat().videoUrlStr,
              "http%3A%2F%2F127.0.0.1%2Fa[1]%282%29%20%E5%89%A7%2Cx%3Dy%3Bz%2Bw%21%40%24%27%2A.m3u8");
}

}  // namespace

namespace {

TEST_F(PlayerScreenTest, RetryOfAnOutsideSiteFetchIsDroppedWhenAnotherEpisodeWasChosen) {
    failOutsideSiteEpisode();
    // The choice changes while the two-second wait is still running. The timer still fires and
    // uses up the retry, but it finds that the failed episode is no longer the current one, so
    // commentVid stays empty.
    screen->curIndex = 2;
    RunLoop::main().advance(2.1);
    EXPECT_EQ(screen->retryNumberForExternal, 1);
    EXPECT_EQ(screen->commentVid, "") << "nothing was fetched again";
}

TEST_F(PlayerScreenTest, WebPageFallBackOpensOnlyWebAddresses) {
    struct Case {
        std::string page;
        bool opens;
    };
    // The accepted addresses show that the scheme is compared without regard to case. The rejected
    // ones cover script, file and app schemes, and an http address whose host is empty.
    for (const auto& c : std::vector<Case>{{server().baseURL() + "/dev/page/ext1", true},
                                           {"HTTPS://127.0.0.1/watch/1.html", true},
                                           {"javascript:alert(1)", false},
                                           {"file:///etc/passwd", false},
                                           {"tovik://x?TYPE=1&id=1", false},
                                           {"http:///no-host", false}}) {
        openStill();
        // The screen is the root of the stack, so when nothing is pushed the top controller is the
        // screen itself and the cast below gives null.
        auto navigation = UINavigationController::create(screen);
        screen->playPageUrl = c.page;
        screen->player->setVideoUrl(URL::URLWithString(media->url("a.m3u8")));
        screen->failToBack(false);
        RunLoop::main().advance(1);
        auto web = std::dynamic_pointer_cast<QVWebViewController>(navigation->topViewController());
        EXPECT_EQ(web != nullptr, c.opens) << c.page;
        if (c.opens) {
            EXPECT_EQ(web->url, c.page);
            EXPECT_TRUE(screen->webViewShowFlag);
            EXPECT_EQ(errorText(), "");
        } else {
            // An address that may not be opened must not fail silently: the viewer gets the
            // ordinary failure message instead of the page.
            EXPECT_EQ(errorText(), "暂时无法播放该视频") << c.page;
        }
    }
}

TEST_F(PlayerScreenTest, LeavingForTheWebPageTurnsToPortraitAndOpensThePageOnce) {
    openStill();
    screen->parameterData->title = "长歌";
    auto navigation = UINavigationController::create(screen);
    // Starts in landscape so that the portrait check afterwards proves a turn.
    UIDevice::currentDevice().setOrientation(UIDeviceOrientation::LandscapeLeft);
    // Without a known page the page still opens, and reports the empty address itself.
    screen->playPageUrl.reset();
    // Cleared so that the comparison with exactly one error code further down sees nothing
    // recorded while the screen was being opened.
    QVStatManager::defaultStat().records.clear();
    screen->playInWebView();
    RunLoop::main().advance(1);
    EXPECT_EQ(UIDevice::currentDevice().orientation(), UIDeviceOrientation::Portrait);
    auto web = std::dynamic_pointer_cast<QVWebViewController>(navigation->topViewController());
    ASSERT_NE(web, nullptr);
    EXPECT_EQ(web->url, "");
    EXPECT_EQ(web->title(), "长歌");
    // The web page reports its empty address when its view loads, so the view is loaded by hand
    // before the codes are read.
    web->loadViewIfNeeded();
    EXPECT_EQ(errorCodes(), std::vector<std::string>{"a0409"});
    screen->playPageUrl = server().baseURL() + "/dev/page/h5-a130";
    screen->playInWebView();
    RunLoop::main().advance(1);
    // The player screen and one web page make two. The second call has a valid address, so what
    // stops it is that the page was already opened.
    EXPECT_EQ(navigation->viewControllers().size(), 2u) << "the page opens once";
}

TEST_F(PlayerScreenTest, SaveRecordKeepsOneHistoryRowPerAlbumAndNotOverAFailure) {
    // The store has to be set up before the default context is fetched and before saveRecord() can
    // write to it.
    ASSERT_TRUE(CoreDataStack::setupWithStoreNamed("PlayerHistory.sqlite"));
    auto context = CoreDataStack::defaultContext();
    // Gives null unless there is exactly one row, so a duplicate row fails the test just as a
    // missing one does.
    auto stored = [&] {
        auto rows = context->findAll<HistoryItem>();
        return rows.size() == 1 ? rows.front()->history() : nullptr;
    };
    openStill();
    screen->parameterData->gaid = "h1";
    screen->detailsModel = detail_test::makeAlbum(3, 2);
    screen->detailsModel->title = "长歌";
    screen->detailsModel->isEnd = "0";
    screen->detailsModel->episoLatest = "3";
    screen->curIndex = 2;

    // Nothing played yet and nothing stored: the position is 1 s.
    screen->saveRecord();
    auto first = stored();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->id, "h1");
    EXPECT_EQ(first->contentType, QVHistoryItemContentType::Album);
    EXPECT_EQ(first->playEpisode, 2);
    EXPECT_EQ(first->episodeNum, 3);
    EXPECT_EQ(first->title, "长歌");
    EXPECT_EQ(first->playTime, 1);
    ASSERT_EQ(first->videos.size(), 1u);
    EXPECT_EQ(first->videos[0]->id, screen->detailsModel->videos[1]->gvid);
    EXPECT_EQ(first->videos[0]->order, 2);

    // The next episode replaces the album's row and keeps the stored position while nothing has played.
    screen->curIndex = 3;
    screen->saveRecord();
    auto second = stored();
    ASSERT_TRUE(second) << "one row per album";
    EXPECT_EQ(second->playEpisode, 3);

    // Beyond the loaded episodes, or over the network-error view, nothing is written.
    screen->curIndex = 4;
    screen->saveRecord();
    // Goes back to a position that exists, so that the error view is the only thing left that can
    // stop the save. A write by either call would show up as episode 4 or 1 instead of 3.
    screen->curIndex = 1;
    screen->showNeterrorView("x", false);
    screen->saveRecord();
    ASSERT_TRUE(stored());
    EXPECT_EQ(stored()->playEpisode, 3);
}

}  // namespace

namespace {

TEST_F(PlayerScreenTest, OutsideSitePlayIsFedBackAtItsFirstPlayingOnceAndOnLeaving) {
    openStill();
    // Both feedbacks name the source the page was opened with, not the album's.
    screen->parameterData->source = "opened";
    screen->resolutionFetcher = std::make_shared<ExternalStreamFetcher>(std::string("x1"), StreamType::m3u8);
    screen->player->setVideoUrl(URL::URLWithString(media->url("a.m3u8")));
    EXPECT_FALSE(screen->bottomFunctionView->downloadButton->isEnabled());
    screen->processState(QVPlayerViewController::kPlaying);
    EXPECT_TRUE(screen->bottomFunctionView->downloadButton->isEnabled()) << "what plays may be downloaded";
    // A pause and a second start must not send the first-play feedback again; without that rule
    // the list below would hold "1" twice.
    screen->processState(QVPlayerViewController::kPaused);
    screen->processState(QVPlayerViewController::kPlaying);
    screen->halfSizeBackAction();
    RunLoop::main().runUntilIdle();

    auto states = [&] {
        std::vector<std::string> found;
        for (const auto& request : server().requestsFor("/tovik/playfeedback")) {
            auto query = detail_test::decodeQuery(request.query);
            EXPECT_EQ(query["download"], "0");
            EXPECT_EQ(query["aid"], "still");
            EXPECT_EQ(query["source"], "opened") << query["state"];
            found.push_back(query["state"]);
        }
        // The feedbacks are separate requests that may arrive in either order, so the states are
        // sorted before they are compared.
        std::sort(found.begin(), found.end());
        return found;
    };
    ASSERT_TRUE(waitFor([&] { return states().size() >= 2; }));
    // The wait ends at two or more requests, and the exact comparison then rejects any extra one
    // that has arrived.
    EXPECT_EQ(states(), (std::vector<std::string>{"1", "4"}));
}

TEST_F(PlayerScreenTest, PlayingRemembersTheLevelsTheAlbumOffered) {
    ASSERT_TRUE(CoreDataStack::setupWithStoreNamed("PlayerLevels.sqlite"));
    openStill();
    screen->detailsModel->id = "still";
    // Offered with Low first, yet read back with High first, so the order of this list is not what
    // the store returns.
    screen->allResolutions = std::vector<QVResolution>{QVResolution::Low, QVResolution::High};
    screen->player->setVideoUrl(URL::URLWithString(media->url("a.m3u8")));
    // The levels are saved when playback starts, so offering them is not enough by itself; the
    // store is read only after this state.
    screen->processState(QVPlayerViewController::kPlaying);
    auto context = CoreDataStack::defaultContext();
    EXPECT_EQ(QVUsedResolutionStore::usedLevelsForAid("still", *context),
              (std::vector<QVResolution>{QVResolution::High, QVResolution::Low}));
    CoreDataStack::cleanUp();
}

TEST_F(PlayerScreenTest, DownloadedEpisodeIsLeftAloneWhenTheNetworkChanges) {
    openStill();
    screen->midArray = {"x1", "x2"};
    // The copy counts for the current episode because its aid equals the screen's gaid and its vid
    // equals the entry of midArray at position 1. It is also marked finished, so the episode needs
    // no network and neither status may raise an error view.
    auto copy = std::make_shared<QVDownloadItem>();
    copy->aid = "still";
    copy->vid = "x1";
    copy->status = QVDownloadItemStatus::Finished;
    QVDownloadController::shared().allItems = {copy};
    for (long status : {ReachableViaWWAN, NotReachable}) {
        GlobalSingleton::shared()->setNetworkStatusValue(status);
        screen->processNetworkStatus();
        EXPECT_FALSE(screen->currentErrorView) << status;
    }
    // The download controller is shared, so the copy would otherwise stay in its list after this
    // test.
    QVDownloadController::shared().allItems.clear();
    GlobalSingleton::shared()->setNetworkStatusValue(ReachableViaWiFi);
}

}  // namespace

namespace {

TEST_F(PlayerScreenTest, HistoryOfAnAlbumFromTheDownloadsTakesTheDownloadsLabel) {
    ASSERT_TRUE(CoreDataStack::setupWithStoreNamed("PlayerLocalHistory.sqlite"));
    auto context = CoreDataStack::defaultContext();
    // The checks expect exactly one row, so rows that an earlier run left in the store must go
    // first.
    context->truncateAll<HistoryItem>();
    openStill();
    screen->detailsModel = detail_test::makeAlbum(3, 2);
    screen->detailsModel->categoryName = "电视剧";
    auto copy = std::make_shared<QVDownloadItem>();
    copy->label = "本地缓存";
    screen->parameterData->downloadLocal = {copy};
    // Both passes save the same album, so the second rewrites the first one's row. The row count
    // stays at 1 while the label changes from the album's category to that of the downloaded copy.
    for (bool local : {false, true}) {
        screen->parameterData->isLocal = local;
        screen->saveRecord();
        auto rows = context->findAll<HistoryItem>();
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows.front()->history()->label, local ? "本地缓存" : "电视剧");
    }
    CoreDataStack::cleanUp();
}

}  // namespace

namespace {

// An episode of another site whose two addresses are both gone: the page tries the second, reports the
// stream once, resolves the episode once more two seconds later, and when that fails too opens the episode's
// web page, once.
TEST_F(PlayerScreenTest, OutsideSiteEpisodeThatCannotPlayIsReportedAndRetriedOnce) {
    QVDetailsParameterData data;
    data.gaid = "outside2";
    data.cid = 2;
    // The episode's addresses are resolved on the devserver.
    TovikAPI::sharedInstance()._hosts->securityPlay = server().baseURL();
    screen = std::make_shared<QVPlayerViewController>();
    screen->parameterData = data;
    // The navigation controller is there before the screen appears, because the last fallback
    // pushes the web page onto its stack.
    auto navigation = UINavigationController::create(screen);
    screen->view()->setFrame(CGRect{0, 0, 375, 667});
    screen->viewWillAppear(false);
    auto reports = [&] { return server().requestsFor("/tovik/streamupdate").size(); };
    auto fetches = [&] { return server().requestsFor("/tovik/geturl").size(); };
    auto web = [&] {
        return std::dynamic_pointer_cast<QVWebViewController>(navigation->topViewController());
    };
    ASSERT_TRUE(waitFor([&] { return reports() >= 1; }));
    // Whatever the player still had to say about the failed addresses has been said.
    RunLoop::main().runFor(0.5);
    EXPECT_EQ(reports(), 1u);
    // The network's first word may start the episode a second time before the page has an address.
    auto resolved = fetches();
    auto report = detail_test::decodeQuery(server().requestsFor("/tovik/streamupdate").front().query);
    EXPECT_EQ(report["eid"], "77");
    RunLoop::main().advance(2.1);
    ASSERT_TRUE(waitFor([&] { return web() != nullptr; }));
    EXPECT_EQ(web()->url, server().baseURL() + "/dev/page/ext1");
    // Leaves room for a second retry to show itself: late player reports first, then more than the
    // two-second delay, then any requests it would send. The counts below must not have moved.
    RunLoop::main().runFor(0.5);
    RunLoop::main().advance(2.1);
    RunLoop::main().runFor(0.5);
    EXPECT_EQ(reports(), 1u);
    EXPECT_EQ(fetches(), resolved + 1) << "one retry";
    EXPECT_EQ(navigation->viewControllers().size(), 2u) << "the web page opens once";
    // The API object is shared, so the devserver's address is taken out of it again for the tests
    // that follow.
    TovikAPI::sharedInstance()._hosts->securityPlay.clear();
}

}  // namespace
