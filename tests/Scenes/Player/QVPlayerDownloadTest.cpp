#include <gtest/gtest.h>

#include <filesystem>

#include "App/API/Models/HistoryItem.h"
#include "App/GlobalSingleton.h"
#include "App/View/MBProgressHUD+QV.h"
#include "Scenes/Download/QVChooseResolutionController.h"
#include "Scenes/Download/QVDownloadController.h"
#include "Scenes/Download/QVDownloadEpisodeController.h"
#include "Scenes/Download/QVDownloadManagerViewController.h"
#include "Scenes/Feed/QVToastView.h"
#include "Scenes/Player/QVPlayerViewController.h"
#include "Scenes/Player/Views/QVBufferingToastView.h"
#include "Scenes/Player/Views/QVHttpserverStart.h"
#include "Scenes/Player/Views/QVPlayerBottomView.h"
#include "Scenes/Player/Views/QVPlayerReplayView.h"
#include "Scenes/Player/Views/QVPlayerTopView.h"
#include "Scenes/Stat/QVStatManager.h"
#include "Scenes/VideoDetail/QVBottomFunctionView.h"
#include "devserver/DevServer.h"
#include "platform/coredata/CoreDataStack.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/Reachability.h"
#include "platform/uikit/MBProgressHUD.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UITouchInjector.h"
#include "platform/uikit/UIWindow.h"
#include "stream/QVResolutionStreamFetcher.h"
#include "tests/Scenes/VideoDetail/DetailTestEnvironment.h"
#include "tests/platform/avfoundation/MediaTestServer.h"
#include "tests/support/LoopbackPorts.h"
#include "tests/support/MissingTool.h"

namespace {

namespace fs = std::filesystem;

// Downloaded copies made by ffmpeg in a download folder of a fresh home (an HLS folder with its local
// playlist, an MP4 file), served by the application's local file server on an ephemeral loopback port;
// the devserver answers the album requests and the main loop runs on its manual clock.
class DownloadedEpisodes : public ::testing::Test {
  protected:
    // The album of the tests that do not follow the road: unknown to the devserver, so the requests a
    // screen makes when its view loads fail quietly and leave the screen as the test set it.
    static constexpr const char* kAlbum = "dl1";

    static void SetUpTestSuite() {
        home_ = new testing_support::TempHome(true);
        fs::path hls = downloads() / "orvu12_v3";
        made_ = media_testing::makeMedia(hls, 4);
        if (made_) {
            fs::copy_file(hls / "index.m3u8", hls / QVPlayerViewController::kLocalPlaylistName);
        }
    }
    static void TearDownTestSuite() {
        delete home_;
        home_ = nullptr;
    }
    static fs::path downloads() { return home_->path() / "downloads"; }

    void SetUp() override {
        if (!made_) {
            SKIP_FOR_MISSING_TOOL() << "ffmpeg is not installed";
        }
        detail_test::useDetailBundle();
        RunLoop::main().reset();
        RunLoop::main().setManualClock(true);
        ASSERT_TRUE(CoreDataStack::setupWithStoreNamed(GlobalSingleton::kStoreName));
        auto singleton = GlobalSingleton::shared();
        singleton->setNetworkStatusValue(ReachableViaWiFi);
        savedFolder_ = singleton->downloadFolderPath;
        singleton->downloadFolderPath = downloads().string();
        singleton->httpServerPort = 0;
        QVStatManager::defaultStat().reset();
        queue().allItems.clear();
        queue().currentItem.reset();
    }
    void TearDown() override {
        if (window) {
            window->setHidden(true);
        }
        window.reset();
        screen.reset();
        queue().allItems.clear();
        queue().currentItem.reset();
        GlobalSingleton::shutdown();
        auto singleton = GlobalSingleton::shared();
        singleton->downloadFolderPath = savedFolder_;
        singleton->httpServerPort = GlobalSingleton::kDefaultHTTPServerPort;
        singleton->setNetworkStatusValue(ReachableViaWiFi);
        CoreDataStack::cleanUp();
        RunLoop::main().reset();
        UIApplication::sharedApplication().reset();
    }

    static QVDownloadController& queue() { return QVDownloadController::shared(); }
    static bool waitFor(const std::function<bool()>& done) { return RunLoop::main().runUntil(done, 60); }
    // Whether the player comes to hold the copy's playlist `folder`/movie_local.m3u8 on the local file
    // server: it gets it once the server has answered for it.
    bool playerGetsCopy(const std::string& folder) const {
        std::string address = GlobalSingleton::getHTTPServerBaseUrl() + "/" + folder + "/" +
                              QVPlayerViewController::kLocalPlaylistName;
        return waitFor([&] {
            auto url = screen->player->videoUrl();
            return url && url->absoluteString() == address;
        });
    }

