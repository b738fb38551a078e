/*
 * Checks that adding and removing a favourite keeps three things in step: the page's isFavor flag,
 * the button in the bar under the video, and the stored list of collected ids. Each test opens an
 * album with known ids, sets the devserver's answer for one path, and then uses the button, the
 * menu row or the check itself. The answers arrive through the main loop, so the tests wait for a
 * visible change before comparing.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "App/API/QVUserSession.h"
#include "App/QVShellRegistry.h"
#include "Scenes/Favorite/QVCollectedAidsManager.h"
#include "Scenes/Favorite/QVFavorModel.h"
#include "Scenes/Player/Views/PlayerPopShadowLayer.h"
#include "Scenes/VideoDetail/QVBottomFunctionView.h"
#include "devserver/DevServer.h"
#include "platform/coredata/CoreDataStack.h"
#include "platform/uikit/MBProgressHUD.h"
#include "platform/uikit/UINavigationController.h"
#include "tests/Scenes/Player/PlayPageTestSupport.h"

namespace {

using play_page_test::PlayPageTest;

constexpr const char* kStore = "PlayPageFavourites.sqlite";

class PlayPageFavourite : public PlayPageTest {
  protected:
    // The old file has to go before the store is opened on it, and the favourites model is reset
    // after that, so it starts on an empty list. A stored user lets a toggle reach the service
    // instead of the login screen.
    void SetUp() override {
        PlayPageTest::SetUp();
        std::filesystem::remove(CoreDataStack::storeFile(kStore));
        ASSERT_TRUE(CoreDataStack::setupWithStoreNamed(kStore));
        QVFavorModel::shared().reset();
        QVUserSession::storeText(R"({"token":"t","userName":"a"})");
    }
    // The file is removed only after cleanUp has let go of the store. The login hook is emptied
    // here because the shell keeps it from one test to the next.
    void TearDown() override {
        QVFavorModel::shared().reset();
        QVUserSession::clear();
        detail_test::server().clearOverrides();
        QVShellRegistry::shared().initialLoginScreen = nullptr;
        PlayPageTest::TearDown();
        CoreDataStack::cleanUp();
        std::filesystem::remove(CoreDataStack::storeFile(kStore));
    }

    // Sets the reply for one path until it is replaced or the overrides are cleared. A refusal can
    // be told in two ways: by a code in the body with status 200, or by the HTTP status.
    static void answer(const std::string& path, const std::string& body, int status = 200) {
        DevServer::Override reply;
        reply.status = status;
        reply.body = body;
        reply.contentType = "application/json";
        detail_test::server().setOverride(path, reply);
    }
    void openAlbum() {
        show();
        holdAlbum(3, 1);
        // Set after holdAlbum so that these ids are the ones that stand. The check and the removal
        // send gaid, adding sends gvid as the video.
        page->parameterData->gaid = "fav1";
        page->parameterData->gvid = "g1";
    }
    // The bar keeps its own flag besides the button's selected look, and every reading also checks
    // that the two agree.
    bool shownFavourite() const {
        const auto& bar = page->bottomFunctionView;
        EXPECT_EQ(bar->isFavor(), bar->collectButton->isSelected());
        return bar->collectButton->isSelected();
    }
    bool storedAid(const std::string& aid) const {
        return QVCollectedAidsManager::sharedInstance()->isItemExsit(aid);
    }
    // Taps the bar's favourite button and waits for the service's answer to be shown.
    void toggle() {
        page->bottomFunctionView->collectButton->sendActionsForControlEvents(UIControlEventTouchUpInside);
        // The button is locked while the request runs and unlocked by the answer, whether it
        // succeeded or failed. This check makes the wait below meaningful, which would otherwise
        // end at once on a button that was never locked.
        EXPECT_FALSE(page->bottomFunctionView->collectButton->isUserInteractionEnabled());
        ASSERT_TRUE(detail_test::runMainLoopUntil(
            [&] { return page->bottomFunctionView->collectButton->isUserInteractionEnabled(); }));
        // Lets work the answer queued on the main queue finish, so that callers can look at the
        // stored list.
        detail_test::drainMainQueue();
    }
};

// In this reply `existing` 0 means the album is a favourite and 1 means it is not. A body that
// cannot be parsed and a status of 500 both count as not a favourite.
TEST_F(PlayPageFavourite, CheckAnswerSetsTheButton) {
    struct Case {
        const char* body;
        int status;
        bool favourite;
    };
    for (const auto& c : {Case{R"({"code":"0","data":{"existing":0}})", 200, true},
                          Case{R"({"code":"0","data":{"existing":1}})", 200, false},
                          Case{"not json", 200, false}, Case{"", 500, false}}) {
        openAlbum();
        // Starts from the opposite value, so the wait below can only end through the answer.
        page->isFavor = !c.favourite;
        answer("/tovik/checkcollection", c.body, c.status);
        detail_test::server().clearRequests();
        page->checkFavourite();
        ASSERT_TRUE(detail_test::runMainLoopUntil(
            [&] { return !detail_test::server().requestsFor("/tovik/checkcollection").empty(); }));
        ASSERT_TRUE(detail_test::runMainLoopUntil([&] { return page->isFavor == c.favourite; })) << c.body;
        EXPECT_EQ(shownFavourite(), c.favourite) << c.body;
        auto query =
            detail_test::decodeQuery(detail_test::server().requestsFor("/tovik/checkcollection")[0].query);
        EXPECT_EQ(query["id"], "fav1") << "an album is checked by its album id";
        EXPECT_EQ(query["type"], "1");
    }
}

// Besides the plain "0" used in the menu test, 20001 counts as success for adding and 00002 for
// removing. The local list must follow each of them.
TEST_F(PlayPageFavourite, AddAndRemoveAnsweredAsSuccessKeepTheLocalList) {
    openAlbum();
    answer("/tovik/addcollection", R"({"code":"20001"})");
    toggle();
    EXPECT_TRUE(page->isFavor);
    EXPECT_TRUE(shownFavourite());
    EXPECT_TRUE(storedAid("fav1"));
    EXPECT_TRUE(sawEvent("halfscreen_collection_btn"));
    // The last logged request is the one this toggle sent.
    auto added =
        detail_test::decodeQuery(detail_test::server().requestsFor("/tovik/addcollection").back().query);
    EXPECT_EQ(added["vid"], "g1");

    answer("/tovik/removecollection", R"({"code":"00002"})");
    toggle();
    EXPECT_FALSE(page->isFavor);
    EXPECT_FALSE(shownFavourite());
    EXPECT_FALSE(storedAid("fav1"));
    auto removed =
        detail_test::decodeQuery(detail_test::server().requestsFor("/tovik/removecollection").back().query);
    EXPECT_EQ(removed["id"], "fav1") << "an album is removed by its album id";
}

TEST_F(PlayPageFavourite, FailedToggleSaysSoAndKeepsTheShownState) {
    struct Case {
        bool favourite;
        const char* path;
        const char* toast;
    };
    for (const auto& c : {Case{false, "/tovik/addcollection", "收藏失败"},
                          Case{true, "/tovik/removecollection", "取消失败"}}) {
        openAlbum();
        // The page's flag, the bar's flag and the button are set one by one, as no answer has come
        // to bring them in line.
        page->isFavor = c.favourite;
        page->bottomFunctionView->setIsFavor(c.favourite);
        page->bottomFunctionView->collectButton->setSelected(c.favourite);
        // The HTTP status stays 200, so only the code in the body says that the service refused.
        answer(c.path, R"({"code":"500"})");
        toggle();
        EXPECT_EQ(page->isFavor, c.favourite) << c.path;
        EXPECT_EQ(shownFavourite(), c.favourite) << c.path;
        auto toast = MBProgressHUD::HUDForView(page->view());
        ASSERT_TRUE(toast) << c.path;
        EXPECT_EQ(toast->label()->text(), c.toast);
    }
}

TEST_F(PlayPageFavourite, MoreMenuFavouriteRowTogglesLikeTheBarButton) {
    openAlbum();
    answer("/tovik/addcollection", R"({"code":"0"})");
    page->moreAction();
    ASSERT_TRUE(page->moreOptionLayer);
    (*page->moreOptionLayer->content)[1]->selectAction();
    EXPECT_TRUE(sawEvent("fullscreen_collection"));
    // The row is not the bar's button, so the wait watches the page's flag and not the button's
    // lock.
    ASSERT_TRUE(detail_test::runMainLoopUntil([&] { return page->isFavor; }));
    detail_test::drainMainQueue();
    EXPECT_TRUE(shownFavourite());
    EXPECT_TRUE(storedAid("fav1"));
}

TEST_F(PlayPageFavourite, WithoutAUserTheLoginScreenComesFirst) {
    // Takes away the user that SetUp stored, which is the one condition that differs from the
    // other tests.
    QVUserSession::clear();
    auto login = std::make_shared<UIViewController>();
    QVShellRegistry::shared().initialLoginScreen = [login] { return login; };
    openAlbum();
    detail_test::server().clearRequests();
    page->isFavorJudge();
    ASSERT_TRUE(page->presentedViewController());
    auto navigation = std::dynamic_pointer_cast<UINavigationController>(page->presentedViewController());
    ASSERT_TRUE(navigation);
    EXPECT_EQ(navigation->topViewController(), login);
    // Runs what is still queued before the log is read, so a request waiting there would be
    // caught.
    detail_test::drainMainQueue();
    EXPECT_TRUE(detail_test::server().requestsFor("/tovik/addcollection").empty());
}

}  // namespace
