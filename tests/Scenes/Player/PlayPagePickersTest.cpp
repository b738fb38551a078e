/*
 * Checks how episode pickers, downloads and playVideo move the play page from one episode to
 * another. A test puts an album straight into the page with holdAlbum, or a set of downloads with
 * openOnDownloads, then calls a chooser and reads back curIndex, the marks in mockData, the top
 * bar title and the toast. Episodes not yet loaded go through the devserver, so those tests run
 * the main loop until the reply has changed the page. Episode numbers count from 1, while slots in
 * midArray, album pages and playingIndex count from 0.
 */
#include <gtest/gtest.h>

#include "Scenes/Download/QVDownloadController.h"
#include "Scenes/Player/Views/QVBufferingToastView.h"
#include "Scenes/Player/Views/QVPlayerTopView.h"
#include "Scenes/Stat/QVStatManager.h"
#include "Scenes/VideoDetail/QVBottomFunctionView.h"
#include "Scenes/VideoDetail/QVDetailZongyiView.h"
#include "Scenes/VideoDetail/QVFullsizePlayEpisoView.h"
#include "Scenes/VideoDetail/QVFullsizeZongyiView.h"
#include "Scenes/VideoDetail/QVHalfsizeEpisoView.h"
#include "devserver/DevServer.h"
#include "platform/uikit/MBProgressHUD.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UITableView.h"
#include "tests/Scenes/Player/PlayPageTestSupport.h"