    static QVDownloadItemPtr finished(const std::string& vid, const std::string& order,
                                      QVDownloadItemType kind = QVDownloadItemType::M3U8,
                                      const std::string& aid = kAlbum) {
        auto item = std::make_shared<QVDownloadItem>();
        item->aid = aid;
        item->vid = vid;
        item->order = order;
        item->vtitle = "第" + order + "集";
        item->status = QVDownloadItemStatus::Finished;
        item->fileType = kind;
        item->destinationPath = kind == QVDownloadItemType::MP4
                                    ? (downloads() / "orvu12_v3" / "movie.mp4").string()
                                    : (downloads() / vid).string();
        item->downloadResolution = QVResolution::High;
        return item;
    }

    // A screen on the third episode of a 12-episode album whose pages are loaded, its view in a key window.
    std::shared_ptr<QVPlayerViewController> loadedScreen(std::int64_t cid = 2) {
        screen = std::make_shared<QVPlayerViewController>();
        QVDetailsParameterData data;
        data.gaid = kAlbum;
        data.gvid = "v3";
        data.cid = cid;
        data.title = "标题dl1";
        screen->parameterData = data;
        screen->detailsModel = detail_test::makeAlbum(12, cid);
        screen->detailsModel->downloadFlag = 1;
        screen->detailsModel->source = "orvu";
        screen->detailsModel->categoryName = "电视剧";
        for (const auto& video : screen->detailsModel->videos) {
            screen->midArray.push_back(video->gvid);
        }
        screen->curIndex = 3;
        window = std::make_shared<UIWindow>(CGRect{0, 0, 375, 667});
        navigation = UINavigationController::create(screen);
        // The play page shows without the navigation bar.
        navigation->setNavigationBarHidden(true, false);
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
        return screen;
    }

    std::string toastText() const {
        auto hud = MBProgressHUD::HUDForView(screen->view());
        return hud ? hud->label()->text() : "";
    }
    std::vector<QVStatRecord> clicks() const {
        std::vector<QVStatRecord> found;
        for (const auto& record : QVStatManager::defaultStat().records) {
            if (record.type == 0) {
                found.push_back(record);
            }
        }
        return found;
    }

