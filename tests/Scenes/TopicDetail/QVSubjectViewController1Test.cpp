/*
 * Exercises the topic page against a development server: its header and albums, the stretching and
 * blurring of the picture, the favourite button, sharing, taps on rows and leaving. A test
 * typically prepares the session and the replies, opens the page through openPage, calls the
 * page's actions as its controls would and runs the main loop until the result shows. Overrides,
 * the user session, the statistics and one user default outlive a test, so the fixture clears
 * them. The favourite tests that expect a request to be absent first empty the command queue and
 * the main queue, since a check made earlier could pass merely because the work was still pending.
 */
#include "Scenes/TopicDetail/QVSubjectViewController1.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <filesystem>
#include <optional>

#include "App/API/BaseCommand.h"
#include "App/API/Models/HistoryItem.h"
#include "App/API/Models/QVIsFavorRequest_Item.h"
#include "App/API/QVUserSession.h"
#include "App/View/QVNetworkErrorView.h"
#include "Scenes/Favorite/QVFavorCommands.h"
#include "Scenes/Login/QVAuthorizeCoordinator.h"
#include "Scenes/Player/QVPlayerViewController.h"
#include "Scenes/Player/QVWebViewController.h"
#include "Scenes/Stat/QVStatManager.h"
#include "Scenes/TopicDetail/QVSubjectDetailsRequest.h"
#include "Scenes/TopicDetail/View/QVSubjectCell.h"
#include "devserver/DevServer.h"
#include "platform/coredata/CoreDataStack.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/uikit/MBProgressHUD.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIScreen.h"
#include "tests/Scenes/Share/ShareAppsTestSupport.h"
#include "tests/Scenes/VideoDetail/DetailTestEnvironment.h"

namespace {

using detail_test::runMainLoopUntil;

class TopicPage : public ::testing::Test {
  protected:
    void SetUp() override {
        detail_test::useDetailBundle();
        server().clearRequests();
        server().clearOverrides();
        QVStatManager::defaultStat().reset();
        QVUserSession::clear();
    }
    void TearDown() override {
        server().clearOverrides();
        QVUserSession::clear();
        // With this key set to true a tapped row opens the player, and without it the web page, so
        // a leftover value would change what taps do in other tests.
        UserDefaults::standardUserDefaults()->removeObjectForKey("QVACCompleteKey");
    }

    DevServer& server() { return detail_test::server(); }

    // Replaces the answer for one path until clearOverrides runs. The status stays at the default
    // of Override; a test that needs a failing status or a delay fills in an Override itself.
    void reply(const std::string& path, std::string body) {
        DevServer::Override o;
        o.body = std::move(body);
        o.contentType = "application/json";
        server().setOverride(path, o);
    }

    // The page of `tid` in a navigation stack, its view loaded; waits for the topic when `loaded`.
    std::shared_ptr<QVSubjectViewController1> openPage(const std::string& tid, bool loaded = true) {
        // The tid is set before the view loads or appears because the topic request carries it.
        // Assigning navigation releases the stack of an earlier call, so a test that opens two
        // pages keeps the first one alive through its own pointer. Pass false for loaded when the
        // model is not going to arrive or must not be waited for.
        auto page = std::make_shared<QVSubjectViewController1>();
        page->tid = tid;
        navigation = UINavigationController::create(page);
        page->view()->setFrame(UIScreen::mainScreen().bounds());
        page->viewWillAppear(false);
        if (loaded) {
            EXPECT_TRUE(runMainLoopUntil([&] { return page->model != nullptr; }));
        }
        return page;
    }

    std::vector<QVStatRecord> clicks() {
        std::vector<QVStatRecord> out;
        for (const auto& record : QVStatManager::defaultStat().records) {
            if (record.type == QVStatManager::kRecordPageClick) {
                out.push_back(record);
            }
        }
        return out;
    }

