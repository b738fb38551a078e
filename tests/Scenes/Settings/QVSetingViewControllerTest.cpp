// The settings page: its rows, the feedback chat's replies stored once each however often the page is
// opened, the red dot that outlives a relaunch until the chat is opened, and the rows' actions.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "App/API/Models/FeedbackItem.h"
#include "App/AppDelegate.h"
#include "App/View/WebImageLoader.h"
#include "Scenes/Feedback/QVFeedbackController.h"
#include "Scenes/Feedback/QVFeedbackItemStore.h"
#include "Scenes/Settings/QVAboutViewController.h"
#include "Scenes/Settings/QVImageDiskCache.h"
#include "Scenes/Settings/QVSetingViewController.h"
#include "devserver/DevServer.h"
#include "platform/coredata/CoreDataStack.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/uikit/MBProgressHUD.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UITouchInjector.h"
#include "platform/uikit/UIWindow.h"
#include "tests/Scenes/VideoDetail/DetailTestEnvironment.h"

namespace {

// Each test starts with an empty feedback store, a lowered unread flag and no server overrides.
// The image cache is not reset here, so the tests that measure it clear it themselves.
class SettingsFeedbackTest : public ::testing::Test {
  protected:
    void SetUp() override {
        detail_test::useDetailBundle();
        detail_test::server().clearOverrides();
        ASSERT_TRUE(CoreDataStack::setupWithStoreNamed("SettingsFeedback.sqlite"));
        // The store has a fixed name, so rows from an earlier test may still be in it. They are
        // deleted and the deletion saved before a page can read them.
        CoreDataStack::defaultContext()->truncateAll<FeedbackItem>();
        CoreDataStack::defaultContext()->saveAndWait();
        UserDefaults::standardUserDefaults()->setBool(false, QVHasUnreadFeedbackKey);
    }
    void TearDown() override {
        detail_test::server().clearOverrides();
        CoreDataStack::cleanUp();
    }
    // Takes the feed objects as JSON text separated by commas; an empty string gives a valid reply
    // without messages. It affects pages loaded after the call, as loading a page starts the poll.
    static void replies(const std::string& feeds) {
        DevServer::Override o;
        o.body = R"({"code":"0","data":{"feeds":[)" + feeds + "]}}";
        detail_test::server().setOverride("/tovik/getsuggestion", o);
    }
    static std::size_t rows() { return QVFeedbackItemStore::loadHistory().size(); }
    static UITableViewCellPtr settingsCell(QVSetingViewController& screen, long section, long row) {
        return screen.tableView->cellForRowAtIndexPath(NSIndexPath(section, row));
    }
    // Looks at the feedback row, section 1 row 0. A missing cell counts as no dot, so a check that
    // the dot is absent does not by itself prove that the row exists.
    static bool showsDot(QVSetingViewController& screen) {
        auto cell = settingsCell(screen, 1, 0);
        return cell && cell->viewWithTag(QVSetingViewController::kUnreadDotTag) != nullptr;
    }
};

TEST_F(SettingsFeedbackTest, EachEditorReplyIsStoredOnceAndRaisesTheUnreadFlag) {
    const std::string first = R"({"content":"已修复","time":1765940400000})";
    replies(first);
    auto settings = std::make_shared<QVSetingViewController>();
    // Loading the view is what starts the poll for replies.
    settings->view();
    ASSERT_TRUE(detail_test::runMainLoopUntil([] { return rows() == 1; }));
    EXPECT_TRUE(UserDefaults::standardUserDefaults()->boolForKey(QVHasUnreadFeedbackKey));

    // The second answer repeats the first message and adds a newer one, as a service that returns
    // the whole conversation would.
    replies(first + R"(,{"content":"还有问题吗？","time":1765940500000})");
    auto again = std::make_shared<QVSetingViewController>();
    again->view();
    // Waits for at least two, not exactly two. A repeated message that made three would then reach
    // the size check below and fail with its explanation instead of running out the wait.
    ASSERT_TRUE(detail_test::runMainLoopUntil([] { return rows() >= 2; }));
    auto history = QVFeedbackItemStore::loadHistory();
    ASSERT_EQ(history.size(), 2u) << "the reply seen before is not stored a second time";
    EXPECT_EQ(history[1]->message, "还有问题吗？");
    EXPECT_EQ(history[0]->userRaw, 1);
}

TEST_F(SettingsFeedbackTest, TheRowOpensTheChatAndLowersTheUnreadFlag) {
    // Raised before the page loads, so the row is built with its dot.
    UserDefaults::standardUserDefaults()->setBool(true, QVHasUnreadFeedbackKey);
    auto settings = std::make_shared<QVSetingViewController>();
    // The chat is pushed onto this controller, so the page has to be inside it before the row is
    // chosen.
    auto navigation = UINavigationController::create(settings);
    settings->view();
    ASSERT_TRUE(showsDot(*settings));
    // Calls the table's selection handler directly. The dot and the flag are checked right after
    // it, without running the main loop, while the chat itself may appear later.
    settings->didSelectRowAtIndexPath(*settings->tableView, NSIndexPath(1, 0));
    EXPECT_FALSE(showsDot(*settings)) << "the dot goes before the chat opens";
    EXPECT_FALSE(UserDefaults::standardUserDefaults()->boolForKey(QVHasUnreadFeedbackKey));
    ASSERT_TRUE(detail_test::runMainLoopUntil([&] {
        return std::dynamic_pointer_cast<QVFeedbackController>(navigation->topViewController()) != nullptr;
    }));
}

TEST_F(SettingsFeedbackTest, ShowsItsRowsInTwoSections) {
    // An empty reply keeps the poll from raising the dot, which the last check expects to be
    // absent.
    replies("");
    auto settings = std::make_shared<QVSetingViewController>();
    auto navigation = UINavigationController::create(settings);
    settings->view();
    ASSERT_TRUE(settings->tableView);
    EXPECT_EQ(settings->title(), "设置");
    EXPECT_EQ(settings->tableView->numberOfSections(), 2);
    EXPECT_EQ(settings->tableView->numberOfRowsInSection(0), 2);
    EXPECT_EQ(settings->tableView->numberOfRowsInSection(1), 1);
    struct Row {
        long section, row;
        const char* title;
    };
    for (const auto& r : {Row{0, 0, "清除缓存"}, Row{0, 1, "关于我们"}, Row{1, 0, "有事找小编"}}) {
        auto cell = settingsCell(*settings, r.section, r.row);
        ASSERT_TRUE(cell) << r.title;
        EXPECT_EQ(cell->textLabel()->text(), r.title);
    }
    // Compared with the size measured now rather than a fixed text, since other tests may have
    // left pictures in the cache.
    EXPECT_EQ(settingsCell(*settings, 0, 0)->detailTextLabel()->text(),
              QVSetingViewController::getCacheImageSize());
    EXPECT_FALSE(showsDot(*settings));
}

TEST_F(SettingsFeedbackTest, TheRedDotOutlivesARelaunchUntilTheChatIsOpened) {
    replies(R"({"content":"新版本已上线","time":1765940600000})");
    {
        // The inner scope destroys this page before the settings are read back, so the dot seen
        // later can't come from a page that is still alive.
        auto settings = std::make_shared<QVSetingViewController>();
        auto navigation = UINavigationController::create(settings);
        settings->view();
        ASSERT_TRUE(detail_test::runMainLoopUntil([&] { return showsDot(*settings); }));
    }
    // A relaunch reads the settings back from the file on disk.
    UserDefaults::resetStandardUserDefaults();
    // With no message in the new reply, the dot on the reopened page has to come from the stored
    // flag. It is therefore checked directly after loading, with no wait.
    replies("");
    auto reopened = std::make_shared<QVSetingViewController>();
    auto navigation = UINavigationController::create(reopened);
    reopened->view();
    EXPECT_TRUE(showsDot(*reopened));
}

TEST_F(SettingsFeedbackTest, TheAboutRowOpensTheAboutPage) {
    replies("");
    auto settings = std::make_shared<QVSetingViewController>();
    auto navigation = UINavigationController::create(settings);
    settings->view();
    // Row 1 of the first section is the about row.
    settings->didSelectRowAtIndexPath(*settings->tableView, NSIndexPath(0, 1));
    ASSERT_TRUE(detail_test::runMainLoopUntil([&] {
        return std::dynamic_pointer_cast<QVAboutViewController>(navigation->topViewController()) != nullptr;
    }));
}

// While the reply poll is slow its spinner stays over the page, and a tap on a row still opens it.
TEST_F(SettingsFeedbackTest, ASlowReplyPollLeavesThePageUsable) {
    DevServer::Override slow;
    // Ten minutes keeps the poll unanswered, so the spinner is still up when the row is tapped.
    slow.delaySeconds = 600;
    detail_test::server().setOverride("/tovik/getsuggestion", slow);
    auto settings = std::make_shared<QVSetingViewController>();
    auto navigation = UINavigationController::create(settings);
    // The page needs a real window here, because the touch below is sent to the window and has to
    // find its way to the row.
    auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, 375, 667));
    window->setRootViewController(navigation);
    window->makeKeyAndVisible();
    window->layoutIfNeeded();
    ASSERT_TRUE(MBProgressHUD::HUDForView(settings->view())) << "the poll shows its spinner";
    auto cell = settingsCell(*settings, 0, 1);
    ASSERT_TRUE(cell);
    ASSERT_EQ(cell->textLabel()->text(), "关于我们");
    // The tap takes window coordinates, so the middle of the cell is converted from the cell's
    // own. A spinner that caught touches would stop this tap, which calling the selection handler
    // directly would not reveal.
    auto centre = cell->convertPointToView(
        CGPointMake(CGRectGetMidX(cell->bounds()), CGRectGetMidY(cell->bounds())), window.get());
    UITouchInjector::tapAt(window, centre);
    ASSERT_TRUE(detail_test::runMainLoopUntil([&] {
        return std::dynamic_pointer_cast<QVAboutViewController>(navigation->topViewController()) != nullptr;
    }));
    // Takes the page out of the window before the test ends, while its poll is still unanswered.
    window->setRootViewController(nullptr);
}