    static testing_support::TempHome* home_;
    static bool made_;
    std::optional<std::string> savedFolder_;
    std::shared_ptr<QVPlayerViewController> screen;
    std::shared_ptr<UIWindow> window;
    std::shared_ptr<UINavigationController> navigation;
};

testing_support::TempHome* DownloadedEpisodes::home_ = nullptr;
bool DownloadedEpisodes::made_ = false;

TEST_F(DownloadedEpisodes, DownloadedHlsEpisodePlaysThroughTheLocalFileServer) {
    auto copy = finished("orvu12_v3", "3", QVDownloadItemType::M3U8, "orvu12");
    queue().allItems = {finished("orvu12_v9", "9", QVDownloadItemType::M3U8, "orvu12"), copy};
    screen = std::make_shared<QVPlayerViewController>();
    QVDetailsParameterData data;
    data.gaid = "orvu12";
    data.gvid = "orvu12_v3";
    data.cid = 2;
    screen->parameterData = data;
    screen->view()->setFrame(CGRect{0, 0, 375, 667});
    screen->viewWillAppear(false);

    const auto& player = screen->player;
    ASSERT_TRUE(waitFor([&] {
        return player->state() == OvPlayer::kStatePlaying && player->duration() > 0 &&
               player->timeBuffered() >= player->duration() - 1;
    })) << "state "
        << player->state();
    ASSERT_TRUE(player->videoUrl());
    EXPECT_EQ(player->videoUrl()->absoluteString(),
              GlobalSingleton::getHTTPServerBaseUrl() + "/orvu12_v3/movie_local.m3u8");
    EXPECT_NE(GlobalSingleton::shared()->httpServerPort, 0);
    EXPECT_EQ(screen->curIndex, 3);
    EXPECT_TRUE(screen->isCurrentVideoLocal);
    EXPECT_TRUE(screen->bufferView->isLocal());
    EXPECT_FALSE(screen->resolutionFetcher) << "no address fetch for a downloaded episode";
    EXPECT_EQ(screen->currentResolution, QVResolution::High);
    EXPECT_TRUE(copy->watchFlag);
    ASSERT_EQ(screen->parameterData->downloadLocal.size(), 2u);
    EXPECT_EQ(screen->parameterData->downloadLocal[0], copy);
}

// The probe is a plain GET of the address it is given: the playlist's text from a server that answers, an
// error and no reply from a port where nothing listens.
TEST_F(DownloadedEpisodes, ProbeReadsThePlaylistOrFailsWhereNothingListens) {
    ASSERT_TRUE(GlobalSingleton::startHTTPServer());
    int dead = testing_support::pickFreePort();
    ASSERT_NE(dead, 0);
    for (const auto& [base, answers] :
         std::vector<std::pair<std::string, bool>>{{GlobalSingleton::getHTTPServerBaseUrl(), true},
                                                   {"http://127.0.0.1:" + std::to_string(dead), false}}) {
        SCOPED_TRACE(base);
        auto probe = std::make_shared<QVHttpserverStart>();
        probe->urlHeader = base + "/orvu12_v3/movie_local.m3u8";
        bool done = false;
        std::any reply;
        std::shared_ptr<Error> failure;
        probe->startRequest([&](const std::any& model, std::shared_ptr<Error> error) {
            done = true;
            reply = model;
            failure = std::move(error);
        });
        ASSERT_TRUE(waitFor([&] { return done; }));
        EXPECT_EQ(failure == nullptr, answers);
        const auto* text = std::any_cast<std::string>(&reply);
        ASSERT_EQ(text != nullptr, answers);
        if (text) {
            EXPECT_EQ(text->rfind("#EXTM3U", 0), 0u);
        }
    }
}

// A local file server whose socket died under it is found before a copy plays and answers again on its port;
// the copy plays from it.
TEST_F(DownloadedEpisodes, KilledLocalFileServerIsStartedAgainBeforeTheCopyPlays) {
    ASSERT_TRUE(GlobalSingleton::startHTTPServer());
    int port = GlobalSingleton::shared()->httpServerPort;
    ASSERT_TRUE(testing_support::failLoopbackListener(port));
    ASSERT_TRUE(waitFor([&] { return !testing_support::loopbackAccepts(port); }));

    screen = std::make_shared<QVPlayerViewController>();
    screen->parameterData = QVDetailsParameterData{};
    screen->parameterData->gaid = kAlbum;
    screen->parameterData->isLocal = true;
    screen->parameterData->downloadLocal = {finished("orvu12_v3", "3")};
    screen->makeLocalStreamsAndGo("3");
    EXPECT_FALSE(screen->player->videoUrl()) << "the player waits for the server's answer";
    ASSERT_TRUE(waitFor([&] { return screen->player->state() == OvPlayer::kStatePlaying; }))
        << screen->player->errorMessage();
    EXPECT_EQ(screen->player->videoUrl()->absoluteString(),
              "http://127.0.0.1:" + std::to_string(port) + "/orvu12_v3/movie_local.m3u8");
    EXPECT_EQ(GlobalSingleton::shared()->httpServerPort, port);
    EXPECT_TRUE(testing_support::loopbackAccepts(port));
}

TEST_F(DownloadedEpisodes, Mp4CopyPlaysFromItsFile) {
    auto copy = finished("orvu12_v3", "3", QVDownloadItemType::MP4);
    screen = std::make_shared<QVPlayerViewController>();
    screen->parameterData = QVDetailsParameterData{};
    screen->parameterData->gaid = kAlbum;
    screen->parameterData->downloadLocal = {copy};
    screen->goForLocalVideo("3");
    ASSERT_TRUE(screen->player->videoUrl());
    EXPECT_EQ(screen->player->videoUrl()->absoluteString(),
              URL::fileURLWithPath(*copy->destinationPath).absoluteString());
    ASSERT_TRUE(waitFor([&] { return screen->player->state() == OvPlayer::kStatePlaying; }));
    EXPECT_EQ(toastText(), "播放本地缓存视频");
}

TEST_F(DownloadedEpisodes, LocalListKeepsTheAlbumsFinishedEpisodesInEpisodeOrder) {
    auto ten = finished("v10", "10");
    auto two = finished("v2", "2");
    auto one = finished("v1", "1");
    auto running = finished("v3", "3");
    running->status = QVDownloadItemStatus::Downloading;
    auto other = finished("w1", "1");
    other->aid = "another";
    queue().allItems = {ten, running, two, other, one};
    screen = std::make_shared<QVPlayerViewController>();
    screen->parameterData = QVDetailsParameterData{};
    screen->parameterData->gaid = kAlbum;
    screen->updateDownloadLocal();
    EXPECT_EQ(screen->parameterData->downloadLocal, (std::vector<QVDownloadItemPtr>{one, two, ten}));

    queue().allItems = {other};
    screen->updateDownloadLocal();
    EXPECT_TRUE(screen->parameterData->downloadLocal.empty());
}

TEST_F(DownloadedEpisodes, AlbumFromTheDownloadsPlaysTheChosenOrder) {
    auto first = finished("orvu12_v1", "1");
    auto shadowed = finished("orvu12_x3", "3");
    auto later = finished("orvu12_v3", "3");
    screen = std::make_shared<QVPlayerViewController>();
    screen->parameterData = QVDetailsParameterData{};
    screen->parameterData->gaid = kAlbum;
    screen->parameterData->isLocal = true;
    screen->parameterData->downloadLocal = {first, shadowed, later};

    screen->makeLocalStreamsAndGo("3");
    EXPECT_EQ(screen->curIndex, 3) << "the later of two copies with one order";
    EXPECT_EQ(screen->mockData, (std::vector<bool>{false, false, false, true}));
    EXPECT_EQ(screen->shareVid, "orvu12_v3");
    EXPECT_TRUE(playerGetsCopy("orvu12_v3"));

    screen->makeLocalStreamsAndGo("");
    EXPECT_EQ(screen->curIndex, 1);
    EXPECT_TRUE(screen->mockData[1]);
    EXPECT_TRUE(playerGetsCopy("orvu12_v1"));

    // No copy of that order: nothing new is played.
    screen->makeLocalStreamsAndGo("7");
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(screen->player->videoUrl()->absoluteString(),
              GlobalSingleton::getHTTPServerBaseUrl() + "/orvu12_v1/movie_local.m3u8");
}

TEST_F(DownloadedEpisodes, LocalPlayResumesFromTheHistoryUnlessItEnded) {
    struct Case {
        double played;
        double resume;
        double expected;
    };
    for (const auto& c : std::vector<Case>{{3599, 0, 0}, {3500, 0, 3500}, {3500, 120, 120}}) {
        auto context = CoreDataStack::defaultContext();
        context->truncateAll<HistoryItem>();
        QVHistoryItem history;
        history.id = kAlbum;
        history.playTime = c.played;
        history.duration = 3600;
        context->create<HistoryItem>()->setHistory(history);
        ASSERT_TRUE(context->saveAndWait());
        screen = std::make_shared<QVPlayerViewController>();
        screen->parameterData = QVDetailsParameterData{};
        screen->parameterData->gaid = kAlbum;
        screen->parameterData->downloadLocal = {finished("orvu12_v3", "3")};
        screen->view();
        screen->resumePlayTime = c.resume;
        screen->goForLocalVideo("3");
        EXPECT_EQ(screen->playVideoTime, c.expected) << c.played << " " << c.resume;
    }
}

TEST_F(DownloadedEpisodes, AlbumBuiltFromTheDownloadsHasPagesOfItsCategory) {
    struct Case {
        std::int64_t cid;
        std::size_t pages;
    };
    for (const auto& c : std::vector<Case>{{3, 2}, {2, 7}}) {
        std::vector<QVDownloadItemPtr> items;
        for (int i = 1; i <= 61; ++i) {
            items.push_back(finished("v" + std::to_string(i), std::to_string(i)));
        }
        screen = std::make_shared<QVPlayerViewController>();
        screen->parameterData = QVDetailsParameterData{};
        screen->parameterData->cid = c.cid;
        screen->parameterData->title = "本地专辑";
        screen->initLocalVideosOfCurent(items);
        ASSERT_TRUE(screen->detailsModel);
        EXPECT_EQ(screen->detailsModel->pageTitles, std::vector<std::string>(c.pages, "本地专辑")) << c.cid;
        EXPECT_EQ(screen->detailsModel->videoNum, 61);
        EXPECT_EQ(screen->midArray.size(), 61u);
        EXPECT_EQ(screen->detailsModel->videos[60]->gvid, "v61");
    }
}

TEST_F(DownloadedEpisodes, AlbumFromTheDownloadsSwitchesToTheNetworkWhenItReturns) {
    queue().allItems = {finished("orvu12_v3", "3", QVDownloadItemType::M3U8, "orvu12"),
                        finished("orvu12_v1", "1", QVDownloadItemType::M3U8, "orvu12")};
    screen = std::make_shared<QVPlayerViewController>();
    QVDetailsParameterData data;
    data.gaid = "orvu12";
    data.gvid = "orvu12_v3";
    data.cid = 2;
    data.isLocal = true;
    screen->parameterData = data;
    int done = 0;
    GlobalSingleton::shared()->setNetworkStatusValue(NotReachable);
    screen->requestLocalStateDetailData([&] { ++done; });
    EXPECT_EQ(done, 1);
    EXPECT_TRUE(screen->lastRequestIsLocal);
    EXPECT_EQ(screen->midArray, (std::vector<std::string>{"orvu12_v1", "orvu12_v3"}));

    GlobalSingleton::shared()->setNetworkStatusValue(ReachableViaWiFi);
    screen->requestLocalStateDetailData([&] { ++done; });
    ASSERT_TRUE(waitFor([&] { return done == 2; }));
    EXPECT_FALSE(screen->lastRequestIsLocal);
    EXPECT_EQ(screen->curIndex, 3) << "the index the service gives";
    ASSERT_TRUE(screen->detailsModel);
    EXPECT_EQ(screen->detailsModel->videoNum, 12);
    ASSERT_GE(screen->midArray.size(), 3u);
    EXPECT_EQ(screen->midArray[2], "orvu12_v3");
}

TEST_F(DownloadedEpisodes, HalfScreenDownloadOffersAllLevelsAndRefusesDuplicates) {
    loadedScreen();
    screen->downloadCurrentVideo(false);
    auto chooser = screen->chooseResolutionController;
    ASSERT_TRUE(chooser);
    std::vector<std::string> titles;
    for (const auto& row : chooser->items) {
        titles.push_back(row->title);
    }
    EXPECT_EQ(titles, (std::vector<std::string>{"原画", "超清", "高清", "标清", "流畅"}));
    ASSERT_TRUE(chooser->view && chooser->view->superview());

    chooser->didSelectRowAtIndexPath(*chooser->view->tableView, NSIndexPath(0, 2));
    EXPECT_FALSE(chooser->view->superview());
    ASSERT_TRUE(screen->downLoadToast);
    EXPECT_EQ(screen->downLoadToast->toastLabel->text(), "已添加至缓存列表，点击前往");
    RunLoop::main().runUntilIdle();
    ASSERT_EQ(queue().allItems.size(), 1u);
    const auto& item = *queue().allItems[0];
    EXPECT_EQ(item.exspectResolution, QVResolution::High);
    EXPECT_EQ(item.aid, kAlbum);
    EXPECT_EQ(item.vid, screen->midArray[2]);
    EXPECT_EQ(item.order, "3");
    EXPECT_EQ(item.atitle, "标题dl1");
    EXPECT_EQ(item.label, "电视剧");
    EXPECT_EQ(item.source, "orvu");
    EXPECT_EQ(item.cid, 2);
    ASSERT_TRUE(item.record()) << "stored";
    auto reported = clicks();
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0].value("pageid"), "00S002008");
    EXPECT_EQ(reported[0].value("ref"), "00S002008");
    EXPECT_EQ(reported[0].value("rank"), "-");
    EXPECT_EQ(reported[0].value("isall"), "0");
    EXPECT_EQ(reported[0].value("vid"), item.vid);

    RunLoop::main().advance(4.1);
    EXPECT_FALSE(screen->downLoadToast) << "the toast goes by itself after 4 s";

    screen->downloadCurrentVideo(false);
    EXPECT_EQ(toastText(), "该视频已在缓存列表中");
    MBProgressHUD::hideAllHUDsForView(screen->view(), false);
    queue().allItems[0]->status = QVDownloadItemStatus::Finished;
    screen->downloadCurrentVideo(false);
    EXPECT_EQ(toastText(), "已缓存");
    EXPECT_EQ(queue().allItems.size(), 1u);
}