    std::shared_ptr<UINavigationController> navigation;
};

TEST_F(TopicPage, ShowsTheTopicsHeaderAndAlbumsFromTheServer) {
    auto page = openPage("42");
    EXPECT_EQ(detail_test::decodeQuery(server().requestsFor("/tovik/topic").at(0).query)["tid"], "42");
    EXPECT_EQ(page->titleLabel->text(), "长歌专题");
    EXPECT_EQ(page->smallTitleLabel->text(), "长歌专题");
    EXPECT_EQ(page->subtitleLabel->text(), "长歌与远山：两部好剧，一次看个够。");
    ASSERT_TRUE(page->tableView);
    ASSERT_EQ(page->tableView->numberOfRowsInSection(0), 3);
    // The picture is 16:9 and the subtitle of height D sits below it with gaps of 10 and 15. At a
    // width of 375 that gives 210.9375 + 10 + D + 15 = 235.9375 + D. The header lies above row 0,
    // at negative y, so the table rests at minus this offset and the picture starts there.
    double W = UIScreen::mainScreen().bounds().size.width;
    double H = W * 9 / 16;
    double D = page->subtitleLabel->frame().size.height;
    ASSERT_TRUE(page->defaultTableOffset);
    EXPECT_EQ(*page->defaultTableOffset, H + 10 + D + 15);
    EXPECT_EQ(page->headerImageView->frame(), (CGRect{0, -*page->defaultTableOffset, W, H}));
    // The table lies under the floating buttons.
    EXPECT_EQ(page->view()->subviews().front(), page->tableView);
    auto cell = std::dynamic_pointer_cast<QVSubjectCell>(
        page->cellForRowAtIndexPath(*page->tableView, NSIndexPath(0, 0)));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->titleLabel->text(), "长歌");
    EXPECT_EQ(cell->watchCountLabel->text(), "1.2万 观看");
    EXPECT_EQ(page->heightForRowAtIndexPath(*page->tableView, NSIndexPath(0, 0)), 115);
}

TEST_F(TopicPage, AnUnreadableReplyShowsTheFailureViewAndItsButtonLoadsAgain) {
    reply("/tovik/topic", "<html>not a topic</html>");
    auto page = openPage("42", false);
    ASSERT_TRUE(runMainLoopUntil([&] { return page->failureView && page->failureView->superview(); }));
    EXPECT_EQ(page->model, nullptr);
    EXPECT_EQ(page->tableView, nullptr) << "no content is built from a missing topic";
    // Subviews are ordered from back to front, so a smaller index means lower down. The failure
    // view has to lie below the favourite button, or it would cover the controls floating over the
    // page.
    const auto& layers = page->view()->subviews();
    auto failureAt = std::find(layers.begin(), layers.end(), page->failureView);
    auto favourAt = std::find(layers.begin(), layers.end(), page->favorButton.lock());
    EXPECT_LT(failureAt, favourAt) << "the page can still be left";
    server().clearOverrides();
    auto errorView = std::dynamic_pointer_cast<QVNetworkErrorView>(page->failureView);
    ASSERT_TRUE(errorView);
    errorView->refreshHandler()();
    ASSERT_TRUE(runMainLoopUntil([&] { return page->model != nullptr; }));
    EXPECT_EQ(page->failureView->superview(), nullptr);
    EXPECT_EQ(page->tableView->numberOfRowsInSection(0), 3);
}