TEST_F(SettingsFeedbackTest, ClearingFreesTheImageCacheAloneAndTellsWhatItFreed) {
    namespace fs = std::filesystem;
    // Pictures earlier pages of this run loaded lie there too.
    QVImageDiskCache::clearDisk();
    // Two files of 1048576 and 524288 bytes go into this folder, 1572864 in all. That is the 1.50M
    // the row shows and the number of bytes the trace line reports as freed.
    fs::path cache = QVImageDiskCache::directory();
    // Lies beside the image cache under the same caches folder, so clearing too much would remove
    // it.
    fs::path engine = fs::path(Sandbox::cachesDirectory()) / "settings-test-engine" / "segment.ts";
    fs::create_directories(cache / "sub");
    fs::create_directories(engine.parent_path());
    std::ofstream(cache / "a.img", std::ios::binary) << std::string(1048576, 'x');
    std::ofstream(cache / "sub" / "b.img", std::ios::binary) << std::string(524288, 'x');
    std::ofstream(engine, std::ios::binary) << "kept";
    std::vector<std::string> lines;
    // The handler writes into a local list by reference, so it must be removed before the list
    // goes out of scope.
    AppDelegate::setTraceHandler([&](const std::string& line) { lines.push_back(line); });

    replies("");
    auto settings = std::make_shared<QVSetingViewController>();
    auto navigation = UINavigationController::create(settings);
    settings->view();
    // The spinner has to be gone first: the toast is later looked up with the same call, which
    // could otherwise return the spinner.
    ASSERT_TRUE(detail_test::runMainLoopUntil([&] { return !MBProgressHUD::HUDForView(settings->view()); }));
    EXPECT_EQ(settingsCell(*settings, 0, 0)->detailTextLabel()->text(), "1.50M");
    settings->didSelectRowAtIndexPath(*settings->tableView, NSIndexPath(0, 0));
    // Removed straight after the tap, so later trace output can't add to the single line expected
    // below.
    AppDelegate::setTraceHandler(nullptr);

    // The row and the disk are checked without running the main loop, so clearing has to finish
    // within the selection call.
    EXPECT_EQ(settingsCell(*settings, 0, 0)->detailTextLabel()->text(), "0M");
    EXPECT_EQ(QVImageDiskCache::diskSize(), 0u);
    EXPECT_TRUE(fs::exists(engine)) << "only the image cache is cleared";
    EXPECT_EQ(lines, std::vector<std::string>{"cache cleared, 1572864 bytes freed, 0 left"});
    auto toast = MBProgressHUD::HUDForView(settings->view());
    ASSERT_TRUE(toast);
    EXPECT_EQ(toast->label()->text(), "清除成功");
    // This test uses the sandbox it shares with others, so it deletes the folder it added.
    fs::remove_all(engine.parent_path());
}

