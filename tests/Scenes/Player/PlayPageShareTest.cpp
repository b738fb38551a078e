// Sharing from the play page: the function bar's and the more menu's share report the episode and open the
// sheet, the chosen target gets the episode's texts and link and each outside app receives them, and the
// outcomes are told in toasts.
#include <gtest/gtest.h>

#include <array>
#include <optional>

#include "Scenes/Login/QVAuthorizeCoordinator.h"
#include "Scenes/Player/Views/PlayerPopShadowLayer.h"
#include "Scenes/Share/QVShareContainerView.h"
#include "Scenes/Share/QVShareImage.h"
#include "devserver/DevServer.h"
#include "platform/sdk/TencentOpenAPI.h"
#include "platform/uikit/MBProgressHUD.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIPasteboard.h"
#include "tests/Scenes/Player/PlayPageTestSupport.h"
#include "tests/Scenes/Share/ShareAppsTestSupport.h"

namespace {

using play_page_test::PlayPageTest;

// Each test starts with the half-size page holding a three-episode album whose second episode
// plays. The report and the link differ in what they name: the report carries the playing episode
// "g2", while an album's link carries the album's own id.
class PlayPageShare : public PlayPageTest {
  protected:
    void SetUp() override {
        PlayPageTest::SetUp();
        // The devserver and the pasteboard outlive a test, so both are emptied first. Otherwise a
        // wait for a report or for a copied link could end on what an earlier test left there.
        detail_test::server().clearRequests();
        UIPasteboard::generalPasteboard().reset();
        // The order matters: show() creates the page that holdAlbum() fills, and holdAlbum()
        // replaces parameterData and detailsModel whole. The id, source and description set before
        // it would be lost. "g2" agrees with the current episode, 2.
        show();
        holdAlbum(3, 1, 2);
        page->parameterData->gvid = "g2";
        page->parameterData->source = "orvu";
        page->detailsModel->description = "一部好剧";
    }
    void TearDown() override {
        UIPasteboard::generalPasteboard().reset();
        PlayPageTest::TearDown();
    }
    // Gives an empty string both when there is no HUD and when one exists but is no longer
    // showing. Callers drain the main queue before reading it.
    std::string shownToast() const {
        auto hud = MBProgressHUD::HUDForView(page->view());
        return hud && hud->isShowing() ? hud->label()->text() : std::string();
    }
    // Waits for at least one report and decodes the newest. A wait that runs out gives an empty
    // map, so the caller's comparisons fail instead of back() being called on an empty vector.
    // EXPECT is used because ASSERT cannot return from a function with a result.
    static std::map<std::string, std::string> lastReport() {
        EXPECT_TRUE(detail_test::runMainLoopUntil(
            [] { return !detail_test::server().requestsFor("/tovik/addshare").empty(); }));
        auto reports = detail_test::server().requestsFor("/tovik/addshare");
        return reports.empty() ? std::map<std::string, std::string>{}
                               : detail_test::decodeQuery(reports.back().query);
    }
};

TEST_F(PlayPageShare, TheBarsShareReportsTheEpisodeAndOpensTheSheet) {
    page->halfPlayViewFunctionChoose(4);
    ASSERT_TRUE(page->shareView);
    EXPECT_TRUE(page->shareView->isShown());
    EXPECT_TRUE(sawEvent("halfscreen_share_btn"));
    // A share from the half-size page raises neither orientation flag, unlike the more menu's
    // share, which holds bLandscape.
    EXPECT_FALSE(page->bPortrait);
    EXPECT_FALSE(page->bLandscape);
    auto report = lastReport();
    EXPECT_EQ(report["vid"], "g2") << "the episode on display";
    EXPECT_EQ(report["type"], "1");
    EXPECT_EQ(report["cid"], "1");
    EXPECT_EQ(report["source"], "orvu");
    EXPECT_EQ(report["aid"], "album");
    for (const char* empty : {"bucket", "seid", "rid", "tid"}) {
        // The count comes first because operator[] would insert an empty string for a missing key,
        // and the next check would then pass for a parameter that was never sent.
        ASSERT_EQ(report.count(empty), 1u) << empty;
        EXPECT_EQ(report[empty], "") << empty;
    }
}

TEST_F(PlayPageShare, TheMoreMenusShareKeepsLandscapeUntilTheOutcome) {
    page->moreAction();
    ASSERT_TRUE(page->moreOptionLayer);
    (*page->moreOptionLayer->content)[2]->selectAction();
    EXPECT_TRUE(page->shareView->isShown());
    EXPECT_TRUE(page->bLandscape);
    EXPECT_FALSE(page->bPortrait);
    EXPECT_EQ(lastReport()["vid"], "g2");
    // The toast comes as soon as the queue drains, while the landscape flag is still up. The flag
    // falls only once the manual clock has moved, within 0.31 seconds.
    page->shareCompleteWithResult(true);
    detail_test::drainMainQueue();
    EXPECT_EQ(shownToast(), "分享成功");
    EXPECT_TRUE(page->bLandscape);
    pass(0.31);
    EXPECT_FALSE(page->bLandscape);
}

TEST_F(PlayPageShare, BeforeTheAlbumArrivesSharingDoesNothing) {
    // Removing the model puts the page back to the state before the album's reply. The queue is
    // drained before the checks, so that a sheet, message or report merely posted for later would
    // be caught.
    page->detailsModel.reset();
    page->halfPlayViewFunctionChoose(4);
    page->chooseSharePlatform(6);
    detail_test::drainMainQueue();
    EXPECT_FALSE(page->shareView->isShown());
    EXPECT_FALSE(share_apps_test::smsBodyShownBy(*page));
    EXPECT_TRUE(detail_test::server().requestsFor("/tovik/addshare").empty());
}

TEST_F(PlayPageShare, SmsCopyAndPictureCarryTheEpisode) {
    share_apps_test::OutsideApps apps("wxplaysms", "1105550006", "3550006");
    // The album's id goes into the link with type=1, although episode "g2" is playing.
    const std::string link = detail_test::server().baseURL() + "/tovik/share?id=album&type=1";
    page->chooseSharePlatform(7);
    ASSERT_TRUE(
        detail_test::runMainLoopUntil([] { return UIPasteboard::generalPasteboard().string().has_value(); }));
    EXPECT_EQ(UIPasteboard::generalPasteboard().string(), link);
    page->chooseSharePlatform(6);
    ASSERT_TRUE(
        detail_test::runMainLoopUntil([&] { return share_apps_test::smsBodyShownBy(*page).has_value(); }));
    // The message names the episode by its title: number 2 of the held album is "第2集".
    EXPECT_EQ(share_apps_test::smsBodyShownBy(*page), QVAuthorizeCoordinator::smsBody("第2集", link));
    page->dismissViewControllerAnimated(false);

    // The episode has no picture to load: the application's own goes instead.
    apps.fresh();
    page->chooseSharePlatform(3);
    ASSERT_TRUE(detail_test::runMainLoopUntil([] { return !QQApiInterface::messageRequests().empty(); }));
    auto preview = QQApiInterface::messageRequests().back().message.previewImage;
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->size(), shareFallbackImage()->size());