TEST_F(TopicPage, PullingFarBlursOnceAndEasingBackShowsThePictureAgain) {
    auto page = openPage("42");
    // The first 16 pixels, the left half of the top row, are blue and the rest is red. Pixel (0,
    // 0) therefore has red close by and must change when blurred; in a picture of one colour a
    // blur would leave no trace to compare.
    auto picture = UIImage::bitmap(CGSize{32, 18}, 1, RGBA{200, 0, 0, 255});
    for (int x = 0; x < 16; ++x) {
        picture->pixels()[static_cast<size_t>(x)] = RGBA{0, 0, 200, 255};
    }
    page->blurProcesser = std::make_shared<QVImageBlurProcessor>(picture);
    // This form of shared_ptr shares the ownership count of page while pointing at its delegate
    // base. Building one from the raw pointer alone would create a second owner, which would
    // delete the page twice.
    page->blurProcesser->delegate = std::shared_ptr<QVImageBlurProcessorDelegate>(
        page, static_cast<QVImageBlurProcessorDelegate*>(page.get()));
    double W = UIScreen::mainScreen().bounds().size.width;
    double T = *page->defaultTableOffset;
    // At the stretch limit nothing blurs yet.
    double D = page->subtitleLabel->frame().size.height;
    // The picture may widen by 100 for each 375 of screen width. At W = 375 the limit is 475 * 9 /
    // 16 + 25 + D = 292.1875 + D, where 25 is the sum of the gaps 10 and 15.
    double atLimit = (W + W * 100 / 375) * 9 / 16 + 25 + D;
    page->tableView->setContentOffset(CGPoint{0, -atLimit});
    EXPECT_FALSE(page->processingFlag);
    EXPECT_EQ(page->headerImageView->image(), picture);
    page->tableView->setContentOffset(CGPoint{0, -(atLimit + 40)});
    EXPECT_TRUE(page->processingFlag);
    // Pulls further while the blur started at 40 past the limit is still running. The frame must
    // follow this newer offset, as the origin check below shows, although the blurred image comes
    // from the work begun earlier.
    page->tableView->setContentOffset(CGPoint{0, -(atLimit + 80)});
    ASSERT_TRUE(runMainLoopUntil([&] { return !page->processingFlag; }));
    auto blurred = page->headerImageView->image();
    ASSERT_TRUE(blurred);
    EXPECT_NE(blurred, picture);
    EXPECT_NE(blurred->pixelAt(0, 0), picture->pixelAt(0, 0));
    // Pinned to the visible top, growing around the centre.
    EXPECT_EQ(page->headerImageView->frame().origin.y, -(atLimit + 80));
    page->tableView->setContentOffset(CGPoint{0, -T});
    EXPECT_EQ(page->headerImageView->image(), picture);
    EXPECT_EQ(page->headerImageView->frame().size.width, W);
}

TEST_F(TopicPage, ScrollingUpShowsTheBarWhenTheHeaderReachesItsCollapsedHeight) {
    auto page = openPage("42");
    double W = UIScreen::mainScreen().bounds().size.width;
    double H = W * 9 / 16;
    // The collapsed height is the full height less 110 for each 375 of width: 210.9375 - 110 =
    // 100.9375 at W = 375. The bar appears when the visible part above the rows shrinks to C + 25
    // + D, so one point earlier, at C + 26 + D, it must still be hidden. Scrolling on to 300 must
    // keep it shown, with its title fully opaque.
    double C = H - W * 110 / 375;
    double D = page->subtitleLabel->frame().size.height;
    page->tableView->setContentOffset(CGPoint{0, -(C + 26 + D)});
    EXPECT_TRUE(page->magicView->isHidden());
    page->tableView->setContentOffset(CGPoint{0, -(C + 25 + D)});
    EXPECT_FALSE(page->magicView->isHidden());
    EXPECT_EQ(page->headerImageView->frame().size.height, C);
    page->tableView->setContentOffset(CGPoint{0, 300});
    EXPECT_FALSE(page->magicView->isHidden());
    EXPECT_EQ(page->smallTitleLabel->alpha(), 1);
}

