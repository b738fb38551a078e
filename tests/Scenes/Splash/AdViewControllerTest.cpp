// The start screen against the devserver: a later start closes by itself into the side-menu container; the
// first start waits for the interest survey and sends the choice; a failed survey leaves only the start
// button, which closes without a choice; an active launch picture fades in under the see-through picture
// view, and a picture file that is not a picture shows the default instead, the screen still closing.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "App/API/Models/QVUpgradeRequest_Item.h"
#include "App/API/QVMapper.h"
#include "App/AppDelegate.h"
#include "App/GlobalSingleton.h"
#include "App/QVRevealViewController.h"
#include "App/UtilHelper.h"
#include "Scenes/ScenesRegistration.h"
#include "Scenes/Splash/AdViewController.h"
#include "Scenes/Splash/QVUEController.h"
#include "Scenes/Splash/View/QVInterestGuidanceCell.h"
#include "Scenes/Stat/QVStatManager.h"
#include "devserver/DevServer.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIWindow.h"
#include "tests/Scenes/VideoDetail/DetailTestEnvironment.h"
#include "tests/platform/uikit/AllocationWatch.h"
#include "tests/platform/uikit/PictureBytes.h"
#include "tests/support/MissingTool.h"
#include "tests/support/TestSupport.h"

namespace {

// Runs the real start screen in a window against the devserver and follows it until the side-menu
// container replaces it as root controller. What a start does depends on stored state: the startup
// flag, a kept upgrade reply and a picture file, all of which must be in place before show().
// Waiting is done by running the main loop, since replies, fades and closing arrive there; checks
// without a wait show that something happened within the tap itself. Defaults, devserver and
// statistics are shared by the process, so the fixture clears them first.
bool adStatReported(const std::string& pageId) {
    for (const auto& record : QVStatManager::defaultStat().records) {
        for (const auto& [key, value] : record.pairs) {
            if (key == "pageid" && value == pageId) {
                return true;
            }
        }
    }
    return false;
}

class StartScreenTest : public ::testing::Test {
  protected:
    // The startup flag is not touched here: each test has to call setFirstStart() itself, or it
    // inherits the flag of the test before.
    void SetUp() override {
        detail_test::useDetailBundle();
        detail_test::server().clearOverrides();
        detail_test::server().clearRequests();
        registerScenes();
        QVStatManager::defaultStat().reset();
        auto defaults = UserDefaults::standardUserDefaults();
        defaults->removeObjectForKey(AppDelegate::kUpgradeResponseKey);
        // Removes the whole picture folder, so a test that wants a launch picture must create the
        // folder again.
        std::filesystem::remove_all(UtilHelper::getUEStartImgPath());
        delegate = std::make_shared<AppDelegate>();
        delegate->window = std::make_shared<UIWindow>(CGRect{0, 0, 320, 568});
        UIApplication::sharedApplication().setDelegate(delegate);
    }
    void TearDown() override {
        detail_test::server().clearOverrides();
        // The window is hidden and the delegate detached so that the next test does not start with
        // this one's screen still up.
        delegate->window->setHidden(true);
        UIApplication::sharedApplication().setDelegate(nullptr);
        UserDefaults::standardUserDefaults()->removeObjectForKey(AppDelegate::kUpgradeResponseKey);
    }
    // A first start is known by the flag being absent, not by a stored false.
    static void setFirstStart(bool first) {
        auto defaults = UserDefaults::standardUserDefaults();
        if (first) {
            defaults->removeObjectForKey(GlobalSingleton::kStartupFlagKey);
        } else {
            defaults->setBool(true, GlobalSingleton::kStartupFlagKey);
        }
    }
    void show() {
        screen = std::make_shared<AdViewController>();
        delegate->window->setRootViewController(screen);
        delegate->window->makeKeyAndVisible();
    }
    // Runs the main loop until the container is there, for closings that come by themselves.
    // showsTheContainer() looks once without waiting and so proves that a tap closed the screen at
    // once.
    bool reachesTheContainer() {
        return detail_test::runMainLoopUntil([&] {
            return std::dynamic_pointer_cast<QVRevealViewController>(
                       delegate->window->rootViewController()) != nullptr;
        });
    }
    bool showsTheContainer() const {
        return std::dynamic_pointer_cast<QVRevealViewController>(delegate->window->rootViewController()) !=
               nullptr;
    }

