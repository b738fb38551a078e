#include <gtest/gtest.h>

#include "Scenes/Download/QVChooseResolutionController.h"
#include "Scenes/Download/QVDownloadController.h"
#include "Scenes/Player/Views/PlayerPopShadowLayer.h"
#include "Scenes/Player/Views/QVPlayerBottomView.h"
#include "Scenes/Player/Views/QVPlayerTopView.h"
#include "devserver/DevServer.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/MBProgressHUD.h"
#include "platform/uikit/NSIndexPath.h"
#include "stream/ExternalStreamFetcher.h"
#include "tests/Scenes/Player/PlayPageTestSupport.h"

namespace {

using play_page_test::PlayPageTest;

class PlayPageMenus : public PlayPageTest {
  protected:
    void TearDown() override {
        UserDefaults::standardUserDefaults()->removeObjectForKey(kPreferredResolutionKey);
        QVDownloadController::shared().allItems.clear();
        PlayPageTest::TearDown();
    }

    std::shared_ptr<PlayerPopShadowLayer> shownPanel() const {
        for (const auto& sub : window->subviews()) {
            if (auto panel = std::dynamic_pointer_cast<PlayerPopShadowLayer>(sub)) {
                return panel;
            }
        }
        return nullptr;
    }
    static std::vector<std::string> titles(const PlayerPopShadowLayer& panel) {
        std::vector<std::string> found;
        for (const auto& item : panel.content.value_or(std::vector<PlayerPopMenuItemPtr>{})) {
            found.push_back(item->title);
        }
        return found;
    }
    static void choose(PlayerPopShadowLayer& panel, long row) {
        panel.didSelectRowAtIndexPath(*panel.contentTableView, NSIndexPath::indexPathForRow(row, 0));
    }
    static std::string address(QVResolution level) {
        return detail_test::server().baseURL() + "/cdn/level" +
               std::to_string(qv_resolution::rawValue(level)) + ".m3u8";
    }
    // One address per level, named after the level.
    std::vector<QVResolutionItemPtr> itemsAt(const std::vector<QVResolution>& levels) const {
        std::vector<QVResolutionItemPtr> items;
        for (QVResolution level : levels) {
            items.push_back(std::make_shared<QVResolutionItem>(
                level, std::vector<URL>{*URL::URLWithString(address(level))}));
        }
        return items;
    }
    // The current episode's addresses were fetched at these levels, the first one playing.
    void fetched(const std::vector<QVResolution>& levels) {
        auto fetcher = std::make_shared<ExternalStreamFetcher>(std::string("g1"), StreamType::m3u8);
        fetcher->resolutionItems = itemsAt(levels);
        page->resolutionFetcher = fetcher;
        page->allResolutions = levels;
        page->currentResolution = levels.front();
    }
};

TEST_F(PlayPageMenus, NoOfferedLevelsOpenNothing) {
    show();
    NotificationCenter::defaultCenter().postNotificationName(kShowResolutionListNotification);
    EXPECT_FALSE(shownPanel());
    EXPECT_FALSE(page->bTopBottomHidden);
}

TEST_F(PlayPageMenus, SecondRowOfLevelsOneTwoFourPlaysLevelTwoAndStoresThree) {
    show();
    holdAlbum(3, 2);
    fetched({QVResolution::Normal, QVResolution::High, QVResolution::Real});
    page->bottomView->resolutionListButton->sendActionsForControlEvents(UIControlEventTouchUpInside);
    auto panel = shownPanel();
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel, page->resolutionLayer);
    EXPECT_EQ(titles(*panel), (std::vector<std::string>{"原画", "高清", "标清"}));
    EXPECT_TRUE(page->bTopBottomHidden);
    EXPECT_EQ(page->topView->alpha(), 0) << "bars leave at once for a menu";
    EXPECT_EQ(page->bottomView->alpha(), 0);

    choose(*panel, 1);
    EXPECT_EQ(UserDefaults::standardUserDefaults()->integerForKey(kPreferredResolutionKey), 3);
    EXPECT_EQ(page->forceResolution, QVResolution::High);
    EXPECT_EQ(page->currentResolution, QVResolution::High);
    EXPECT_EQ(page->bottomView->resolutionListButton->titleForState(UIControlStateNormal), "高清");
    EXPECT_FALSE(page->player->videoUrl()) << "the old playback stopped";

    // The restart fetches the episode again; the forced level is the one that plays.
    page->playVideo(page->curIndex, true);
    auto fetcher = page->resolutionFetcher;
    ASSERT_TRUE(fetcher);
    auto done = fetcher->block;
    ASSERT_TRUE(done);
    fetcher->cancelFetch();
    fetcher->resolutionItems = itemsAt({QVResolution::Normal, QVResolution::High, QVResolution::Real});
    done(nullptr);
    ASSERT_TRUE(page->player->videoUrl());
    EXPECT_EQ(page->player->videoUrl()->absoluteString(), address(QVResolution::High));
}