TEST_F(TopicPage, TheFavouriteButtonChangesOnlyOnAConfirmedReply) {
    QVUserSession::storeText(R"({"token":"t","userId":7})");
    // In this reply an existing value of 0 means that the topic is a favourite and 1 that it is
    // not. The wait for the selected button below relies on it, and the first tap must find the
    // button selected to send a removal.
    reply("/tovik/checkcollection", R"({"code":"0","data":{"existing":0}})");
    auto page = openPage("42");
    auto button = page->favorButton.lock();
    ASSERT_TRUE(button);
    ASSERT_TRUE(runMainLoopUntil([&] { return button->isSelected(); }));
    auto check = detail_test::decodeQuery(server().requestsFor("/tovik/checkcollection").at(0).query);
    EXPECT_EQ(check["id"], "42");
    EXPECT_EQ(check["type"], "4");

    struct Case {
        const char* path;
        const char* body;
        int status;
        bool selectedAfter;
        const char* toast;
    };
    // The order matters, because a tap sends a removal while the button is selected and an add
    // while it is not. The two failed removals leave it selected for the third, which succeeds and
    // clears it; three failed adds then leave it clear for the last. Code "0" under status 500 or
    // 502 still fails, so both status and code count. For an add, the string "20001" is accepted
    // as well, but the number 20001 is not.
    const Case cases[] = {
        {"/tovik/removecollection", R"({"code":"1"})", 200, true, "取消失败"},
        {"/tovik/removecollection", R"({"code":"0"})", 500, true, "取消失败"},
        {"/tovik/removecollection", R"({"code":"0"})", 200, false, "取消收藏"},
        {"/tovik/addcollection", "<html>", 200, false, "收藏失败"},
        {"/tovik/addcollection", R"({"code":"0"})", 502, false, "收藏失败"},
        {"/tovik/addcollection", R"({"code":20001})", 200, false, "收藏失败"},
        {"/tovik/addcollection", R"({"code":"20001"})", 200, true, "已收藏"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " " + c.body + " " + std::to_string(c.status));
        DevServer::Override o;
        o.status = c.status;
        o.body = c.body;
        o.contentType = "application/json";
        server().setOverride(c.path, o);
        bool before = button->isSelected();
        // The same path is used by several cases, so the wait compares with the count taken before
        // the tap. Checking for a non-empty log would be satisfied by the request of an earlier
        // case.
        auto sent = server().requestsFor(c.path).size();
        page->favorAction(*button);
        EXPECT_EQ(button->isSelected(), before) << "nothing changes before the reply";
        ASSERT_TRUE(runMainLoopUntil([&] { return server().requestsFor(c.path).size() > sent; }));
        ASSERT_TRUE(runMainLoopUntil([&] {
            auto toast = MBProgressHUD::HUDForView(page->view());
            return toast && toast->isShowing() && toast->label()->text() == c.toast;
        }));
        EXPECT_EQ(button->isSelected(), c.selectedAfter);
        EXPECT_EQ(page->favorFlag, c.selectedAfter);
        // Neighbouring cases expect the same text, such as 取消失败 twice in a row. A toast left over
        // from one would end the wait of the next before its own reply had been handled.
        MBProgressHUD::hideAllHUDsForView(page->view(), false);
    }
    auto add = detail_test::decodeQuery(server().requestsFor("/tovik/addcollection").back().query);
    EXPECT_EQ(add["cid"], "0");
    EXPECT_EQ(add["tid"], "42");
    EXPECT_EQ(add["source"], "orvu");
    auto remove = detail_test::decodeQuery(server().requestsFor("/tovik/removecollection").back().query);
    EXPECT_EQ(remove["id"], "42");
    EXPECT_EQ(remove["type"], "4");
}

TEST_F(TopicPage, AFavouriteMadeOnThePageIsKeptByTheService) {
    // A user of its own, so the service's favourites start from its seed, which holds no topic.
    QVUserSession::storeText(R"({"token":"topic-page-routes","userId":8042})");
    // The token and user id repeat those stored just above, so the page's requests and this
    // session refer to the same user.
    detail_test::openSession("topic-page-routes", 8042);
    auto first = openPage("42");
    auto button = first->favorButton.lock();
    first->favorAction(*button);
    ASSERT_TRUE(runMainLoopUntil([&] { return button->isSelected(); }));
    EXPECT_TRUE(first->favorFlag);

    // The topic opened again asks the service, which now holds it; taking it back leaves the service too.
    auto again = openPage("42");
    auto againButton = again->favorButton.lock();
    ASSERT_TRUE(runMainLoopUntil([&] { return againButton->isSelected(); }));
    again->favorAction(*againButton);
    ASSERT_TRUE(runMainLoopUntil([&] { return !againButton->isSelected(); }));
    auto removed = server().requestsFor("/tovik/removecollection");
    ASSERT_EQ(removed.size(), 1u);

    // Asks the service directly instead of trusting the button, which only reflects what the page
    // believes. The wait blocks until the queue is empty, so status and results are read after the
    // command has finished. The status is checked before the cast because any_cast throws if
    // results holds another type or nothing.
    auto check = std::make_shared<QVCheckFavorCommand>();
    check->id = "42";
    check->type = QVFeedItemContentType::Subject;
    check->enqueueOperation();
    BaseCommand::operationQueue()->waitUntilAllOperationsAreFinished();
    ASSERT_EQ(check->status, 1);
    auto held = std::any_cast<std::shared_ptr<QVIsFavorRequest_Item>>(check->results);
    ASSERT_TRUE(held && held->data);
    EXPECT_EQ(held->data->existing, 1) << "the service no longer holds the topic";
}