TEST_F(SettingsFeedbackTest, TheCacheRowMeasuresThePicturesTheAppLoadedAndATapClearsThem) {
    QVImageDiskCache::clearDisk();
    // A picture a list cell shows goes through the shared loader, as every page's do.
    const std::string address = detail_test::server().baseURL() + "/img/settings/cached-still.png";
    // No page is involved yet: the picture is loaded as a list would load it, which shows that the
    // loader and the settings page work with the same folder.
    auto poster = std::make_shared<UIImageView>();
    WebImageLoader::sharedLoader()->setImageWithURL(poster, address, nullptr);
    // The file appears on disk some time after the call, so its size is what the test waits for.
    ASSERT_TRUE(detail_test::runMainLoopUntil([&] { return QVImageDiskCache::diskSize() > 0; }))
        << "the downloaded picture is kept in the folder the page measures";
    // Measured before the page opens and used as the expected value, so the test does not depend
    // on the picture's exact size.
    auto stored = QVImageDiskCache::diskSize();

    replies("");
    auto window = std::make_shared<UIWindow>(CGRect{0, 0, 320, 568});
    auto settings = std::make_shared<QVSetingViewController>();
    window->setRootViewController(UINavigationController::create(settings));
    window->makeKeyAndVisible();
    // Waits for the poll to end, so that its spinner is not over the page when the row is read and
    // tapped.
    ASSERT_TRUE(detail_test::runMainLoopUntil([&] { return !MBProgressHUD::HUDForView(settings->view()); }));
    auto row = settingsCell(*settings, 0, 0);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->detailTextLabel()->text(), QVImageDiskCache::sizeText(stored));
    // Without this, the comparison above could pass with an empty cache.
    EXPECT_NE(row->detailTextLabel()->text(), "0M");

    // A real touch on the cell, unlike the direct selection call in the test before, so the whole
    // way from tap to clearing is covered.
    ASSERT_TRUE(UITouchInjector::tap(row));
    // The cell fetched before the tap must show the new size itself, which means the row is
    // updated in place.
    ASSERT_TRUE(detail_test::runMainLoopUntil([&] { return row->detailTextLabel()->text() == "0M"; }));
    EXPECT_EQ(QVImageDiskCache::diskSize(), 0u);
    window->setRootViewController(nullptr);
}

}  // namespace