TEST_F(DownloadedEpisodes, TappingTheToastOpensTheDownloadsPageOverTheHalfSize) {
    loadedScreen();
    screen->remakeForFullSize();
    ASSERT_TRUE(screen->backButton->isHidden());
    screen->showDownloadToast();
    ASSERT_TRUE(screen->downLoadToast);
    RunLoop::main().runUntilIdle();  // lays the toast out
    ASSERT_TRUE(UITouchInjector::tap(screen->downLoadToast->toastLabel));
    RunLoop::main().runUntilIdle();
    EXPECT_FALSE(screen->downLoadToast);
    auto page = std::dynamic_pointer_cast<QVDownloadManagerViewController>(navigation->topViewController());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->title(), "我的缓存");
    EXPECT_FALSE(page->isFirst);
    EXPECT_FALSE(screen->backButton->isHidden()) << "the play page waits in its half size";
    EXPECT_FALSE(screen->bottomView->isFullscreen());
}

TEST_F(DownloadedEpisodes, FullScreenSideBarQueuesTheTappedRowsLevel) {
    loadedScreen();
    // On Wi-Fi the page first starts its episode with a fetch of its own; the levels below replace it.
    RunLoop::main().runUntilIdle();
    auto fetcher = std::make_shared<QVResolutionStreamFetcher>(std::string("v3"), StreamType::m3u8);
    fetcher->resolutionItems = std::vector<QVResolutionItemPtr>{
        std::make_shared<QVResolutionItem>(QVResolution::Low, std::vector<URL>{}),
        std::make_shared<QVResolutionItem>(QVResolution::High, std::vector<URL>{}),
        std::make_shared<QVResolutionItem>(QVResolution::Real, std::vector<URL>{})};
    screen->resolutionFetcher = fetcher;
    screen->allResolutions =
        std::vector<QVResolution>{QVResolution::Low, QVResolution::High, QVResolution::Real};
    // The more menu that leads to the side bar put the bars away.
    screen->topBottomHideTimerAction();
    RunLoop::main().advance(0.3);
    ASSERT_EQ(screen->topView->alpha(), 0);
    auto rows = screen->setupDownloadResolutionItems();
    std::vector<std::string> titles;
    for (const auto& row : rows) {
        titles.push_back(row->title);
    }
    EXPECT_EQ(titles, (std::vector<std::string>{"原画", "高清", "流畅"}));

    rows[1]->setSelected(true);
    EXPECT_EQ(screen->currentDownloadResolution, QVResolution::High);
    ASSERT_EQ(queue().allItems.size(), 1u);
    EXPECT_EQ(queue().allItems[0]->exspectResolution, QVResolution::High);
    ASSERT_TRUE(screen->fullScreenDownloadToast);
    auto reported = clicks();
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0].value("pageid"), "00S002009");
    RunLoop::main().advance(0.3);
    EXPECT_EQ(screen->topView->alpha(), 1) << "the bars come back with the toast";
    EXPECT_EQ(screen->bottomView->alpha(), 1);
    EXPECT_FALSE(screen->bTopBottomHidden);
    RunLoop::main().advance(5.5);
    EXPECT_EQ(screen->topView->alpha(), 0) << "and go again 5 s later";

    auto again = screen->setupDownloadResolutionItems();
    EXPECT_TRUE(again[1]->selected()) << "the chosen level shows selected";
    EXPECT_FALSE(again[0]->selected());
}