TEST_F(TopicPage, TapsWhileAnAnswerIsAwaitedAndALateCheckChangeNothing) {
    QVUserSession::storeText(R"({"token":"t","userId":7})");
    // The check answers "not a favourite" late, after the add that the taps started has been confirmed.
    DevServer::Override slowCheck;
    slowCheck.body = R"({"code":"0","data":{"existing":1}})";
    slowCheck.contentType = "application/json";
    slowCheck.delaySeconds = 2;
    server().setOverride("/tovik/checkcollection", slowCheck);
    reply("/tovik/addcollection", R"({"code":"0"})");
    auto page = openPage("42");
    auto button = page->favorButton.lock();
    // The first tap sends the add; the other two come before its answer and must be dropped. Had
    // each been sent, the log would show three adds, and had they toggled the button, a removal
    // would appear.
    page->favorAction(*button);
    page->favorAction(*button);
    page->favorAction(*button);
    ASSERT_TRUE(runMainLoopUntil([&] { return button->isSelected(); }));
    ASSERT_TRUE(runMainLoopUntil([&] { return !server().requestsFor("/tovik/checkcollection").empty(); }));
    // Holds the test until the check delayed by two seconds has been answered, then lets the main
    // queue run whatever that answer posted. Without both steps the assertions could pass before
    // the late "not a favourite" had its chance to clear the button.
    BaseCommand::operationQueue()->waitUntilAllOperationsAreFinished();
    detail_test::drainMainQueue();
    EXPECT_TRUE(button->isSelected());
    EXPECT_EQ(server().requestsFor("/tovik/addcollection").size(), 1u) << "one add for three taps";
    EXPECT_TRUE(server().requestsFor("/tovik/removecollection").empty());
}

TEST_F(TopicPage, WithoutAUserTheFavouriteAsksForALoginAndIsMadeAfterIt) {
    auto page = openPage("42");
    std::atomic<int> asked{0};
    std::shared_ptr<BaseCommand> refused;
    // A command without a user announces itself through this notification, as the note's object.
    // It is stored before the counter is raised, so once the test sees the new count, refused is
    // already set. The counter is atomic so that it may be raised on one thread while the main
    // loop reads it on another. The block refers to locals of the test, so the observer is removed
    // below, before they go out of scope.
    auto token = NotificationCenter::defaultCenter().addObserverForName(
        "loginRequired", nullptr, [&](const Notification& note) {
            refused = note.objectAs<BaseCommand>();
            ++asked;
        });
    auto button = page->favorButton.lock();
    page->favorAction(*button);
    ASSERT_TRUE(runMainLoopUntil([&] { return asked == 1; }));
    // The refusal ends the wait, so the next tap asks again.
    detail_test::drainMainQueue();
    page->favorAction(*button);
    ASSERT_TRUE(runMainLoopUntil([&] { return asked == 2; }));
    BaseCommand::operationQueue()->waitUntilAllOperationsAreFinished();
    NotificationCenter::defaultCenter().removeObserver(token);
    detail_test::drainMainQueue();
    EXPECT_FALSE(button->isSelected());
    auto toast = MBProgressHUD::HUDForView(page->view());
    EXPECT_TRUE(!toast || toast->label()->text().empty()) << "the login screen says it, not a toast";
    EXPECT_TRUE(server().requestsFor("/tovik/addcollection").empty());
    EXPECT_TRUE(server().requestsFor("/tovik/checkcollection").empty());

    // Once the user has logged in, the login screen runs the refused command again; its answer counts.
    QVUserSession::storeText(R"({"token":"topic-after-login","userId":9})");
    reply("/tovik/addcollection", R"({"code":"0"})");
    ASSERT_TRUE(refused);
    // Runs the very command that was refused at the second tap, not a new one. The session and the
    // reply have to be in place first, or it would be refused again. The page must still accept
    // its answer, although the refusal had already ended the wait for it.
    refused->enqueueOperation();
    ASSERT_TRUE(runMainLoopUntil([&] {
        auto shown = MBProgressHUD::HUDForView(page->view());
        return button->isSelected() && shown && shown->label()->text() == "已收藏";
    }));
    EXPECT_EQ(detail_test::decodeQuery(server().requestsFor("/tovik/addcollection").at(0).query)["tid"],
              "42");
}

