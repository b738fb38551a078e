/*
 * Runs the player page through an album's first load against the devserver and checks which
 * episode plays, where it starts and what the loading toast says. A history record has to be
 * written before the page opens, because the load that starts with the view looks for it. The
 * tests then run the main loop until the page's commentVid names the playing episode, and compare
 * the page with the requests the server logged. The server and the history store outlive a single
 * test, so the fixture empties them around each one.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "App/API/Models/HistoryItem.h"
#include "Scenes/Player/Views/QVBufferingToastView.h"
#include "Scenes/Player/Views/QVPlayerBottomView.h"
#include "Scenes/Player/Views/QVPlayerTopView.h"
#include "Scenes/VideoDetail/QVAccessFailView.h"
#include "devserver/DevServer.h"
#include "platform/coredata/CoreDataStack.h"
#include "tests/Scenes/Player/PlayPageTestSupport.h"

namespace {

using play_page_test::PlayPageTest;

// The page's first load of an album from the devserver, with a real history store behind the resume.
class PlayPageAlbumLoad : public PlayPageTest {
  protected:
    // The store is a named file, so records can be left over from an earlier run. They are deleted
    // and saved away first, or a test that expects a start at 0 could be given a resume position.
    void SetUp() override {
        PlayPageTest::SetUp();
        ASSERT_TRUE(CoreDataStack::setupWithStoreNamed("PlayPageAlbumLoad.sqlite"));
        auto context = CoreDataStack::defaultContext();
        for (const auto& row : context->findAll<HistoryItem>()) {
            context->deleteObject(row);
        }
        context->saveAndWait();
        server().clearRequests();
    }
    // The store is cleaned up last, so whatever the base teardown sets off still finds a context.
    void TearDown() override {
        PlayPageTest::TearDown();
        server().clearOverrides();
        CoreDataStack::cleanUp();
    }
    static DevServer& server() { return detail_test::server(); }

    // The history's record of album orvu12: episode 3 watched to `playTime` of `duration` seconds.
    static void remember(double playTime, std::int64_t duration) {
        // Each call adds a row and replaces none, so a test that calls this more than once has to
        // delete the earlier record itself.
        auto context = CoreDataStack::defaultContext();
        QVHistoryItem item;
        item.id = "orvu12";
        item.playEpisode = 3;
        item.playTime = playTime;
        item.duration = duration;
        // The record lists only the watched episode. Its id, orvu12_v3, is what the page should
        // ask the index for when it resumes.
        auto video = std::make_shared<QVPlayableItem>();
        video->id = "orvu12_v3";
        item.videos.push_back(video);
        // The system clock may tick in finer steps than QVDate, and a time point does not narrow
        // by itself, so the cast is explicit.
        item.recordDate = std::chrono::time_point_cast<QVDate::duration>(std::chrono::system_clock::now());
        context->create<HistoryItem>()->setHistory(item);
        context->saveAndWait();
    }
    // The page shown with this play request; its view's load starts the album's load.
    void open(const QVDetailsParameterData& data) {
        UIScreen::mainScreen().setScale(2);
        window = std::make_shared<UIWindow>(CGRect{0, 0, 375, 667});
        page = std::make_shared<QVPlayerViewController>();
        // The request has to be in place before the window takes the page as its root, since
        // loading the view already uses it.
        page->parameterData = data;
        window->setRootViewController(page);
        window->makeKeyAndVisible();
        window->layoutIfNeeded();
    }
    // The request names episode 1 while the history names episode 3, so the id in the index lookup
    // tells which of the two won. With `force` set, the request's own episode is the one looked
    // up.
    static QVDetailsParameterData album(bool force) {
        QVDetailsParameterData data;
        data.gaid = "orvu12";
        data.gvid = "orvu12_v1";
        data.cid = 2;
        data.isForcePlayCur = force;
        return data;
    }
    std::string loadingText() const { return page->bufferView->speedLabel->text(); }
};

TEST_F(PlayPageAlbumLoad, HistoryGivesTheResumePositionAndTheLoadingToastSaysSo) {
    struct Case {
        const char* name;
        double playTime;
        bool force;
        std::string opened;
        std::string askedFor;
        std::string plays;
        double resumeAt;
        std::string text;
    };
    // The index lookup answers episode 3 whatever it is asked for.
    const std::string resuming = "已从上次观看位置继续播放";
    for (const auto& c : std::vector<Case>{
             {"resume", 600, false, "orvu12_v1", "orvu12_v3", "orvu12_v3", 600, resuming},
             {"watched to its end", 1199.6, false, "orvu12_v1", "orvu12_v3", "orvu12_v3", 0, resuming},
             {"another episode forced", 600, true, "orvu12_v1", "orvu12_v1", "orvu12_v3", 0, "玩命加载中..."},
             {"no episode named", 600, false, "", "", "orvu12_v1", 0, "玩命加载中..."}}) {
        remember(c.playTime, 1200);
        // The log is emptied for each case, so the count of lookups below covers this case alone.
        server().clearRequests();
        auto data = album(c.force);
        data.gvid = c.opened;
        open(data);
        ASSERT_TRUE(detail_test::runMainLoopUntil([&] { return page->commentVid == c.plays; })) << c.name;
        auto index = server().requestsFor("/tovik/getindex");
        ASSERT_EQ(index.size(), c.askedFor.empty() ? 0u : 1u) << c.name;
        if (!c.askedFor.empty()) {
            EXPECT_EQ(detail_test::decodeQuery(index[0].query)["gvid"], c.askedFor) << c.name;
        }
        EXPECT_EQ(page->playVideoTime, c.resumeAt) << c.name;
        EXPECT_EQ(loadingText(), c.text) << c.name;
        EXPECT_FALSE(page->bufferView->isHidden()) << c.name;
        window->setHidden(true);
        // Without this the next case would find two records for the same album. The deletion is
        // saved together with the next record, and SetUp clears what the last case leaves.
        for (const auto& row : CoreDataStack::defaultContext()->findAll<HistoryItem>()) {
            CoreDataStack::defaultContext()->deleteObject(row);
        }
    }
}

TEST_F(PlayPageAlbumLoad, ResumeNoticeLastsUntilThePlayerGetsGoing) {
    remember(600, 1200);
    open(album(false));
    ASSERT_TRUE(detail_test::runMainLoopUntil([&] { return page->commentVid == "orvu12_v3"; }));
    page->player->setVideoUrl(URL::URLWithString("http://127.0.0.1:9/none.m3u8"));
    // The states are fed in by hand, so the test does not depend on a stream really loading or
    // playing.
    page->processState(QVPlayerViewController::kLoading);
    EXPECT_EQ(loadingText(), "已从上次观看位置继续播放") << "the first loading still resumes";

    // Playing hides the toast and also uses up the resume notice, which is why the next loading
    // shows the plain text.
    page->processState(QVPlayerViewController::kPlaying);
    EXPECT_TRUE(page->bufferView->isHidden());
    EXPECT_FALSE(page->bufferView->connectionPlay);

    page->processState(QVPlayerViewController::kLoading);
    EXPECT_FALSE(page->bufferView->isHidden());
    EXPECT_EQ(loadingText(), "玩命加载中...") << "a later buffering is plain loading";
}

// The failure is told by the status field in the reply's body. The first failure comes from the
// load, the second from calling the error handler directly, and the second must not stack another
// view on the first.
TEST_F(PlayPageAlbumLoad, AccessFailureViewIsOneViewAndGoesWithTheNextGoodReply) {
    DevServer::Override failed;
    failed.body = "{\"status\":\"500\"}";
    server().setOverride("/tovik/getindex", failed);
    open(album(true));
    ASSERT_TRUE(detail_test::runMainLoopUntil(
        [&] { return page->acessFailView && page->acessFailView->superview(); }));
    page->dealWithNetError();
    long shown = 0;
    for (const auto& sub : page->view()->subviews()) {
        // The cast gives null for subviews of other types, so each failure view adds 1 and
        // everything else 0.
        shown += std::dynamic_pointer_cast<QVAccessFailView>(sub) != nullptr;
    }
    EXPECT_EQ(shown, 1);
    // It covers the area under the video, which stands below the 20-point status strip: never the player's
    // own bottom bar.
    double width = 375;
    // 20 + 375 * 9 / 16 = 230.9375, which leaves 436.0625 points of the 667 for the failure view.
    // These values are exact in binary, so the frames can be compared without a tolerance.
    double videoBottom = 20 + width * 9 / 16;
    EXPECT_EQ(CGRectGetMaxY(page->playerView->frame()), videoBottom);
    EXPECT_EQ(page->acessFailView->frame(), CGRectMake(0, videoBottom, width, 667 - videoBottom));

    // A good reply takes the view away.
    server().clearOverrides();
    // The override must be gone before this request, or it would fail like the first. The wait
    // works because the failed load left commentVid empty.
    page->requestDetailData(1, true);
    ASSERT_TRUE(detail_test::runMainLoopUntil([&] { return !page->commentVid.empty(); }));
    EXPECT_FALSE(page->acessFailView->superview());
}

// A page covered during its first load (a login shown over it) still gets its album: the loading cover goes,
// the page takes touches again and the wanted episode starts under its title.
TEST_F(PlayPageAlbumLoad, PageCoveredDuringItsFirstLoadStillGetsItsAlbum) {
    open(album(true));
    auto cover = page->view()->viewWithTag(QVPlayerViewController::kLoadingCoverTag);
    ASSERT_TRUE(cover);
    EXPECT_FALSE(cover->isHidden());
    // Called by hand while the album is still on its way, since nothing has run the main loop
    // since the page opened.
    page->viewWillDisappear(false);
    page->viewDidDisappear(false);

    ASSERT_TRUE(detail_test::runMainLoopUntil([&] { return page->commentVid == "orvu12_v3"; }));
    EXPECT_FALSE(page->bLocked);
    EXPECT_TRUE(cover->isHidden());
    EXPECT_EQ(page->curIndex, 3);
    ASSERT_TRUE(page->detailsModel);
    // curIndex counts from 1 and the list from 0, so episode 3 is videos[2] and needs at least
    // three entries.
    ASSERT_GE(page->detailsModel->videos.size(), 3u);
    EXPECT_FALSE(page->topView->titleLabel->text().empty());
    EXPECT_EQ(page->topView->titleLabel->text(), page->detailsModel->videos[2]->title);
}

// With no album id and the type Video, the page builds a one-episode album from the request
// itself. That is why the state is checked straight after opening, with no wait, and why the
// episode list button is off.
TEST_F(PlayPageAlbumLoad, SingleVideoPlaysWithoutAnyRequest) {
    QVDetailsParameterData data;
    data.gvid = "film_v1";
    data.gaid = "";
    data.title = "电影";
    data.cid = 2;
    data.type = QVFeedItemContentType::Video;
    open(data);
    EXPECT_EQ(page->midArray, std::vector<std::string>{"film_v1"});
    EXPECT_EQ(page->curIndex, 1);
    ASSERT_TRUE(page->detailsModel);
    EXPECT_EQ(page->detailsModel->videoNum, 1);
    EXPECT_EQ(page->commentVid, "film_v1");
    EXPECT_FALSE(page->bottomView->episodeListButton->isEnabled());
    // Time passes before the log is read, so a request sent late would still be noticed.
    pass(1);
    EXPECT_TRUE(server().requestsFor("/tovik/detail").empty());
}

}  // namespace