TEST_F(DownloadedEpisodes, FunctionBarDownloadsAFilmAndOpensTheChooserOfASeries) {
    struct Case {
        std::int64_t cid;
        std::string page;
        long pageSize;
    };
    for (const auto& c : std::vector<Case>{{2, "", 0},
                                           {1, "QVDownloadTVEpisodeController", 60},
                                           {3, "QVDownloadTVEpisodeController", 60},
                                           {4, "QVDownloadZYEpisodeController", 10}}) {
        loadedScreen(c.cid);
        screen->downloadFromFunctionBar();
        auto top = navigation->topViewController();
        if (c.page.empty()) {
            EXPECT_EQ(top, screen);
            EXPECT_TRUE(screen->chooseResolutionController) << "a film asks for the level of its one episode";
            continue;
        }
        auto chooser = std::dynamic_pointer_cast<QVDownloadEpisodeController>(top);
        ASSERT_TRUE(chooser) << c.cid;
        EXPECT_EQ(chooser->className(), c.page);
        EXPECT_EQ(chooser->pageSize, c.pageSize);
        EXPECT_EQ(chooser->aid, kAlbum);
        EXPECT_EQ(chooser->episodeNum, 12);
        EXPECT_EQ(chooser->videoList.size(), screen->detailsModel->videos.size());
        EXPECT_EQ(chooser->refPageId, "00S002008");
        if (auto series = std::dynamic_pointer_cast<QVDownloadTVEpisodeController>(chooser)) {
            EXPECT_EQ(series->curIdxPlaying, 3);
            EXPECT_EQ(series->curPage, 0);
        } else {
            EXPECT_EQ(chooser->curPage, -1);
        }
    }
}