TEST_F(TopicPage, SharingReportsAtOnceAndSharesTheTopicsTexts) {
    // One item has no fields at all and the other an empty video list; the page must load with
    // both. The share report below uses the topic's id for vid as well as tid, since no single
    // video is being shared.
    reply("/tovik/topic", R"({"status":"200","title":"T","description":"D","items":[{},{"videos":[]}]})");
    auto page = openPage("7");
    auto shareButton = UIButton::buttonWithType(UIButtonType::Custom);
    page->shareAction(*shareButton);
    ASSERT_TRUE(page->shareView);
    EXPECT_TRUE(page->shareView->isShown());
    ASSERT_TRUE(runMainLoopUntil([&] { return !server().requestsFor("/tovik/addshare").empty(); }));
    auto report = detail_test::decodeQuery(server().requestsFor("/tovik/addshare").at(0).query);
    EXPECT_EQ(report["vid"], "7");
    EXPECT_EQ(report["tid"], "7");
    EXPECT_EQ(report["type"], "4");
    share_apps_test::OutsideApps apps("wxtopicsheet", "1105550008", "3550008");
    apps.fresh();
    page->shareView->chooseItem(5);
    ASSERT_TRUE(runMainLoopUntil([&] { return share_apps_test::receivedByApp(5).has_value(); }));
    auto moments = *share_apps_test::receivedByApp(5);
    EXPECT_EQ(moments[0], "我在Palvue《T》里看到了好多精彩内容,快来看吧!");
    EXPECT_NE(moments[2].find("/tovik/share?id=7&type=4"), std::string::npos);
    page->shareView->chooseItem(3);
    ASSERT_TRUE(runMainLoopUntil([&] { return share_apps_test::receivedByApp(3).has_value(); }));
    EXPECT_EQ((*share_apps_test::receivedByApp(3))[0], "T");
    EXPECT_EQ((*share_apps_test::receivedByApp(3))[1], "D");
    // Empty entries are rows like any other and a tap on them opens nothing that needs a video.
    UserDefaults::standardUserDefaults()->removeObjectForKey("QVACCompleteKey");
    page->didSelectRowAtIndexPath(*page->tableView, NSIndexPath(0, 0));
    EXPECT_EQ(navigation->viewControllers().size(), 1u);
}