TEST_F(PlayPageMenus, MoreMenuRowsWaitForTheAlbumDetails) {
    show();
    page->topView->moreButton->sendActionsForControlEvents(UIControlEventTouchUpInside);
    auto panel = shownPanel();
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel, page->moreOptionLayer);
    EXPECT_EQ(panel->viewType, PlayerPopMenuViewStyle::MoreOptions);
    EXPECT_EQ(titles(*panel), (std::vector<std::string>{"缓存", "收藏", "分享"}));
    for (long row : {0, 1, 2}) {
        (*panel->content)[static_cast<std::size_t>(row)]->selectAction();
    }
    EXPECT_FALSE(sawEvent("fullscreen_collection"));
    EXPECT_FALSE(sawEvent("fullscreen_download"));
    EXPECT_FALSE(MBProgressHUD::HUDForView(page->view()));
}

TEST_F(PlayPageMenus, DownloadRowOfAnAlbumThatMayNotBeDownloadedSaysSo) {
    show();
    holdAlbum(3, 2);
    page->detailsModel->downloadFlag = 0;
    page->moreAction();
    auto panel = shownPanel();
    ASSERT_TRUE(panel);
    (*panel->content)[0]->selectAction();
    auto toast = MBProgressHUD::HUDForView(page->view());
    ASSERT_TRUE(toast);
    EXPECT_EQ(toast->label()->text(), "视频资源暂不能缓存");
    EXPECT_FALSE(sawEvent("fullscreen_download"));
}

TEST_F(PlayPageMenus, FunctionBarDownloadOffersTheLevelsOfAFilmsEpisode) {
    show();
    holdAlbum(3, 2);
    page->detailsModel->downloadFlag = 1;
    ASSERT_TRUE(page->topBottomHideTimer);
    page->halfPlayViewFunctionChoose(2);
    EXPECT_TRUE(sawEvent("halfscreen_download_btn"));
    EXPECT_FALSE(page->topBottomHideTimer) << "the bars stay while the chooser is up";
    auto chooser = page->chooseResolutionController;
    ASSERT_TRUE(chooser);
    ASSERT_TRUE(chooser->view);
    EXPECT_EQ(chooser->view->superview(), page->view());
}

TEST_F(PlayPageMenus, MoreMenuDownloadRowChecksTheEpisodeBeforeOfferingLevels) {
    struct Case {
        const char* name;
        bool details;
        std::optional<QVDownloadItemStatus> copy;
        std::string toast;
    };
    for (const auto& c : std::vector<Case>{
             {"downloaded, details pending", false, QVDownloadItemStatus::Finished, "已缓存"},
             {"downloaded", true, QVDownloadItemStatus::Finished, "已缓存"},
             {"queued", true, QVDownloadItemStatus::Downloading, "该视频已在缓存列表中"},
             {"neither", true, std::nullopt, ""},
         }) {
        SCOPED_TRACE(c.name);
        show();
        holdAlbum(3, 2, 2);
        page->detailsModel->downloadFlag = 1;
        page->allResolutions = std::vector<QVResolution>{QVResolution::Low, QVResolution::High};
        if (!c.details) {
            page->detailsModel.reset();
        }
        auto& queue = QVDownloadController::shared();
        queue.allItems.clear();
        if (c.copy) {
            auto item = std::make_shared<QVDownloadItem>();
            item->aid = "album";
            item->vid = "g2";
            item->status = *c.copy;
            queue.allItems.push_back(item);
        }
        MobClick::reset();
        page->moreAction();
        ASSERT_TRUE(page->moreOptionLayer);
        (*page->moreOptionLayer->content)[0]->selectAction();
        auto toast = MBProgressHUD::HUDForView(page->view());
        if (c.toast.empty()) {
            EXPECT_FALSE(toast);
            EXPECT_TRUE(sawEvent("fullscreen_download"));
            ASSERT_TRUE(page->donwloadResolutionLayer);
            EXPECT_EQ(page->donwloadResolutionLayer->viewType, PlayerPopMenuViewStyle::DownloadResolution);
            EXPECT_EQ(page->donwloadResolutionLayer->superview(), window);
            EXPECT_EQ(titles(*page->donwloadResolutionLayer), (std::vector<std::string>{"高清", "流畅"}));
        } else {
            ASSERT_TRUE(toast);
            EXPECT_EQ(toast->label()->text(), c.toast);
            EXPECT_FALSE(sawEvent("fullscreen_download"));
            EXPECT_FALSE(page->donwloadResolutionLayer);
        }
        window->setHidden(true);
        page.reset();
        window.reset();
    }
}

}  // namespace