TEST_F(DownloadedEpisodes, AlbumThatCannotBeDownloadedSaysSo) {
    loadedScreen();
    screen->detailsModel->downloadFlag = 0;
    screen->downloadFromFunctionBar();
    EXPECT_EQ(toastText(), "视频资源暂不能缓存");
    EXPECT_FALSE(screen->chooseResolutionController);
    EXPECT_TRUE(queue().allItems.empty());
}

TEST_F(DownloadedEpisodes, DownloadThatBeginsAndFailsIsReportedTwice) {
    auto& server = detail_test::server();
    server.clearRequests();
    loadedScreen();
    screen->parameterData->source = "site";
    screen->downloadCurrentVideo(false);
    ASSERT_TRUE(screen->chooseResolutionController);
    screen->chooseResolutionController->didSelectRowAtIndexPath(
        *screen->chooseResolutionController->view->tableView, NSIndexPath(0, 0));
    RunLoop::main().advance(1.5);
    auto& center = NotificationCenter::defaultCenter();
    center.postNotificationName(QVPlayerViewController::kDownloadStateNotification,
                                std::make_shared<std::string>("5"));
    center.postNotificationName(QVPlayerViewController::kDownloadStateNotification,
                                std::make_shared<std::string>("6"));
    ASSERT_TRUE(waitFor([&] { return server.requestsFor("/tovik/playfeedback").size() == 2; }));
    // The two requests may reach the server in either order.
    std::map<std::string, std::map<std::string, std::string>> byState;
    for (const auto& request : server.requestsFor("/tovik/playfeedback")) {
        auto query = detail_test::decodeQuery(request.query);
        EXPECT_EQ(query["download"], "1");
        EXPECT_EQ(query["aid"], kAlbum);
        EXPECT_EQ(query["source"], "site");
        byState[query["state"]] = query;
    }
    ASSERT_EQ(byState.size(), 2u);
    ASSERT_TRUE(byState.count("5") && byState.count("6"));
    EXPECT_EQ(byState["5"]["waiting"], "1500.0") << "from the choice of the level";
}