TEST_F(TopicPage, EachAppReceivesTheTopicsTitleTextsAndLink) {
    reply("/tovik/topic", R"({"status":"200","title":"T","description":"D","items":[{"videos":[]}]})");
    auto page = openPage("7");
    share_apps_test::OutsideApps apps("wxtopicshare", "1105550004", "3550004");
    auto shareButton = UIButton::buttonWithType(UIButtonType::Custom);
    page->shareAction(*shareButton);
    ASSERT_TRUE(page->shareView);
    const std::string link = server().baseURL() + "/tovik/share?id=7&type=4";
    // The three expected strings are title, text and link, in that order. For type 2 the text
    // itself also contains the link, between the sentence and the closing mention, while the link
    // is still passed separately as the third string.
    struct Case {
        int type;
        std::array<std::string, 3> expected;
    };
    const Case cases[] = {
        {1, {"T", "D", link}},
        // Moments shows one line: the topic's sentence as the title.
        {5, {"我在Palvue《T》里看到了好多精彩内容,快来看吧!", "", link}},
        {2, {"T", "我在Palvue免费观看《T》" + link + "【分享来自@Palvue官网】", link}},
        {3, {"T", "D", link}},
        {4, {"T", "D", link}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        apps.fresh();
        page->shareView->chooseItem(c.type);
        ASSERT_TRUE(runMainLoopUntil([&] { return share_apps_test::receivedByApp(c.type).has_value(); }));
        EXPECT_EQ(*share_apps_test::receivedByApp(c.type), c.expected);
    }
}

TEST_F(TopicPage, ATapPlaysTheAlbumOrOpensItsWebPageWithAHistoryRecord) {
    // Removes the store of an earlier run before opening it, because the test expects exactly one
    // history row for a130 and an old row would spoil that count.
    std::filesystem::remove(CoreDataStack::storeFile("TopicWebHistory.sqlite"));
    ASSERT_TRUE(CoreDataStack::setupWithStoreNamed("TopicWebHistory.sqlite"));
    auto page = openPage("42");
    UserDefaults::standardUserDefaults()->setBool(true, "QVACCompleteKey");
    page->didSelectRowAtIndexPath(*page->tableView, NSIndexPath(0, 2));
    auto player = std::dynamic_pointer_cast<QVPlayerViewController>(navigation->viewControllers().back());
    ASSERT_TRUE(player);
    ASSERT_TRUE(player->parameterData);
    // The album in row 2 has no video to name, so the player gets an empty gvid and finds its
    // content by gaid. The statistics write "-" for the missing vid, and the rank is again the row
    // counted from zero.
    EXPECT_EQ(player->parameterData->gvid, "");
    EXPECT_EQ(player->parameterData->gaid, "empty9");
    EXPECT_EQ(player->parameterData->topic_id, "42");
    EXPECT_EQ(player->parameterData->refPageId, "00S002003_1");
    auto records = clicks();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].value("vid"), "-");
    EXPECT_EQ(records[0].value("rank"), "2");
    EXPECT_EQ(records[0].value("cid"), "2");
    // Takes the player off the stack so that the last controller looked at below can only be the
    // one opened by the second tap.
    navigation->popViewControllerAnimated(false);

    UserDefaults::standardUserDefaults()->removeObjectForKey("QVACCompleteKey");
    page->didSelectRowAtIndexPath(*page->tableView, NSIndexPath(0, 0));
    auto web = std::dynamic_pointer_cast<QVWebViewController>(navigation->viewControllers().back());
    ASSERT_TRUE(web);
    EXPECT_EQ(web->url, server().baseURL() + "/dev/page/h5-a130");
    EXPECT_EQ(clicks().size(), 1u) << "no click statistics on the web path";
    // The history is stored under the album's id, with the video as an entry inside the record, so
    // the lookup uses a130 and not a130_v001.
    auto rows = HistoryItem::findByRecordID(*CoreDataStack::defaultContext(), "a130");
    ASSERT_EQ(rows.size(), 1u);
    auto record = rows[0]->history();
    EXPECT_EQ(record->title, "长歌");
    EXPECT_EQ(record->channelId, "2");
    ASSERT_EQ(record->videos.size(), 1u);
    EXPECT_EQ(record->videos[0]->id, "a130_v001");
    CoreDataStack::cleanUp();
}

// A linked topic opens over a channel feed, which never asks for the bar itself: leaving gives it back.
TEST_F(TopicPage, LeavingTheStackGivesThePageBelowItsNavigationBarBack) {
    auto below = std::make_shared<UIViewController>();
    navigation = UINavigationController::create(below);
    navigation->loadViewIfNeeded();
    auto page = std::make_shared<QVSubjectViewController1>();
    page->tid = "42";
    navigation->pushViewController(page, false);
    page->loadViewIfNeeded();
    page->viewWillAppear(false);
    // Confirms that the page did hide the bar. Otherwise the check after the pop would pass
    // without anything having been given back.
    ASSERT_TRUE(navigation->isNavigationBarHidden());
    navigation->popViewControllerAnimated(false);
    EXPECT_FALSE(navigation->isNavigationBarHidden());
    detail_test::drainMainQueue();
}

TEST_F(TopicPage, LeavingBeforeTheReplyLeavesNothingBehind) {
    // A weak pointer observes the page without keeping it alive. Once the inner scope has dropped
    // the local pointer and the navigation stack, the page can survive only if something else owns
    // it, such as a callback of the unanswered topic request, and expired would then be false.
    std::weak_ptr<QVSubjectViewController1> gone;
    {
        auto page = openPage("42", false);
        gone = page;
        navigation.reset();
    }
    EXPECT_TRUE(gone.expired()) << "nothing in flight holds the page";
    // A reply that still comes finds no page to fill.
    detail_test::drainMainQueue();
}

}  // namespace