    std::shared_ptr<AppDelegate> delegate;
    // Kept here so that a test can still inspect the screen after the window has dropped it for
    // the container.
    std::shared_ptr<AdViewController> screen;
};

TEST_F(StartScreenTest, ALaterStartClosesByItselfWithoutTheSurvey) {
    setFirstStart(false);
    show();
    // With no launch picture stored, the view is laid over at once, without a fade before it.
    ASSERT_TRUE(screen->aboveMovieView);
    EXPECT_FALSE(screen->ueStartImgV);
    EXPECT_TRUE(screen->aboveMovieView->startButton->isHidden());
    EXPECT_FALSE(screen->aboveMovieView->isFirst());
    ASSERT_TRUE(reachesTheContainer());
    EXPECT_TRUE(detail_test::server().requestsFor("/tovik/interestsurvey").empty());
}

TEST_F(StartScreenTest, TheStartVideoDimsThePictureViewOnceItPlaysAndStopsAtTheClose) {
    if (std::system("command -v ffmpeg > /dev/null 2>&1") != 0) {
        SKIP_FOR_MISSING_TOOL() << "ffmpeg is not installed";
    }
    // The video goes into the bundle the other tests use too, at the name the screen looks for,
    // and so must not outlive this test.
    auto video = std::filesystem::path(Bundle::mainBundle()->resourcePath()) / "palvue.mp4";
    std::string make =
        "ffmpeg -hide_banner -loglevel error -y -f lavfi -i testsrc=size=64x64:rate=10:duration=1 "
        "-c:v mpeg4 -f mp4 '" +
        video.string() + "'";
    // The other cases run without a start video.
    struct RemoveVideo {
        std::filesystem::path path;
        // Runs on a failed ASSERT as well. The guard is declared before ffmpeg starts, so a
        // half-written file goes too; removing a file that was never made is no error.
        ~RemoveVideo() { std::filesystem::remove(path); }
    } removeVideo{video};
    ASSERT_EQ(std::system(make.c_str()), 0);
    setFirstStart(false);
    show();
    ASSERT_TRUE(screen->moviePlayer);
    auto& view = *screen->aboveMovieView;
    EXPECT_EQ(view.bgImageView->alpha(), 1) << "the default picture covers the video until it plays";
    // The picture view turns see-through once playback has begun, so this wait is what shows that
    // the video plays.
    ASSERT_TRUE(detail_test::runMainLoopUntil([&] { return view.bgImageView->alpha() == 0; }));
    EXPECT_DOUBLE_EQ(view.bgView->alpha(), 0.4);
    EXPECT_EQ(view.jieShao->alpha(), 1) << "a later start keeps the slogans";
    ASSERT_TRUE(reachesTheContainer());
    // The player is read through the old screen after the change of root: closing has to stop it,
    // or it would play on behind the menu.
    EXPECT_EQ(screen->moviePlayer->playbackState(), MPMoviePlaybackState::Stopped);
}

TEST_F(StartScreenTest, TheFirstStartWaitsForTheSurveyAndSendsTheChoice) {
    setFirstStart(true);
    show();
    EXPECT_FALSE(screen->aboveMovieView->startButton->isHidden());
    ASSERT_TRUE(
        detail_test::runMainLoopUntil([&] { return screen->aboveMovieView->interestModel.size() == 4; }));
    EXPECT_EQ(screen->bucket, "b3");
    EXPECT_EQ(screen->reid, "survey-reid-7");
    EXPECT_TRUE(
        detail_test::runMainLoopUntil([] { return adStatReported(AdViewController::kInterestPageId); }));
    // Having the survey is not enough to close a first start; it stays until the person acts.
    EXPECT_FALSE(showsTheContainer());
    EXPECT_TRUE(UserDefaults::standardUserDefaults()->boolForKey(GlobalSingleton::kStartupFlagKey))
        << "a start cut short now is not a first start again";

    auto& view = *screen->aboveMovieView;
    // With interests at hand this opens the guidance instead of closing the screen.
    view.startButton->sendActionsForControlEvents(UIControlEventTouchUpInside);
    // Section 1 holds the third and fourth interests, i3 and i4. The cell is taken straight from
    // the data source, so it need not be on screen.
    auto row = std::dynamic_pointer_cast<QVInterestGuidanceCell>(
        view.cellForRowAtIndexPath(*view.tableView, NSIndexPath::indexPathForRow(0, 1)));
    ASSERT_TRUE(row);
    // The right tile is tapped before the left one, yet the request must list i3 first: the order
    // is the survey's, not that of the taps.
    row->rightView()->selectedButton->sendActionsForControlEvents(UIControlEventTouchUpInside);
    row->leftView()->selectedButton->sendActionsForControlEvents(UIControlEventTouchUpInside);
    view.confirmButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
    EXPECT_TRUE(showsTheContainer());

    // The screen closes before the choice has reached the server, so the request has to be waited
    // for.
    ASSERT_TRUE(detail_test::runMainLoopUntil(
        [] { return !detail_test::server().requestsFor("/tovik/setinterestsurvey").empty(); }));
    auto query =
        detail_test::decodeQuery(detail_test::server().requestsFor("/tovik/setinterestsurvey")[0].query);
    EXPECT_EQ(query["id"], "i3,i4");
    EXPECT_EQ(query["cid"], "12,4");
    EXPECT_EQ(query["type"], "1,2");
    EXPECT_EQ(query["bucket"], "b3");
    // The id of the survey's reply, `reid`, goes back under the name "seid".
    EXPECT_EQ(query["seid"], "survey-reid-7");
}

TEST_F(StartScreenTest, AFailedSurveyLeavesTheStartButtonWhichClosesWithoutAChoice) {
    setFirstStart(true);
    DevServer::Override failed;
    // Carries an item on purpose: the status alone must keep it from becoming an interest.
    failed.body = R"({"status":"500","items":[{"id":"x"}]})";
    detail_test::server().setOverride("/tovik/interestsurvey", failed);
    show();
    ASSERT_TRUE(detail_test::runMainLoopUntil(
        [] { return !detail_test::server().requestsFor("/tovik/interestsurvey").empty(); }));
    // The request being logged does not mean its reply was handled. Draining the queue lets the
    // failure arrive before the screen is checked for being still open.
    detail_test::drainMainQueue();
    EXPECT_FALSE(showsTheContainer());
    screen->aboveMovieView->startButton->sendActionsForControlEvents(UIControlEventTouchUpInside);
    EXPECT_TRUE(showsTheContainer());
    // Gives a request that was wrongly started time to show up before the log is checked for none.
    detail_test::drainMainQueue();
    EXPECT_TRUE(detail_test::server().requestsFor("/tovik/setinterestsurvey").empty());
    EXPECT_FALSE(adStatReported(AdViewController::kInterestPageId));
}

TEST_F(StartScreenTest, AnActiveLaunchPictureFadesInAndABrokenOneShowsTheDefault) {
    auto since = std::chrono::system_clock::now().time_since_epoch();
    auto now = std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
    std::string address = detail_test::server().baseURL() + "/startimg/launch.png";
    // Dates are milliseconds since 1970 written as strings; 3600000 is one hour, so now lies in
    // the middle of a two-hour window.
    auto reply = QVMapper<QVUpgradeRequest_Item>::fromJSONString(
        R"({"status":"200","launch":{"switch":1,"start_date":")" + std::to_string(now - 3600000) +
        R"(","end_date":")" + std::to_string(now + 3600000) + R"(","image_2x":")" + address + "\"}}");
    ASSERT_TRUE(reply);
    struct Case {
        const char* what;
        std::string file;
        bool shown;
    };
    const std::vector<Case> cases{
        {"a picture", testing_support::readFile(DevServer::defaultFixturesDir() / "startimg" / "launch.png"),
         true},
        {"not a picture", "broken", false},
        {"a picture's header alone",
         testing_support::readFile(DevServer::defaultFixturesDir() / "startimg" / "launch.png").substr(0, 33),
         false},
    };
    for (const auto& c : cases) {
        setFirstStart(false);
        UserDefaults::standardUserDefaults()->setString(QVMapper<QVUpgradeRequest_Item>::toJSONString(*reply),
                                                        AppDelegate::kUpgradeResponseKey);
        std::filesystem::create_directories(UtilHelper::getUEStartImgPath());
        // The file is placed under the path derived from its address, where the screen looks for
        // it.
        testing_support::writeFile(QVUEController::startImgPath(address), c.file);
        // Takes down the container that the previous case ended with, so that reaching it again
        // means something.
        delegate->window->setRootViewController(nullptr);
        show();
        ASSERT_TRUE(screen->ueStartImgV) << c.what;
        EXPECT_FALSE(screen->aboveMovieView) << "laid over only once the picture has faded in";
        auto fade = screen->ueStartImgV->layer()->animationForKey(AdViewController::kFadeInKey);
        ASSERT_TRUE(fade) << c.what;
        EXPECT_EQ(fade->duration, AdViewController::kFadeInSeconds);
        // The fade is already set up while the image view is still empty; the picture follows
        // through the main loop.
        ASSERT_TRUE(detail_test::runMainLoopUntil([&] { return screen->ueStartImgV->image() != nullptr; }))
            << c.what;
        auto image = screen->ueStartImgV->image();
        // The fixture measures 75 by 133, and that size tells it from the default picture. Both
        // broken files must give an image of another size, not none.
        EXPECT_EQ(image->size().width == 75 && image->size().height == 133, c.shown) << c.what;
        ASSERT_TRUE(detail_test::runMainLoopUntil([&] { return screen->aboveMovieView != nullptr; }))
            << c.what;
        // Both layers are fully clear, otherwise they would cover the launch picture below.
        EXPECT_EQ(screen->aboveMovieView->bgView->alpha(), 0) << c.what;
        EXPECT_EQ(screen->aboveMovieView->bgImageView->alpha(), 0) << c.what;
        ASSERT_TRUE(reachesTheContainer()) << c.what;
    }
}