TEST(ChooseResolutionController, RowsHighestFirstAndOnlyAChoiceCallsBack) {
    auto chooser = std::make_shared<QVChooseResolutionController>(
        std::vector<QVResolution>{QVResolution::Normal, QVResolution::Real, QVResolution::Low});
    std::vector<std::string> titles;
    for (const auto& row : chooser->items) {
        titles.push_back(row->title);
    }
    EXPECT_EQ(titles, (std::vector<std::string>{"原画", "标清", "流畅"}));
    std::vector<QVResolution> chosen;
    chooser->selectCellBlock = [&](QVResolution level) { chosen.push_back(level); };
    auto host = std::make_shared<UIView>(CGRect{0, 0, 375, 667});
    chooser->view = QVChooseResolutionView::initWithDelegate(chooser);
    host->addSubview(chooser->view);
    chooser->closeAction();
    EXPECT_FALSE(chooser->view->superview());
    EXPECT_TRUE(chosen.empty());

    host->addSubview(chooser->view);
    chooser->markSelected(QVResolution::Normal);
    auto cell = std::dynamic_pointer_cast<QVChooseResolutionCell>(
        chooser->cellForRowAtIndexPath(*chooser->view->tableView, NSIndexPath(0, 1)));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->titleLabel->text(), "标清");
    ASSERT_TRUE(cell->titleLabel->textColor());
    EXPECT_TRUE(*cell->titleLabel->textColor() == *UIColor::colorWithHexString("C5242B"));
    chooser->didSelectRowAtIndexPath(*chooser->view->tableView, NSIndexPath(0, 2));
    EXPECT_EQ(chosen, std::vector<QVResolution>{QVResolution::Low});
    EXPECT_FALSE(chooser->view->superview());
}

}  // namespace

TEST_F(DownloadedEpisodes, AlbumOpenedOnItsDownloadsIsBuiltFromThemAndPlaysTheWantedCopy) {
    screen = std::make_shared<QVPlayerViewController>();
    QVDetailsParameterData data;
    data.gaid = kAlbum;
    data.gvid = "v2";
    data.cid = 2;
    data.source = "orvu";
    data.order = "2";
    data.isLocal = true;
    data.downloadLocal = {finished("v1", "1"), finished("v2", "2"), finished("v5", "5")};
    screen->parameterData = data;
    // Loading the view opens the album; nothing is asked of the network.
    screen->view()->setFrame(CGRect{0, 0, 375, 667});
    EXPECT_FALSE(screen->detailsRequest);
    ASSERT_TRUE(screen->detailsModel);
    EXPECT_EQ(screen->detailsModel->source, "orvu");
    EXPECT_EQ(screen->midArray, (std::vector<std::string>{"v1", "v2", "v5"}));
    EXPECT_EQ(screen->curIndex, 2);
    EXPECT_TRUE(playerGetsCopy("v2"));
    EXPECT_EQ(screen->topView->titleLabel->text(), "[本地]第2集");

    // Played again, the album is rebuilt, not listed twice.
    screen->requestDetailData(2, false);
    EXPECT_EQ(screen->midArray, (std::vector<std::string>{"v1", "v2", "v5"}));
    EXPECT_EQ(screen->curIndex, 2);
}

TEST_F(DownloadedEpisodes, ComingBackToADownloadedEpisodePlaysItsCopyAgainUnlessTheUserPaused) {
    for (bool userPaused : {false, true}) {
        queue().allItems = {finished("g3", "3")};
        loadedScreen();
        screen->updateDownloadLocal();
        screen->isCurrentVideoLocal = true;
        screen->userPauseFlag = userPaused;
        screen->player->setVideoUrl(std::nullopt);
        screen->viewWillAppear(false);
        if (userPaused) {
            EXPECT_FALSE(screen->player->videoUrl());
        } else {
            EXPECT_TRUE(playerGetsCopy("g3"));
            EXPECT_EQ(screen->topView->titleLabel->text(), "［本地］第3集");
        }
        window->setHidden(true);
    }
}

TEST_F(DownloadedEpisodes, NextEpisodeOfAnAlbumFromTheDownloadsPlaysTheNextCopyOffline) {
    struct Case {
        std::string playing;
        std::string next;  // empty: the album has ended
        long index;
        std::string title;
    };
    for (const auto& c : std::vector<Case>{
             {"1", "v2", 2, "[本地]第2集"}, {"2", "v5", 3, "[本地]第5集"}, {"5", "", 3, "[本地]第5集"}}) {
        GlobalSingleton::shared()->setNetworkStatusValue(NotReachable);
        queue().allItems = {finished("v5", "5"), finished("v1", "1"), finished("v2", "2")};
        screen = std::make_shared<QVPlayerViewController>();
        QVDetailsParameterData data;
        data.gaid = kAlbum;
        data.cid = 2;
        data.isLocal = true;
        screen->parameterData = data;
        screen->view()->setFrame(CGRect{0, 0, 375, 667});
        screen->updateDownloadLocal();
        screen->makeLocalStreamsAndGo(c.playing);
        ASSERT_TRUE(playerGetsCopy("v" + c.playing)) << c.playing;
        screen->playNext();
        EXPECT_EQ(screen->curIndex, c.index) << c.playing;
        if (c.next.empty()) {
            RunLoop::main().runUntilIdle();
            EXPECT_TRUE(playerGetsCopy("v" + c.playing));
            ASSERT_TRUE(screen->currentErrorView);
            EXPECT_EQ(screen->currentErrorView->className(), "QVPlayerReplayView");
        } else {
            EXPECT_TRUE(playerGetsCopy(c.next)) << c.playing;
        }
        EXPECT_EQ(screen->topView->titleLabel->text(), c.title) << c.playing;
    }
}