    // A video shares its own id with its kind.
    page->parameterData->type = QVFeedItemContentType::Video;
    // The pasteboard still holds the album's link from the first copy. Without this reset the wait
    // below would end at once and the old link would be compared.
    UIPasteboard::generalPasteboard().reset();
    page->chooseSharePlatform(7);
    ASSERT_TRUE(
        detail_test::runMainLoopUntil([] { return UIPasteboard::generalPasteboard().string().has_value(); }));
    EXPECT_EQ(UIPasteboard::generalPasteboard().string(),
              detail_test::server().baseURL() + "/tovik/share?id=g2&type=2");
}

TEST_F(PlayPageShare, EachAppReceivesTheEpisodesTitleTextsAndLink) {
    share_apps_test::OutsideApps apps("wxplayshare", "1105550003", "3550003");
    const std::string link = detail_test::server().baseURL() + "/tovik/share?id=album&type=1";
    const std::string invitation = "我在Palvue免费观看《第2集》,邀请你一起来看看!";
    struct Case {
        int type;
        // In order: title, text, link. The array is compared whole, so a text that slips into a
        // neighbouring field fails too.
        std::array<std::string, 3> expected;
    };
    // Type 2 writes the link into its text as well as passing it separately, and types 3 and 4 use
    // the album description set in SetUp as their text.
    const Case cases[] = {
        {1, {"第2集", invitation, link}},
        // Moments shows one line: the invitation as the title.
        {5, {invitation, "", link}},
        {2, {"第2集", "我在Palvue免费观看《第2集》" + link + "【分享来自@Palvue官网】", link}},
        {3, {"第2集", "一部好剧", link}},
        {4, {"第2集", "一部好剧", link}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        apps.fresh();
        page->chooseSharePlatform(c.type);
        ASSERT_TRUE(detail_test::runMainLoopUntil(
            [&] { return share_apps_test::receivedByApp(c.type).has_value(); }));
        EXPECT_EQ(*share_apps_test::receivedByApp(c.type), c.expected);
    }
}

TEST_F(PlayPageShare, MissingOrOldAppsAreNamed) {
    struct Case {
        bool installed;
        // These numbers are not those of chooseSharePlatform: there 3 reaches QQ, while here 3
        // names Weibo and 4 names QQ.
        int platform;
        const char* toast;
    };
    for (const auto& c :
         {Case{false, 5, "抱歉，您未安装微信客户端"}, Case{false, 4, "抱歉，您未安装QQ客户端"},
          Case{false, 3, "抱歉，您未安装微博客户端"}, Case{true, 1, "当前微信版本过低，暂不能支持分享"}}) {
        if (c.installed) {
            page->appNotSupportedForShareType(c.platform);
        } else {
            page->appNotInstalledForShareType(c.platform);
        }
        detail_test::drainMainQueue();
        EXPECT_EQ(shownToast(), c.toast);
    }
    page->shareCompleteWithResult(false);
    detail_test::drainMainQueue();
    EXPECT_EQ(shownToast(), "分享失败");
}

}  // namespace