namespace {

using play_page_test::PlayPageTest;

class PlayPagePickers : public PlayPageTest {
  protected:
    void TearDown() override {
        // The download list belongs to a shared controller that outlives the page, so items left
        // in it would turn up as local copies in the next test.
        QVDownloadController::shared().allItems.clear();
        PlayPageTest::TearDown();
    }
    // A finished download of the album "album" (no copy on disk: choosing it plays nothing).
    static QVDownloadItemPtr downloaded(const std::string& vid, const std::string& order) {
        auto item = std::make_shared<QVDownloadItem>();
        item->aid = "album";
        item->vid = vid;
        item->order = order;
        item->vtitle = "第" + order + "集";
        item->status = QVDownloadItemStatus::Finished;
        return item;
    }
    // The page opened on the album's downloads of orders 1, 2 and 5, none playing yet.
    void openOnDownloads() {
        show();
        QVDetailsParameterData data;
        data.gaid = "album";
        data.cid = 1;
        data.isLocal = true;
        data.downloadLocal = {downloaded("v1", "1"), downloaded("v2", "2"), downloaded("v5", "5")};
        page->parameterData = data;
        // Set by hand because the request is replaced after the page is already on display.
        page->lastRequestIsLocal = true;
    }
    std::string downloadButtonImage() const {
        auto image = page->bottomFunctionView->downloadButton->imageForState(UIControlStateNormal);
        return image ? image->name() : "";
    }
    // Whether a toast with this text is over the page.
    bool showsToast(const std::string& text) const {
        // With no HUD over the page the pointer is null and the answer is false, whatever the
        // text.
        auto toast = MBProgressHUD::HUDForView(page->view());
        return toast && toast->label()->text() == text;
    }
    // Turns the marks into the indexes that are set: false, true, false, true gives 1 and 3. In
    // mockData and the grid's episoArray the index is the episode number itself, so slot 0 stands
    // for no episode.
    static std::vector<long> marked(const std::vector<bool>& marks) {
        std::vector<long> found;
        for (std::size_t i = 0; i < marks.size(); ++i) {
            if (marks[i]) {
                found.push_back(static_cast<long>(i));
            }
        }
        return found;
    }
};

TEST_F(PlayPagePickers, VarietyStyleFollowsTheAlbumCategory) {
    show();
    EXPECT_FALSE(page->isShowZhongYiStyle()) << "no album yet";
    for (std::int64_t category : {0, 1, 2, 3, 5}) {
        holdAlbum(12, category);
        // Categories 1 and 3 use the numbered grid; the others tried here, 0, 2 and 5, use the
        // variety list.
        EXPECT_EQ(page->isShowZhongYiStyle(), category != 1 && category != 3) << category;
    }
}

TEST_F(PlayPagePickers, HalfSizePickerOpensOnlyForAlbumsLargeEnough) {
    struct Case {
        std::int64_t category;
        long episodes;
        bool opens;
    };
    // Each pair sits on both sides of a limit: category 2 opens from 3 episodes and category 1
    // from 7, so 2 and 6 leave the panel hidden.
    for (const auto& c : {Case{2, 2, false}, Case{2, 3, true}, Case{1, 6, false}, Case{1, 7, true}}) {
        show();
        holdAlbum(c.episodes, c.category);
        page->openEpisodePlayListAction();
        pass(0.3);
        std::shared_ptr<UIView> panel = c.category == 1
                                            ? std::static_pointer_cast<UIView>(page->halfsizeEpisoView)
                                            : std::static_pointer_cast<UIView>(page->zongyiEpisoView);
        EXPECT_EQ(!panel->isHidden(), c.opens) << c.category << " " << c.episodes;
        if (c.opens) {
            double y = CGRectGetMaxY(page->bottomFunctionView->frame());
            // The open panel takes the full width from the lower edge of the function bar to the
            // bottom of the 375 by 667 page.
            EXPECT_EQ(panel->frame(), CGRectMake(0, y, 375, 667 - y));
        }
    }
}

TEST_F(PlayPagePickers, HalfSizeGridOpensAtThePageOfThePlayingEpisodeAndCloses) {
    show();
    holdAlbum(130, 1, 75);
    page->openEpisodePlayListAction();
    const auto& grid = page->halfsizeEpisoView;
    // Grid pages count from 0. With 60 episodes a page, the size in which the devserver's reply
    // for category 1 arrives further down, episode 75 gives (75 - 1) / 60 = 1.
    EXPECT_EQ(grid->lastOpenPage, 1);
    EXPECT_EQ(grid->curIndex(), 75);
    EXPECT_EQ(marked(grid->episoArray), std::vector<long>{75});

    // The close button slides it below the page and hides it.
    grid->closeButtonAction();
    pass(0.2);
    // Still visible after 0.2 and hidden by 0.3: the panel may be hidden only when the slide has
    // ended, or it would vanish in mid-movement.
    EXPECT_FALSE(grid->isHidden());
    pass(0.1);
    EXPECT_EQ(grid->frame(), CGRectMake(0, 667, 375, 412));
    EXPECT_TRUE(grid->isHidden());
}

TEST_F(PlayPagePickers, AnErrorSlotKeepsThePlayingMarkAndSaysSo) {
    show();
    // The last argument names the pages whose slots hold "error". Category 2 has 10 episodes a
    // page, so page 1 covers episodes 11 to 20 and the pick of 12 lands on one of them.
    holdAlbum(20, 2, 3, {}, {1});
    page->halfEpisoChoose(12);
    EXPECT_EQ(page->curIndex, 3);
    EXPECT_EQ(marked(page->mockData), std::vector<long>{3});
    EXPECT_TRUE(showsToast("数据错误"));
}

// Every start of an episode (first load, next episode, replay, a deep link) goes through playVideo: the top
// bar names the episode, with the local mark when its downloaded copy plays.
TEST_F(PlayPagePickers, StartedEpisodeIsNamedInTheTopBar) {
    struct Case {
        const char* name;
        bool downloaded;
        std::string title;
    };
    for (const auto& c :
         std::vector<Case>{{"online", false, "第5集"}, {"downloaded", true, "［本地］第5集"}}) {
        SCOPED_TRACE(c.name);
        show();
        holdAlbum(20, 2, 3);
        QVDownloadController::shared().allItems.clear();
        if (c.downloaded) {
            // The copy carries "g5", the id holdAlbum gives episode 5.
            QVDownloadController::shared().allItems = {downloaded("g5", "5")};
        }
        page->playVideo(5, false);
        EXPECT_EQ(page->curIndex, 5);
        EXPECT_EQ(page->isCurrentVideoLocal, c.downloaded);
        EXPECT_EQ(page->topView->titleLabel->text(), c.title);
        // Each round calls show() again, so the window is hidden and the page and window are let
        // go before the next case builds its own.
        window->setHidden(true);
        page.reset();
        window.reset();
    }
}

// A slot its page's reply lacked cannot start: the episode that plays keeps its place and mark, and the
// viewer sees only the toast, no loading spinner left turning.
TEST_F(PlayPagePickers, StartingAnErrorSlotOnlySaysSo) {
    show();
    holdAlbum(20, 2, 3, {}, {1});
    // The statistics manager is shared, so it is emptied here for the error list below to hold
    // just the records of this start.
    QVStatManager::defaultStat().reset();
    page->playVideo(12, false);
    EXPECT_EQ(page->curIndex, 3);
    EXPECT_EQ(marked(page->mockData), std::vector<long>{3});
    EXPECT_TRUE(showsToast("数据错误"));
    EXPECT_TRUE(page->bufferView->isHidden());
    // A fetcher would exist if the page had begun to look up a play address.
    EXPECT_FALSE(page->resolutionFetcher);
    std::vector<std::string> errors;
    for (const auto& record : QVStatManager::defaultStat().records) {
        if (record.type == QVStatManager::kRecordError) {
            errors.push_back(record.value("errcode"));
        }
    }
    EXPECT_EQ(errors, std::vector<std::string>{"a1504"});
}

// A slot of a page not loaded yet has no id to start: that is reported, and the page is loaded, after which
// the episode plays.
TEST_F(PlayPagePickers, StartingAnUnloadedSlotSaysSoAndLoadsItsPage) {
    auto& server = detail_test::server();
    show();
    // Page 1, episodes 11 to 20, is held as empty slots. Unlike an "error" slot, such a slot can
    // still be filled by asking for its page.
    holdAlbum(25, 2, 3, {1});
    // The album id has to be one the devserver knows, since the missing page is really requested.
    page->parameterData->gaid = "z25";
    QVStatManager::defaultStat().reset();
    server.clearRequests();
    page->playVideo(12, false);
    std::vector<std::string> errors;
    for (const auto& record : QVStatManager::defaultStat().records) {
        if (record.type == QVStatManager::kRecordError) {
            errors.push_back(record.value("errcode"));
        }
    }
    // Checked before the main loop runs, so the error is recorded during the call itself and not
    // when the reply arrives.
    EXPECT_EQ(errors, std::vector<std::string>{"a1504"});
    ASSERT_TRUE(detail_test::runMainLoopUntil([&] { return page->curIndex == 12; }));
    auto requests = server.requestsFor("/tovik/detail");
    ASSERT_FALSE(requests.empty());
    // The page is asked for by its number from 0: (12 - 1) / 10 = 1.
    EXPECT_EQ(detail_test::decodeQuery(requests.front().query)["pn"], "1");
    // Episode 12 sits in slot 11, which the reply has filled by now.
    EXPECT_EQ(page->commentVid, page->midArray[11]);
}

// Episodes count from 1: a chooser reporting 0 (with or without an album) marks and plays nothing.
TEST_F(PlayPagePickers, EpisodeZeroChoosesNothing) {
    for (bool album : {true, false}) {
        SCOPED_TRACE(album);
        show();
        if (album) {
            holdAlbum(20, 2, 3);
        }
        page->halfEpisoChoose(0);
        // Without an album the page stays at its starting value of 1; with one it stays at the
        // episode holdAlbum set.
        EXPECT_EQ(page->curIndex, album ? 3 : 1);
        // Not even episode 3 is marked, whereas a refused pick of an error slot puts the mark back
        // on the playing episode: 0 is turned away before the marks are touched.
        EXPECT_TRUE(marked(page->mockData).empty());
        EXPECT_FALSE(page->resolutionFetcher);
        window->setHidden(true);
        page.reset();
        window.reset();
    }
}

TEST_F(PlayPagePickers, ALoadedEpisodePlaysAndNamesTheTopBar) {
    show();
    holdAlbum(20, 2, 3);
    page->halfEpisoChoose(5);
    EXPECT_EQ(page->curIndex, 5);
    EXPECT_EQ(marked(page->mockData), std::vector<long>{5});
    EXPECT_EQ(page->topView->titleLabel->text(), "第5集");
    EXPECT_EQ(page->commentVid, "g5");
}

TEST_F(PlayPagePickers, AnEpisodeBeyondTheLoadedPagesIsRequestedByItsNumber) {
    auto& server = detail_test::server();
    server.clearRequests();
    show();
    holdAlbum(130, 1, 3);
    page->parameterData->gaid = "a130";
    // Both lists are cut to the first 60 of 130 episodes and must stay the same length, as they
    // describe the same slots.
    page->detailsModel->videos.resize(60);
    page->midArray.resize(60);

    page->fullEpisoChoosen(75);
    EXPECT_EQ(page->midArray.size(), 60u) << "no placeholders before the requested page";
    EXPECT_EQ(page->curIndex, 3) << "the playing episode stays until the reply";
    ASSERT_TRUE(detail_test::runMainLoopUntil([&] { return page->curIndex == 75; }));
    auto requests = server.requestsFor("/tovik/detail");
    ASSERT_FALSE(requests.empty());
    // The request names the episode, not a page, and the server answers with the page that holds
    // it.
    EXPECT_EQ(detail_test::decodeQuery(requests.back().query)["index"], "75");
    // The reply brought the second page, episodes 61 to 120, so the list grows from 60 to 120 and
    // episode 75 is in slot 74.
    ASSERT_EQ(page->midArray.size(), 120u);
    EXPECT_EQ(page->midArray[74], "a130_v075");
}

TEST_F(PlayPagePickers, OpeningAnUnloadedSectionAsksForItsPage) {
    auto& server = detail_test::server();
    show();
    holdAlbum(25, 2, 1, {2});
    page->parameterData->gaid = "z25";
    // Cutting the lists to 20 removes the slots of section 2, episodes 21 to 25, so the section is
    // missing altogether and not merely empty.
    page->midArray.resize(20);
    page->detailsModel->videos.resize(20);
    server.clearRequests();
    page->zongyiHalfopenHeaderViewForSection(2);
    ASSERT_TRUE(detail_test::runMainLoopUntil([&] { return page->midArray.size() > 20; }));
    auto requests = server.requestsFor("/tovik/detail");
    ASSERT_EQ(requests.size(), 1u);
    // Sections count from 0 just as pages do, so section 2 is requested as page 2.
    EXPECT_EQ(detail_test::decodeQuery(requests[0].query)["pn"], "2");

    // A section whose first slot holds "error" only says so.
    holdAlbum(25, 2, 1, {}, {1});
    server.clearRequests();
    page->zongyiFullopenHeaderViewForSection(1);
    EXPECT_TRUE(showsToast("数据错误"));
    EXPECT_TRUE(server.requestsFor("/tovik/detail").empty());
}

TEST_F(PlayPagePickers, FullSizeVarietyPanelSlidesInAndOutWithAPick) {
    show();
    // The device is turned before the picker opens, so the page is 667 wide and the positions
    // below are measured along that side.
    UIDevice::currentDevice().setOrientation(UIDeviceOrientation::LandscapeLeft);
    holdAlbum(25, 2, 4);
    page->openFullEpisoView();
    pass(0.3);
    EXPECT_TRUE(page->episoViewFlag);
    // Open, the panel is 350 wide and flush with the right edge, starting at 317; closed, it
    // starts at 667, just outside the page.
    EXPECT_EQ(page->zyEpisoView->frame().origin.x, 667 - 350);
    // The variety list counts from 0, so episode 4 is row 3.
    EXPECT_EQ(page->zyEpisoView->playingIndex, 3);
    page->zongyiFullEpisoChoose(6);
    pass(0.3);
    EXPECT_EQ(page->curIndex, 6);
    EXPECT_EQ(page->zyEpisoView->frame().origin.x, 667);
    EXPECT_FALSE(page->episoViewFlag);
}

TEST_F(PlayPagePickers, SynopsisFoldInsertsAndDeletesItsRows) {
    // Created before the page is shown, so that reports raised while it loads or while rows come
    // and go are all recorded.
    detail_test::DiagnosticsRecorder misuse;
    show();
    // The table starts at 20 + 210.9375 + 44 = 274.9375 and is 342.0625 high, which ends it 50
    // above the bottom of the page.
    EXPECT_EQ(page->commentTableView->frame(),
              CGRectMake(0, 20 + 375 * 0.5625 + 44, 375, 667 - 50 - (20 + 375 * 0.5625 + 44)));
    page->synopsisArray = {"导演：甲", "主演：乙", "简介：丙"};
    // The synopsis section is there once the album is.
    page->detailsModel = std::make_shared<QVDetailsItemsModel>();
    page->commentTableView->reloadData();
    auto fold = UIButton::buttonWithType(UIButtonType::Custom);
    // The second round unfolds the section after it was folded once, so rows left over or counted
    // twice from the first round would show.
    for (int round = 0; round < 2; ++round) {
        page->openDisplaySynopsis(*fold);
        EXPECT_TRUE(fold->isSelected());
        // One row for each line of synopsisArray; folded, the section stays but has no rows.
        EXPECT_EQ(page->commentTableView->numberOfRowsInSection(0), 3);
        page->openDisplaySynopsis(*fold);
        EXPECT_FALSE(fold->isSelected());
        EXPECT_EQ(page->commentTableView->numberOfRowsInSection(0), 0);
    }
    EXPECT_TRUE(misuse.reports.empty());
}

TEST_F(PlayPagePickers, PicksOfAnAlbumFromTheDownloadsPlayTheCopyOfTheirOrder) {
    // The downloads have orders 1, 2 and 5 at positions 1, 2 and 3. The grids and the strip button
    // pass an order, so 5 finds "v5" at position 3; the variety lists pass a position, so 3 finds
    // the same copy. The field position is the curIndex expected afterwards.
    struct Case {
        const char* name;
        void (QVPlayerViewController::*choose)(long);
        long number;
        std::string vid;
        long position;
    };
    for (const auto& c : std::vector<Case>{
             {"strip button by order", &QVPlayerViewController::btnAction, 5, "v5", 3},
             {"half grid by order", &QVPlayerViewController::halfEpisoChoose, 2, "v2", 2},
             {"full grid by order", &QVPlayerViewController::fullEpisoChoosen, 1, "v1", 1},
             {"half variety by position", &QVPlayerViewController::zongyiHalfEpisoChoose, 3, "v5", 3},
             {"full variety by position", &QVPlayerViewController::zongyiFullEpisoChoose, 2, "v2", 2},
             {"variety past the downloads", &QVPlayerViewController::zongyiHalfEpisoChoose, 4, "", 7},
         }) {
        SCOPED_TRACE(c.name);
        openOnDownloads();
        // 7 lies past the three downloads, so a successful pick has to change it, and a 7 that
        // stays shows that the pick was refused.
        page->curIndex = 7;
        ((*page).*c.choose)(c.number);
        EXPECT_EQ(page->shareVid, c.vid);
        EXPECT_EQ(page->curIndex, c.position);
        EXPECT_EQ(page->isCurrentVideoLocal, !c.vid.empty());
        EXPECT_TRUE(page->midArray.empty()) << "no online walk";
        window->setHidden(true);
        page.reset();
        window.reset();
    }
}

TEST_F(PlayPagePickers, ADownloadedEpisodeOfAnOnlineAlbumPlaysItsCopyUnderTheLocalPrefix) {
    show();
    holdAlbum(20, 2, 3);
    QVDownloadController::shared().allItems = {downloaded("g5", "5")};
    page->halfEpisoChoose(5);
    EXPECT_EQ(page->curIndex, 5);
    EXPECT_TRUE(page->isCurrentVideoLocal);
    EXPECT_FALSE(page->resolutionFetcher) << "no address fetch for a copy";
    EXPECT_EQ(page->topView->titleLabel->text(), "［本地］第5集");
    // The album came without downloads; choosing the episode has put its copy into the page's
    // request.
    ASSERT_EQ(page->parameterData->downloadLocal.size(), 1u);

    // An episode without a copy must clear the local flag left by the one before, or the title
    // would keep its prefix.
    page->halfEpisoChoose(6);
    EXPECT_FALSE(page->isCurrentVideoLocal);
    EXPECT_EQ(page->topView->titleLabel->text(), "第6集");
}

TEST_F(PlayPagePickers, FullSizeEpisodeButtonOfflineOpensTheAlbumBuiltFromTheDownloads) {
    openOnDownloads();
    QVDownloadController::shared().allItems = page->parameterData->downloadLocal;
    // The network state is shared, so it has to be set before the action reads it; the second half
    // of the test sets it back to WiFi.
    GlobalSingleton::shared()->setNetworkStatusValue(NotReachable);
    page->episodeAction();
    EXPECT_TRUE(sawEvent("fullscreen_episode"));
    ASSERT_TRUE(page->detailsModel);
    // The album counts the downloads there are, 3, and not the highest order, 5.
    EXPECT_EQ(page->detailsModel->videoNum, 3);
    EXPECT_TRUE(page->episoViewFlag) << "the full-size picker opened on the downloads";
    EXPECT_TRUE(page->tvEpisoView->isLocal);
    EXPECT_TRUE(page->lastRequestIsLocal);
    EXPECT_EQ(downloadButtonImage(), "6-3 半屏互动操作条下载至灰");

    // The network is back, but the request names no episode: the album view leaves the downloads.
    page->tapToClearAction();
    GlobalSingleton::shared()->setNetworkStatusValue(ReachableViaWiFi);
    page->episodeAction();
    // The album made up from the downloads is dropped with the local flags, so the picker has
    // nothing to open on and stays closed.
    EXPECT_FALSE(page->detailsModel);
    EXPECT_FALSE(page->episoViewFlag);
    EXPECT_FALSE(page->tvEpisoView->isLocal);
    EXPECT_FALSE(page->lastRequestIsLocal);
    EXPECT_EQ(downloadButtonImage(), "6-2-1 顶部功能区半屏下载icon");
}

}  // namespace