TEST_F(StartScreenTest, TheLaunchPictureIsReadOffTheMainThread) {
    // Makes this thread the main one, which is the thread the allocation check at the end is
    // about.
    RunLoop::main().bindToCurrentThread();
    auto since = std::chrono::system_clock::now().time_since_epoch();
    auto now = std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
    std::string address = detail_test::server().baseURL() + "/startimg/large.png";
    // There is no start_date this time; the end date an hour ahead is enough for the picture to be
    // shown.
    auto reply = QVMapper<QVUpgradeRequest_Item>::fromJSONString(
        R"({"status":"200","launch":{"switch":1,"end_date":")" + std::to_string(now + 3600000) +
        R"(","image_2x":")" + address + "\"}}");
    ASSERT_TRUE(reply);
    setFirstStart(false);
    UserDefaults::standardUserDefaults()->setString(QVMapper<QVUpgradeRequest_Item>::toJSONString(*reply),
                                                    AppDelegate::kUpgradeResponseKey);
    std::filesystem::create_directories(UtilHelper::getUEStartImgPath());
    // Larger than any bitmap the start screen draws itself.
    const int side = 1500;
    testing_support::writeFile(QVUEController::startImgPath(address), picture_bytes::png(side, side));
    // Four bytes a pixel: 1500 * 1500 * 4 = 9,000,000. The watch uses it as its threshold, so
    // smaller allocations do not count.
    const std::size_t bitmapBytes = static_cast<std::size_t>(side) * side * 4;
    // Begins after the file is written, so making the test picture is not counted.
    AllocationWatch watch(bitmapBytes);
    show();
    ASSERT_TRUE(screen->ueStartImgV);
    ASSERT_TRUE(detail_test::runMainLoopUntil([&] { return screen->ueStartImgV->image() != nullptr; }));
    EXPECT_EQ(screen->ueStartImgV->image()->pixelWidth(), side);
    // Where allocations cannot be watched, the picture's width is still checked and these two
    // checks are left out.
    if (watch.watching()) {
        // Without this, a count of zero on the main thread could also mean that nothing was
        // decoded during the watch.
        EXPECT_GE(watch.largest(), bitmapBytes) << "the picture was read while watched";
        EXPECT_EQ(watch.largeOnThread(), 0u) << "no bitmap was made on the main thread";
    }
    ASSERT_TRUE(reachesTheContainer());
}

}  // namespace