// The half-size page plays the album's last episode from its downloaded copy to the end: the replay view
// covers the video without its own top bar (the page's back button is there already), and the status bar
// goes.
TEST_F(DownloadedEpisodes, TheLastEpisodeEndsUnderTheReplayViewWithoutItsTopBarAtHalfSize) {
    GlobalSingleton::shared()->setNetworkStatusValue(NotReachable);
    // From its start: no position kept by an earlier play of the album.
    auto context = CoreDataStack::defaultContext();
    context->truncateAll<HistoryItem>();
    ASSERT_TRUE(context->saveAndWait());
    queue().allItems = {finished("orvu12_v3", "12")};
    loadedScreen();
    RunLoop::main().runUntilIdle();
    screen->curIndex = 12;
    auto& app = UIApplication::sharedApplication();
    ASSERT_FALSE(app.statusBarHidden);
    ASSERT_EQ(app.statusBarOrientation, UIInterfaceOrientation::Portrait);
    screen->updateDownloadLocal();
    screen->goForLocalVideo("12");
    ASSERT_TRUE(playerGetsCopy("orvu12_v3"));
    const auto& player = screen->player;
    ASSERT_TRUE(waitFor([&] {
        return player->state() == OvPlayer::kStatePlaying && player->duration() > 0 &&
               player->timeBuffered() >= player->duration() - 1e-3;
    })) << "state "
        << player->state();
    auto covered = [&] { return screen->playerReplayView && screen->playerReplayView->superview(); };
    // One second of the main loop's clock at a time, each once the player plays again.
    for (int second = 0; second < 20 && !covered(); ++second) {
        waitFor([&] { return covered() || player->state() != OvPlayer::kStateLoading; });
        RunLoop::main().advance(1);
    }
    ASSERT_TRUE(covered()) << "state " << player->state() << " at " << player->timePlayed() << " of "
                           << player->duration() << " episode " << screen->curIndex << " cover "
                           << (screen->currentErrorView ? screen->currentErrorView->className() : "none");
    EXPECT_EQ(screen->currentErrorView, screen->playerReplayView);
    auto top = screen->playerReplayView->topView.lock();
    ASSERT_TRUE(top);
    EXPECT_TRUE(top->isHidden());
    EXPECT_TRUE(app.statusBarHidden);
}

TEST_F(DownloadedEpisodes, FirstAlbumReplySetsTheDownloadImagesByItsFlag) {
    struct Case {
        std::string album;
        std::string normal;
        std::string highlighted;
    };
    const std::string grey = "6-3 半屏互动操作条下载至灰";
    for (const auto& c :
         std::vector<Case>{{"film2", grey, grey},
                           {"orvu12", "6-2-1 顶部功能区半屏下载icon", "6-2-1 顶部功能区半屏下载点击icon"}}) {
        screen = std::make_shared<QVPlayerViewController>();
        QVDetailsParameterData data;
        data.gaid = c.album;
        data.cid = 2;
        screen->parameterData = data;
        screen->view()->setFrame(CGRect{0, 0, 375, 667});
        // The opposite look until the album answers.
        auto& bar = *screen->bottomFunctionView;
        if (c.normal == grey) {
            bar.setDownloadBtnEnableDownload();
        } else {
            bar.setDownloadBtnDisableDownload();
        }
        ASSERT_TRUE(waitFor([&] { return screen->detailsModel != nullptr; })) << c.album;
        auto name = [&](unsigned state) {
            auto image = bar.downloadButton->imageForState(state);
            return image ? image->name() : "";
        };
        EXPECT_EQ(name(UIControlStateNormal), c.normal) << c.album;
        EXPECT_EQ(name(UIControlStateHighlighted), c.highlighted) << c.album;
    }
}

TEST_F(DownloadedEpisodes, LoadingCoverShowsWhileTheAlbumIsAskedFor) {
    screen = std::make_shared<QVPlayerViewController>();
    QVDetailsParameterData data;
    data.gaid = "orvu12";
    data.gvid = "orvu12_v3";
    data.cid = 2;
    screen->parameterData = data;
    screen->view()->setFrame(CGRect{0, 0, 375, 667});
    auto cover = screen->view()->viewWithTag(QVPlayerViewController::kLoadingCoverTag);
    ASSERT_TRUE(cover);
    EXPECT_FALSE(cover->isHidden()) << "the index request is out";
    EXPECT_TRUE(screen->loadHUD->isShowing());
    ASSERT_TRUE(waitFor([&] { return screen->detailsModel != nullptr; }));
    EXPECT_TRUE(cover->isHidden());

    bool merged = false;
    screen->requestDetailDataByPage(1, [&](bool ok) { merged = ok; });
    EXPECT_FALSE(cover->isHidden()) << "a page request is out";
    EXPECT_TRUE(screen->loadHUD->isShowing());
    ASSERT_TRUE(waitFor([&] { return merged; }));
    EXPECT_TRUE(cover->isHidden());
}
